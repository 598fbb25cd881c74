#include "DayReport.h"
#include "core/Currency.h"
#include "core/mDatabase.h"
#include <QColor>
#include <QHash>
#include <QLocale>

namespace {

// A value as the day totals give it: the sum exactly, or nothing for a sum over no rows.
QVariant HeadingValue(const RecordSet& rs, const QString& field)
{
    return rs.isEOF() || rs.isNull(field) ? QVariant() : rs.amount(field).toVariant();
}

struct Sums {
    Currency amount;
    Currency money;
};

// Runs a query grouped by ID with the sums ProductAmount and ProductMoney; false after its error box.
bool GroupedSums(const Sql& sql, QHash<qint64, Sums>* out)
{
    RecordSetPtr rs = OpenRecordset(sql);
    if (!rs) return false;
    for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext()) {
        Sums& s = (*out)[rs->toInt(QStringLiteral("ID"))];
        s.amount += rs->amount(QStringLiteral("ProductAmount"));
        s.money += rs->amount(QStringLiteral("ProductMoney"));
    }
    return true;
}

// The receipts (Direction '0') and issues ('1') of every product, over the stock documents of the station up to
// the day, booked or not; false after its error box.
bool StockSums(const QDate& day, qint64 station, QHash<qint64, Sums>* receipts, QHash<qint64, Sums>* issues)
{
    const char* const kLines =
        " FROM Store_Detail CROSS JOIN Store WHERE Store.ID=Store_Detail.StoreID AND Store.Direction IN ('0','1') "
        "AND Store.CreateDate<=? AND Store.StationID=?";
    if (!gConnection || gConnection->dialect().engine() != Dialect::Engine::SQLite) {
        // The servers group the lines themselves, by hashing.
        RecordSetPtr rs = OpenRecordset(
            Sql(QStringLiteral("SELECT Store_Detail.ProductID AS ID, Store.Direction AS Direction, "
                               "SUM(Store_Detail.MyAmount) AS ProductAmount, SUM(Store_Detail.MyMoney) AS ProductMoney") +
                    QLatin1String(kLines) + QStringLiteral(" GROUP BY Store_Detail.ProductID, Store.Direction"),
                {day, station}));
        if (!rs) return false;
        for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext()) {
            QHash<qint64, Sums>& into =
                rs->text(QStringLiteral("Direction")).trimmed() == QLatin1String("0") ? *receipts : *issues;
            Sums& s = into[rs->toInt(QStringLiteral("ID"))];
            s.amount += rs->amount(QStringLiteral("ProductAmount"));
            s.money += rs->amount(QStringLiteral("ProductMoney"));
        }
        return true;
    }
    // SQLite groups by sorting every line, which grows with the history. The lines are read instead in key order,
    // so many at a time (the memory stays small), each with its document by key, and summed here into the few
    // products: one pass as long as the table, with no sort. The sums are exact (fixed point).
    constexpr int kWindow = 65536;
    qint64 after = 0;
    for (;;) {
        RecordSetPtr rs = OpenRecordset(
            Sql(QStringLiteral("SELECT Store_Detail.rowid AS Line, Store_Detail.ProductID, Store.Direction='0' AS "
                               "Receipt, Store_Detail.MyAmount, Store_Detail.MyMoney") +
                    QLatin1String(kLines) +
                    QStringLiteral(" AND Store_Detail.rowid>? ORDER BY Store_Detail.rowid LIMIT %1").arg(kWindow),
                {day, station, after}));
        if (!rs) return false;
        const int rows = rs->RecordCount();
        for (int r = 0; r < rows; ++r) {
            const qint64 id = rs->amountAt(r, 1).roundHalfEven();   // 0 for none
            Sums& s = (rs->amountAt(r, 2).isZero() ? *issues : *receipts)[id];
            s.amount += rs->amountAt(r, 3);
            s.money += rs->amountAt(r, 4);
        }
        if (rows < kWindow) break;
        after = rs->valueAt(rows - 1, 0).toLongLong();
    }
    return true;
}

struct Item {
    qint64 id;
    QString name;
};

// The active rows of a list, in ID order; false after its error box.
bool ReadList(const Sql& sql, std::vector<Item>* out)
{
    RecordSetPtr rs = OpenRecordset(sql);
    if (!rs) return false;
    for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext())
        out->push_back({rs->toInt(QStringLiteral("ID")), rs->text(QStringLiteral("Name"))});
    return true;
}

// Sales lines of the day's delivered sales of one station; the caller adds its conditions and grouping.
const char* const kDayLines =
    " FROM Sale, Sale_Detail WHERE Sale.ID=Sale_Detail.SaleID AND Sale.TotalAmount-Sale.OutAmount=0"
    " AND Sale.CreateDate=? AND Sale.StationID=?";

