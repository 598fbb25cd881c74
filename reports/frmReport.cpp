/*
 * Builds the period report's window: a caption from the report type, columns for day or month
 * rows, and the SQL pieces (select list with FROM, WHERE, GROUP BY, ORDER BY) that the list window
 * joins and runs. Day reports group Sale by CreateDate directly. Month reports put that day
 * grouping in a subquery named D, then group its rows again by the dialect's month key and label.
 * The type, range, station and subject members must be set before Form_Load, which rebuilds
 * caption and columns. SetQueryParts starts from the report's own filter, and ShowFilter adds the
 * sale filter's conditions to it.
 */
#include "frmReport.h"

#include "core/Edition.h"
#include "core/InputCheck.h"
#include "core/mDatabase.h"
#include "platform/MsgBox.h"
#include "sales/frmSaleFilter.h"
#include <QRegularExpression>

namespace {

// The six sums of a report row, over the orders of one period.
struct Sum {
    const char* alias;
    const char* expression;   // over Sale
};
// Each entry becomes one summed column; in month reports the alias also names the inner day sum,
// e.g. SumMoney is summed per day as DaySumMoney, then per month as SumMoney.
const Sum kSums[] = {
    {"SumAmount", "Sale.TotalAmount"},
    {"SumMoney", "Sale.TotalMoney"},
    {"LackContainer", "Sale.TotalContainer-Sale.InContainer"},
    {"LackMoney", "Sale.TotalMoney-Sale.InMoney"},
    {"TotalFee", "Sale.TransferFee"},
};

// A month report first sums each day along the date index, then the days of each month: the days arrive in
// date order, so the engine needs no sort of the orders, only of the few day rows.
const QString kDays = QStringLiteral("D");

QString dialectMonthLabel(const QString& column) { return gConnection->dialect().monthLabel(column); }
QString dialectMonthKey(const QString& column) { return gConnection->dialect().monthKey(column); }

// Whether a condition that the sale filter added names a column of Customer.
bool namesCustomer(const Sql& added)
{
    // Word boundaries keep longer names out: "Customer.Address LIKE ?" matches, "Sale.AccountNo"
    // does not; case is ignored, so "account" matches too.
    static const QRegularExpression re(QStringLiteral("\\b(Address|Account)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(added.text()).hasMatch();
}

const char* const kSuffix[] = {" 日业务状况汇总表", " 日购水状况汇总表", " 日购水状况汇总表",
                               " 月度销售额汇总表", " 月度销售额汇总表", " 月度销售额汇总表"};

}  // namespace

frmReport* frmReport::instance()
{
    static frmReport* w = new frmReport;
    return w;
}

frmReport::frmReport(QWidget* parent) : ListWindow(QStringLiteral("frmReport"), QStringLiteral("查询结果"), parent)
{
    setFooter(true);
    setStaysOpen(true);
    setLoadsAlways(true);
    // Runs while curReportType still holds its default 0, so the columns start as day columns;
    // Form_Load lays them out again for the type set by then.
    setColumnsForType();
}

void frmReport::setColumnsForType()
{
    // In month reports the date column sorts on the month key over D.CreateDate, the same
    // expression SetQueryParts groups and orders by; day reports sort on Sale.CreateDate.
    const QString dateSort = isMonthReport() ? dialectMonthKey(kDays + QStringLiteral(".CreateDate"))
                                             : QStringLiteral("Sale.CreateDate");
    const Qt::Alignment c = Qt::AlignHCenter;
    setColumns({
        {QStringLiteral("ReportDate"), QStringLiteral("日 期"), 1200, c, dateSort},
        {QStringLiteral("SumMoney"), QStringLiteral("金额"), 1800, c, QStringLiteral("SumMoney")},
        {QStringLiteral("SumAmount"), QStringLiteral("数量"), 1800, c, QStringLiteral("SumAmount")},
        {QStringLiteral("LackMoney"), QStringLiteral("欠钱数"), 1800, c, QStringLiteral("LackMoney")},
        {QStringLiteral("LackContainer"), QStringLiteral("欠瓶数"), 1800, c, QStringLiteral("LackContainer")},
        {QStringLiteral("TotalFee"), QStringLiteral("送水费数"), 1800, c, QStringLiteral("TotalFee")},
    });
}

void frmReport::SetMyReportCaption()
{
    // Types outside 0 to 5 leave curReportCaption as it was and keep kSuffix from being read out
    // of range.
    if (curReportType < 0 || curReportType > 5) return;
    const QString start = DateToText(curReportStart), end = DateToText(curReportEnd);
    const QString suffix = QString::fromUtf8(kSuffix[curReportType]);
    // Only types 2 and 5 have a Sender ID in mCurID; e.g. type 5 with mCurID 7 reads Name of
    // Sender row 7.
    const QString sender = curReportType % 3 == 2
        ? GetFieldByID(mCurID, QStringLiteral("Sender"), QStringLiteral("Name")) : QString();
    switch (curReportType) {
    case 0:
    case 3: curReportCaption = start + QStringLiteral("至") + end + suffix; break;
    case 1: curReportCaption = QStringLiteral("客户：%1 ").arg(mCurID) + start + QStringLiteral("----") + end + suffix; break;
    case 4: curReportCaption = QStringLiteral("客户:%1 ").arg(mCurID) + start + QStringLiteral("至") + end + suffix; break;
    case 2: curReportCaption = QStringLiteral("送水工：") + sender + QLatin1Char(' ') + start + QStringLiteral("至") + end + suffix; break;
    case 5: curReportCaption = QStringLiteral("送水工：") + sender + start + QStringLiteral("至") + end + suffix; break;
    }
}

void frmReport::Form_Load()
{
    SetMyReportCaption();
    setGridCaption(curReportCaption);
    setPrintTitle(curReportCaption);
    setColumnsForType();
    ListWindow::Form_Load();
}

// Returns only SELECT ... FROM. Month reports open a subquery here: the outer select reads D's day
// sums, and the inner select, left open, sums Sale per CreateDate as Day-prefixed columns, so the
// FROM, WHERE and first GROUP BY that follow land inside it.
Sql frmReport::shortSQL(bool withCustomer) const
{
    const QString from = withCustomer ? QStringLiteral(" FROM Sale INNER JOIN Customer ON Customer.ID=Sale.CustomerID")
                                      : QStringLiteral(" FROM Sale");
    QString text = QStringLiteral("SELECT ");
    if (isMonthReport()) {
        text += dialectMonthLabel(kDays + QStringLiteral(".CreateDate")) + QStringLiteral(" AS ReportDate");
        for (const Sum& s : kSums) text += QStringLiteral(", SUM(%1.Day%2) AS %2").arg(kDays, QLatin1String(s.alias));
        text += QStringLiteral(" FROM (SELECT Sale.CreateDate");
        for (const Sum& s : kSums)
            text += QStringLiteral(", SUM(%1) AS Day%2").arg(QLatin1String(s.expression), QLatin1String(s.alias));
    } else {
        text += QStringLiteral("Sale.CreateDate AS ReportDate");
        for (const Sum& s : kSums)
            text += QStringLiteral(", SUM(%1) AS %2").arg(QLatin1String(s.expression), QLatin1String(s.alias));
    }
    return Sql(text + from);
}

Sql frmReport::baseFilter() const
{
    Sql f(QStringLiteral(" WHERE Sale.CreateDate>=? AND Sale.CreateDate<=?"), {curReportStart, curReportEnd});
    // Station 1 stands for every station; the standard edition keeps no stations apart.
    if (IsNetworkEdition && curStationID != 1) f += Sql(" AND Sale.StationID=?", {curStationID});
    // Type % 3 picks the subject: types 1 and 4 give 1 (one customer), types 2 and 5 give 2 (one
    // delivery man), and types 0 and 3 add nothing.
    switch (curReportType % 3) {
    case 1: f += Sql(" AND Sale.CustomerID=?", {mCurID}); break;
    case 2: f += Sql(" AND Sale.SenderID=?", {mCurID}); break;
    default: break;
    }
    return f;
}

void frmReport::SetQueryParts()
{
    // Each new query drops the conditions that earlier sale-filter searches added, so a fresh load
    // shows the whole report again.
    mAddedFilter.clear();
    curShortSQL = shortSQL(false);
    curFilterSQL = baseFilter();
    if (isMonthReport()) {
        const QString day = kDays + QStringLiteral(".CreateDate");
        // Closes the inner day subquery and names it D, then groups its rows by month, giving "...
        // GROUP BY Sale.CreateDate) D GROUP BY key, label"; the label is grouped too so it can be
        // selected, and the key orders newest month first.
        curGroupSQL = Sql(QStringLiteral(" GROUP BY Sale.CreateDate) %1 GROUP BY %2, %3")
                              .arg(kDays, dialectMonthKey(day), dialectMonthLabel(day)));
        curSortSQL = Sql(QStringLiteral(" ORDER BY %1 DESC").arg(dialectMonthKey(day)));
    } else {
        curGroupSQL = Sql(" GROUP BY Sale.CreateDate");
        curSortSQL = Sql(" ORDER BY Sale.CreateDate DESC");
    }
}

QString frmReport::GetColTotalValue(int col) const { return GetColTotals({col}).value(0); }

void frmReport::ShowTotal()
{
    dbgMain->setFooterText(0, QStringLiteral("合     计:"));
    const QStringList totals = GetColTotals({1, 2, 3, 4, 5});
    for (int c = 1; c <= 5; ++c) dbgMain->setFooterText(c, totals.value(c - 1));
}

void frmReport::ShowFilter()
{
    // The filter sees only what earlier searches added, so a new search replaces those conditions while the
    // report's range, station and subject stay. A condition on the customer's address or account brings
    // Customer into the query.
    curFilterSQL = mAddedFilter;
    ShowSaleFilter(this);
    mAddedFilter = curFilterSQL;
    curShortSQL = shortSQL(namesCustomer(mAddedFilter));
    curFilterSQL = baseFilter() + mAddedFilter;
    DataRefresh();
}

void frmReport::printFailed(bool preview)
{
    // A failed preview keeps the list window's own handling; a failed print shows the grid's last
    // print error in a critical box.
    if (preview) {
        ListWindow::printFailed(true);
        return;
    }
    MsgBox::Show(QStringLiteral("打印错误：") + dbgMain->PrintInfo.LastError(), MsgBox::Critical, QStringLiteral("打印"));
}
