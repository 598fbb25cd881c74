#pragma once
// The day report of one day and one station: the day's delivered sales per product, money and bottles
// still owed per delivery man and per bottle product, the cash received, and the stock balance of every
// product up to that day, as a table of rows with three cells (label, quantity, money).
//
// A sale counts as delivered when TotalAmount - OutAmount = 0. The table is built with one grouped query
// per section, so the number of statements does not grow with products, delivery men or orders.
#include <QAbstractTableModel>
#include <QDate>
#include <QVariant>
#include <array>
#include <functional>
#include <vector>

using DayReportRow = std::array<QVariant, 3>;   // label (text); quantity, money (Currency or empty)

struct DayReportTable {
    std::vector<DayReportRow> rows;   // rows 0 to N
};

// The labels of a list's items: the first one carries "其  中：" after `first` blanks, the later ones
// `first` + 8 blanks before the name.
QString DayReportItemLabel(const QString& name, bool firstOfList, int firstBlanks);

// Builds the report of day for station into *table. progress (optional) gets (row, last row) as the
// build advances. On a failed query (its error box has been shown) the table is left empty and the
// result is false.
bool BuildDayReport(const QDate& day, qint64 station, DayReportTable* table,
                    const std::function<void(int, int)>& progress = {});

// The report table as the day report grid shows it: column 0 on light grey, quantities as plain numbers,
// money in the workstation's currency format. The header names the fields "Item", "Amount", "Money".
class DayReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DayReportModel(QObject* parent = nullptr);

    DayReportTable& table() { return mTable; }
    const DayReportTable& table() const { return mTable; }
    // Call after the table changed.
    void reload();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole: the text shown; EditRole: the stored value (QString or Currency, invalid when empty).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    DayReportTable mTable;
};
