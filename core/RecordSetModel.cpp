/*
 * Shows a RecordSet in Qt item views as a flat, read-only table whose rows are the set's visible
 * rows and whose columns are its fields. Display text comes from textAt, the edit role gives raw
 * values from valueAt, and numeric columns align right. A caption can replace a column's field
 * name in the header. Swapping the set or calling refresh() resets the model, so views read the
 * counts again.
 */
#include "RecordSetModel.h"
#include "RecordStorage.h"

RecordSetModel::RecordSetModel(QObject* parent) : QAbstractTableModel(parent) {}

RecordSetModel::RecordSetModel(RecordSetPtr rs, QObject* parent) : QAbstractTableModel(parent), mRs(std::move(rs)) {}

void RecordSetModel::setRecordSet(RecordSetPtr rs)
{
    // The reset wraps the swap so that views drop indexes into the old set before they query the
    // new one.
    beginResetModel();
    mRs = std::move(rs);
    endResetModel();
}

void RecordSetModel::refresh()
{
    // An empty reset makes views reread RecordCount after a filter changed the set in place, for
    // example from 10 rows to 3.
    beginResetModel();
    endResetModel();
}

void RecordSetModel::setHeaderCaption(int column, const QString& caption)
{
    // The caption is stored even for a column that does not exist yet, but the signal goes out
    // only for a current column.
    mCaptions.insert(column, caption);
    if (column >= 0 && column < columnCount()) emit headerDataChanged(Qt::Horizontal, column, column);
}

void RecordSetModel::setHeaderCaption(const QString& field, const QString& caption)
{
    if (mRs) {
        const int col = mRs->fieldIndex(field);
        if (col >= 0) setHeaderCaption(col, caption);
    }
}

QString RecordSetModel::headerCaption(int column) const
{
    auto it = mCaptions.constFind(column);
    if (it != mCaptions.constEnd()) return it.value();
    return mRs ? mRs->fieldName(column) : QString();
}

int RecordSetModel::rowCount(const QModelIndex& parent) const
{
    return (parent.isValid() || !mRs) ? 0 : mRs->RecordCount();
}

int RecordSetModel::columnCount(const QModelIndex& parent) const
{
    return (parent.isValid() || !mRs) ? 0 : mRs->fieldCount();
}

QVariant RecordSetModel::data(const QModelIndex& index, int role) const
{
    if (!mRs || !index.isValid()) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case Qt::EditRole:
        return mRs->valueAt(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const RecordColumn::Kind k = mRs->table().columns[size_t(index.column())].kind();
        const bool number = k == RecordColumn::Kind::Int || k == RecordColumn::Kind::Double;
        return QVariant::fromValue(Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default:
        return QVariant();
    }
}

QString RecordSetModel::cellText(int row, int column) const { return mRs ? mRs->textAt(row, column) : QString(); }

QVariant RecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !mRs || section < 0 || section >= columnCount()) {
        // Vertical headers number the rows from 1, so row 0 shows 1.
        if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
        return QVariant();
    }
    if (role == Qt::DisplayRole) return headerCaption(section);
    // Returns the real field name even when a caption replaces it on display.
    if (role == FieldNameRole) return mRs->fieldName(section);
    return QVariant();
}

Qt::ItemFlags RecordSetModel::flags(const QModelIndex& index) const
{
    // Without ItemIsEditable, views open no editors.
    return index.isValid() ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::NoItemFlags;
}
