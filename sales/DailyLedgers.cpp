/*
 * Builds the settings tables for the three day ledgers and gives each ledger a single shared
 * window. dayLedger fills in what all three ledgers share. deliveryLayout adds the delivery
 * columns, footer and colours, which the delivery and bottle-return ledgers both use. Each class's
 * static settings function then sets the balance operations that ledger offers. The constructors
 * pass their table to LedgerWindow, which does all of the work, and instance() creates each window
 * on its first call.
 */
#include "DailyLedgers.h"

namespace {

using Op = LedgerWindow::BalanceOp;

// What the three day ledgers share: one heading line, view-only orders, a refresh after every sale form,
// closing when another child window becomes active.
LedgerWindow::Settings dayLedger(const char* name, const QString& title, const QString& caption)
{
    LedgerWindow::Settings s;
    s.windowName = QLatin1String(name);
    s.title = title;
    s.gridCaption = caption;
    s.headingLines = 1;
    // With editByState false, EditData opens every order in mode 0 and never mode 2, whatever the
    // order's FinishFlag or the user's rights.
    s.editByState = false;
    s.refreshAlwaysAfterForm = true;
    s.staysOpen = false;
    return s;
}

// The delivery ledger's columns, totals, owed bottles and colours; the bottle-return ledger shows the same.
LedgerWindow::Settings deliveryLayout(LedgerWindow::Settings s)
{
    const Qt::Alignment centre = Qt::AlignHCenter;
    // The positions in this list are the indexes that totalColumns and owed use below, counting
    // from 0. ID and CreateDate get the "Sale." prefix from column().
    s.columns = {
        LedgerWindow::column(QStringLiteral("ID"), QStringLiteral("编号"), 500),
        LedgerWindow::column(QStringLiteral("CreateDate"), QStringLiteral("开票时间"), 1200, centre),
        LedgerWindow::column(QStringLiteral("SenderID"), QStringLiteral("送水工编号"), 1000),
        LedgerWindow::column(QStringLiteral("TotalAmount"), QStringLiteral("应发货数量"), 1000, centre),
        LedgerWindow::column(QStringLiteral("OutAmount"), QStringLiteral("实际发货数量"), 1000, centre),
        LedgerWindow::column(QStringLiteral("TotalContainer"), QStringLiteral("应回收空瓶数"), 1000, centre),
        LedgerWindow::column(QStringLiteral("InContainer"), QStringLiteral("实回收空瓶数"), 1000, centre),
        LedgerWindow::column(QStringLiteral("Address"), QStringLiteral("客户地址"), 3000),
    };
    // Columns 3 to 6 are TotalAmount, OutAmount, TotalContainer and InContainer.
    s.totalColumns = {3, 4, 5, 6};
    // The footer of column 5 minus the footer of column 6, written into the footer of the last
    // column (7, Address). For example, footers of 120 and 100 give the prefix, then 20, then the
    // suffix.
    s.owed = {{QStringLiteral("共欠瓶："), 5, 6}};
    s.owedSuffix = QStringLiteral("个");
    // A row turns blue when either pair has its due value above its done value.
    s.colourPairs = {{QStringLiteral("TotalAmount"), QStringLiteral("OutAmount")},
                     {QStringLiteral("TotalContainer"), QStringLiteral("InContainer")}};
    return s;
}

}  // namespace

LedgerWindow::Settings frmMoneyAdmin::MoneyAdminSettings()
{
    Settings s = dayLedger("frmMoneyAdmin", QStringLiteral("销售收款"), QStringLiteral(":::今日收款单据列表:::"));
    s.columns = {
        column(QStringLiteral("ID"), QStringLiteral("编号"), 500),
        column(QStringLiteral("CreateDate"), QStringLiteral("开票时间"), 1200, Qt::AlignHCenter),
        column(QStringLiteral("SenderID"), QStringLiteral("送水工编号"), 1000),
        column(QStringLiteral("TotalMoney"), QStringLiteral("应收现金"), 1000, Qt::AlignRight),
        column(QStringLiteral("InMoney"), QStringLiteral("实收现金"), 1000, Qt::AlignRight),
        column(QStringLiteral("Address"), QStringLiteral("客户地址"), 3000),
    };
    // Columns 3 and 4 are TotalMoney and InMoney. The owed text goes into column 5, the Address
    // column.
    s.totalColumns = {3, 4};
    s.owed = {{QStringLiteral("共欠钱："), 3, 4}};
    s.owedSuffix = QStringLiteral("元");
    s.colourPairs = {{QStringLiteral("TotalMoney"), QStringLiteral("InMoney")}};
    // Balance slots outside this set return at offers() on this window without doing anything.
    s.offered = {Op::InMoney, Op::OutMoney, Op::InAllMoney, Op::OutAllMoney};
    return s;
}

LedgerWindow::Settings frmAmountAdmin::AmountAdminSettings()
{
    Settings s = deliveryLayout(dayLedger("frmAmountAdmin", QStringLiteral("销售发货"), QStringLiteral(":::今日出货单据列表:::")));
    s.offered = {Op::OutAmount, Op::OutAllAmount, Op::InAmount, Op::InAllAmount};
    return s;
}

LedgerWindow::Settings frmContainerAdmin::ContainerAdminSettings()
{
    Settings s = deliveryLayout(dayLedger("frmContainerAdmin", QStringLiteral("空瓶回收"), QStringLiteral(":::今日出货单据列表:::")));
    s.offered = {Op::InContainer, Op::InAllContainer, Op::OutContainer, Op::OutAllContainer};
    return s;
}

// The settings functions are static, so they can be called in the initialiser before LedgerWindow
// is built.
frmMoneyAdmin::frmMoneyAdmin(QWidget* parent) : LedgerWindow(MoneyAdminSettings(), parent) {}
frmAmountAdmin::frmAmountAdmin(QWidget* parent) : LedgerWindow(AmountAdminSettings(), parent) {}
frmContainerAdmin::frmContainerAdmin(QWidget* parent) : LedgerWindow(ContainerAdminSettings(), parent) {}

frmMoneyAdmin* frmMoneyAdmin::instance()
{
    // Created without a parent on the first call; every later call returns the same pointer.
    static frmMoneyAdmin* w = new frmMoneyAdmin;
    return w;
}

frmAmountAdmin* frmAmountAdmin::instance()
{
    static frmAmountAdmin* w = new frmAmountAdmin;
    return w;
}

frmContainerAdmin* frmContainerAdmin::instance()
{
    static frmContainerAdmin* w = new frmContainerAdmin;
    return w;
}