Sql DayLines(const char* key, const char* conditions, const QDate& day, qint64 station)
{
    return Sql(QStringLiteral("SELECT %1 AS ID, SUM(Sale_Detail.MyAmount) AS ProductAmount, "
                              "SUM(Sale_Detail.MyMoney) AS ProductMoney")
                       .arg(QLatin1String(key)) +
                   QLatin1String(kDayLines) + QLatin1String(conditions) +
                   QStringLiteral(" GROUP BY %1").arg(QLatin1String(key)),
               {day, station});
}

}  // namespace

QString DayReportItemLabel(const QString& name, bool firstOfList, int firstBlanks)
{
    return firstOfList ? QString(firstBlanks, QLatin1Char(' ')) + QStringLiteral("其  中：") + name
                       : QString(firstBlanks + 8, QLatin1Char(' ')) + name;
}

bool BuildDayReport(const QDate& day, qint64 station, DayReportTable* table,
                    const std::function<void(int, int)>& progress)
{
    table->rows.clear();
    auto fail = [table] {
        table->rows.clear();
        return false;
    };

    // The lists (in ID order), and the count of bottle products that the size rule takes.
    std::vector<Item> products, senders, bottles;
    if (!ReadList(Sql("SELECT ID, Name FROM Product WHERE Status='1' ORDER BY ID"), &products)) return fail();
    if (!ReadList(Sql("SELECT ID, Name FROM Sender WHERE Status='1' ORDER BY ID"), &senders)) return fail();
    if (!ReadList(Sql("SELECT ID, Name FROM Product WHERE IsContainer='1' AND Status='1' ORDER BY ID"), &bottles))
        return fail();
    RecordSetPtr count =
        OpenRecordset(Sql("SELECT Count(*) AS TotalRows FROM Product WHERE IsContainer<>'0' AND Status='1'"));
    if (!count) return fail();
    const qint64 P = qint64(products.size()), E = qint64(senders.size()), B = qint64(bottles.size());
    const qint64 C = count->toInt(QStringLiteral("TotalRows"));

    RecordSetPtr totals = OpenRecordset(
        Sql("SELECT sum(TotalMoney) AS TodayMoney, sum(TotalAmount) AS TodayAmount, sum(InMoney) AS TodayInMoney, "
            "sum(TotalContainer-InContainer) AS TodayLackContainer, sum(TotalMoney-InMoney) AS TodayLackMoney "
            "FROM Sale WHERE TotalAmount-OutAmount=0 AND CreateDate=? AND StationID=?",
            {day, station}));
    if (!totals) return fail();

    QHash<qint64, Sums> sales, owedMoney, owedBottles, bottlesOwed, receipts, issues, pending;
    if (!GroupedSums(DayLines("Sale_Detail.ProductID", "", day, station), &sales)) return fail();
    if (!GroupedSums(DayLines("Sale.SenderID", " AND Sale_Detail.IsContainer='0' AND (Sale.TotalMoney-Sale.InMoney)>0",
                              day, station),
                     &owedMoney))
        return fail();
    if (!GroupedSums(DayLines("Sale.SenderID",
                              " AND Sale_Detail.IsContainer='1' AND (Sale.TotalContainer-Sale.InContainer)>0", day,
                              station),
                     &owedBottles))
        return fail();
    if (!GroupedSums(DayLines("Sale_Detail.ProductID",
                              " AND Sale_Detail.IsContainer='1' AND (Sale.TotalContainer-Sale.InContainer)>0", day,
                              station),
                     &bottlesOwed))
        return fail();

    // Stock documents up to the day, booked or not: receipts and issues.
    if (!StockSums(day, station, &receipts, &issues)) return fail();
    // Pending deliveries: delivered, not yet booked sales up to the day; their water lines, and their bottle
    // lines while bottles are still owed.
    if (!GroupedSums(Sql("SELECT Sale_Detail.ProductID AS ID, SUM(Sale_Detail.MyAmount) AS ProductAmount, "
                         "SUM(Sale_Detail.MyMoney) AS ProductMoney FROM Sale, Sale_Detail "
                         "WHERE Sale_Detail.SaleID=Sale.ID AND (Sale.TotalAmount-Sale.OutAmount=0) "
                         "AND Sale.FinishFlag='0' AND ((Sale_Detail.IsContainer='0') OR "
                         "(Sale_Detail.IsContainer='1' AND (Sale.TotalContainer-Sale.InContainer>0))) "
                         "AND Sale.CreateDate<=? AND Sale.StationID=? GROUP BY Sale_Detail.ProductID",
                         {day, station}),
                     &pending))
        return fail();

    // Size: N = 2P + C + 2E + 10, at least 25; never fewer rows than are written (the lists and the count
    // are read one after another and may disagree when another workstation changes them meanwhile).
    qint64 N = std::max<qint64>(2 * P + C + 2 * E + 10, 25);
    N = std::max<qint64>(N, 2 * P + 2 * E + B + 8 + 2);
    table->rows.assign(size_t(N + 1), DayReportRow{});
    auto& rows = table->rows;
    int row = 0;
    auto step = [&](int by) {
        if (progress) progress(int(row), int(N));
        (void)by;
    };
    auto put = [&](int r, const QVariant& label, const QVariant& amount, const QVariant& money) {
        rows[size_t(r)] = DayReportRow{label, amount, money};
    };
    auto items = [&](const std::vector<Item>& list, const QHash<qint64, Sums>& sums) {
        bool first = true;
        for (const Item& it : list) {
            ++row;
            const Sums s = sums.value(it.id);
            put(row, DayReportItemLabel(it.name, first, 9), s.amount.toVariant(), s.money.toVariant());
            first = false;
            step(1);
        }
    };

    const QString kAmount = QStringLiteral("TodayAmount");
    totals->MoveFirst();
    // 1 Day sales.
    put(0, QStringLiteral("今日销售总额："), HeadingValue(*totals, kAmount),
        HeadingValue(*totals, QStringLiteral("TodayMoney")));
    step(0);
    items(products, sales);
    // 2 Money owed.
    row += 2;
    put(row, QStringLiteral("今日欠款总额："), QVariant(), HeadingValue(*totals, QStringLiteral("TodayLackMoney")));
    step(2);
    items(senders, owedMoney);
    // 3 Bottles owed, by delivery man, then 4 by bottle product (the list starts its prefix again).
    row += 2;
    put(row, QStringLiteral("今日欠瓶总额："), HeadingValue(*totals, QStringLiteral("TodayLackContainer")), QVariant());
    step(2);
    items(senders, owedBottles);
    items(bottles, bottlesOwed);
    // 5 Cash.
    row += 2;
    put(row, QStringLiteral("今日现金收入总额："), QVariant(), HeadingValue(*totals, QStringLiteral("TodayInMoney")));
    step(2);
    // 6 Stock balance: receipts - issues - pending deliveries; the totals are the exact sums of the column.
    row += 2;
    const int stockRow = row;
    put(row, QStringLiteral("今日库存余额："), QVariant(), QVariant());
    step(2);
    QVariant amountTotal;   // stays empty without products
    Currency moneyTotal;
    bool first = true;
    for (const Item& it : products) {
        ++row;
        const Sums in = receipts.value(it.id), out = issues.value(it.id), due = pending.value(it.id);
        const Currency amount = in.amount - out.amount - due.amount;
        const Currency money = in.money - out.money - due.money;
        put(row, DayReportItemLabel(it.name, first, 10), amount.toVariant(), money.toVariant());
        first = false;
        amountTotal = (Currency::fromVariant(amountTotal) + amount).toVariant();
        moneyTotal += money;
        step(1);
    }
    rows[size_t(stockRow)][1] = amountTotal;
    rows[size_t(stockRow)][2] = moneyTotal.toVariant();
    return true;
}

// ---------------------------------------------------------------------------------------------------------

DayReportModel::DayReportModel(QObject* parent) : QAbstractTableModel(parent) {}

void DayReportModel::reload()
{
    beginResetModel();
    endResetModel();
}

int DayReportModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(mTable.rows.size());
}

int DayReportModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant DayReportModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(mTable.rows.size()) || index.column() > 2) return {};
    const QVariant& v = mTable.rows[size_t(index.row())][size_t(index.column())];
    switch (role) {
    case Qt::EditRole:
        return v;
    case Qt::DisplayRole:
        if (!v.isValid() || v.isNull()) return QString();
        if (index.column() == 0) return v.toString();
        if (index.column() == 1) return Currency::fromVariant(v).toString();
        return QLocale::system().toCurrencyString(Currency::fromVariant(v).toDouble(), QString(), 2);
    case Qt::BackgroundRole:
        return index.column() == 0 ? QVariant(QColor(224, 224, 224)) : QVariant();
    default:
        return {};
    }
}

QVariant DayReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section > 2) return {};
    static const char* const kFields[] = {"Item", "Amount", "Money"};
    if (role == Qt::DisplayRole || role == Qt::UserRole + 0x4644) return QString::fromLatin1(kFields[section]);
    return {};
}
