#pragma once
// Read-only table model over a record set, for the data grid: one row per visible row of the set, one
// column per field. Display texts come straight from the column storage (O(1) per cell).
#include "RecordSet.h"
#include "platform/CellTextSource.h"
#include <QAbstractTableModel>
#include <QHash>

class RecordSetModel : public QAbstractTableModel, public CellTextSource {
    Q_OBJECT
public:
    // Headings answer CellTextSource::FieldNameRole with the field's name.
    explicit RecordSetModel(QObject* parent = nullptr);
    explicit RecordSetModel(RecordSetPtr rs, QObject* parent = nullptr);

    void setRecordSet(RecordSetPtr rs);   // a null pointer shows nothing
    RecordSetPtr recordSet() const { return mRs; }
    // Call after the set's filter changed: the rows are taken again.
    void refresh();

    // Header caption of a column (the field name until set).
    void setHeaderCaption(int column, const QString& caption);
    void setHeaderCaption(const QString& field, const QString& caption);
    QString headerCaption(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole: the text; EditRole: the value (QDate, double, ...); TextAlignmentRole: numbers right.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The DisplayRole text.
    QString cellText(int row, int column) const override;

private:
    RecordSetPtr mRs;
    QHash<int, QString> mCaptions;
};
