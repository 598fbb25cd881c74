/*
 * Builds the sales ledger from a settings record handed to the LedgerWindow base, and adds order
 * deletion on top of it. The one window is created on the first call to instance() and kept for
 * the run. Closing it is refused unless gSaleAdminClosable is set or the main window is closing.
 * DeleteData removes one open order with its lines in a transaction, and DeleteAll deletes exactly
 * the open orders it counted, counting again if that set changed.
 */
#include "frmSaleAdmin.h"

#include "OpenDocuments.h"
#include "core/Globals.h"
#include "core/MainWindow.h"
#include "core/mDatabase.h"
#include "platform/MsgBox.h"
#include <QCloseEvent>

namespace {
const QString kDeleteFailed = QStringLiteral("删除记录时出现系统错误！");

void deleteFailed() { MsgBox::Show(kDeleteFailed, MsgBox::Critical, QStringLiteral("错误")); }
}  // namespace

// Columns are named by field, heading, width and alignment. The totals and owed entries below
// refer to them by position in this list, counting from 0.
LedgerWindow::Settings frmSaleAdmin::SaleAdminSettings()
{
    Settings s;
    s.windowName = QStringLiteral("frmSaleAdmin");
    s.title = QStringLiteral("销售开票");
    s.gridCaption = QStringLiteral(":::今日销售单据列表:::");
    s.headingLines = 2;
    const Qt::Alignment def = Qt::AlignLeft, centre = Qt::AlignHCenter, right = Qt::AlignRight;
    s.columns = {
        column(QStringLiteral("ID"), QStringLiteral("编号"), 500, def),
        column(QStringLiteral("CreateDate"), QStringLiteral("开票时间"), 1200, centre),
        column(QStringLiteral("SenderID"), QStringLiteral("送水工编号"), 600, def),
        column(QStringLiteral("TotalMoney"), QStringLiteral("应收现金"), 600, right),
        column(QStringLiteral("InMoney"), QStringLiteral("实收现金"), 600, right),
        column(QStringLiteral("TotalAmount"), QStringLiteral("应发货数量"), 800, centre),
        column(QStringLiteral("OutAmount"), QStringLiteral("实际发货数量"), 800, centre),
        column(QStringLiteral("TotalContainer"), QStringLiteral("应回收空瓶数"), 800, centre),
        column(QStringLiteral("InContainer"), QStringLiteral("实回收空瓶数"), 800, centre),
        column(QStringLiteral("Address"), QStringLiteral("客户地址"), 3000, def),
    };
    // Positions 3 to 8 are TotalMoney, InMoney, TotalAmount, OutAmount, TotalContainer and
    // InContainer, so ID, date, sender and address get no total.
    s.totalColumns = {3, 4, 5, 6, 7, 8};
    // Each owed entry pairs a label with two column positions: 3 and 4 are TotalMoney and InMoney,
    // and 7 and 8 are TotalContainer and InContainer.
    s.owed = {{QStringLiteral("共欠钱："), 3, 4}, {QStringLiteral("元       欠瓶："), 7, 8}};
    s.owedSuffix = QStringLiteral("个");
    // Unlike the totals, the colour pairs name their due and actual columns by field name.
    s.colourPairs = {{QStringLiteral("TotalAmount"), QStringLiteral("OutAmount")},
                     {QStringLiteral("TotalMoney"), QStringLiteral("InMoney")},
                     {QStringLiteral("TotalContainer"), QStringLiteral("InContainer")}};
    s.editByState = true;
    s.refreshAlwaysAfterForm = false;
    s.staysOpen = true;
    s.offered = {BalanceOp::InMoney,      BalanceOp::InAllMoney,   BalanceOp::OutMoney,    BalanceOp::OutAllMoney,
                 BalanceOp::OutAmount,    BalanceOp::OutAllAmount, BalanceOp::InAmount,    BalanceOp::InAllAmount,
                 BalanceOp::InContainer,  BalanceOp::InAllContainer, BalanceOp::OutContainer, BalanceOp::OutAllContainer};
    return s;
}

frmSaleAdmin* frmSaleAdmin::instance()
{
    // A function-local static is built once, on the first call, and this code never deletes it.
    static frmSaleAdmin* w = new frmSaleAdmin;
    return w;
}

frmSaleAdmin::frmSaleAdmin(QWidget* parent) : LedgerWindow(SaleAdminSettings(), parent) {}

void frmSaleAdmin::closeEvent(QCloseEvent* e)
{
    // MainWindow() is tested before isClosing() is called, so a missing main window only means the
    // close is refused.
    if (!gSaleAdminClosable && !(MainWindow() && MainWindow()->isClosing())) {
        e->ignore();
        return;
    }
    LedgerWindow::closeEvent(e);
}

void frmSaleAdmin::DeleteData()
{
    if (!CheckRight(RightSale)) return;
    const QString idText = currentID();
    bool idOk = false;
    const long id = idText.toLong(&idOk);
    // Short-circuiting means moveCloneToCurrent runs only for an ID that parses. An empty or
    // non-numeric ID such as "abc" gets the notice.
    if (idText.isEmpty() || !idOk || !moveCloneToCurrent()) {
        Notice(QStringLiteral("请先选定您要删除或作废的单据！"), QStringLiteral("提示"));
        return;
    }
    const QString booked = QStringLiteral("此单据已被审核入帐，不能再删除！");
    // This reads the list's row, which may be stale. Any flag other than "0" after trimming counts
    // as booked, and the DELETE repeats the test in the database.
    if (rsClone->text(QStringLiteral("FinishFlag")).trimmed() != QLatin1String("0")) {
        Notice(booked, QStringLiteral("提示"));
        return;
    }
    const QString rowId = rsClone->text(QStringLiteral("ID")).trimmed();
    if (!Ask(QStringLiteral("你确认要删除原始单据号为%1的单据吗？").arg(rowId), QStringLiteral("删除单据"))) return;

    // The order and its lines go together, and only while the order is still open in the database.
    if (!gConnection || !gConnection->BeginTrans()) {
        deleteFailed();
        return;
    }
    qint64 rows = 0;
    if (!ExecuteSQL(Sql("DELETE FROM Sale WHERE ID=? AND FinishFlag='0'", {qint64(id)}), &rows)) {
        gConnection->RollbackTrans();
        DataRefresh();
        return;
    }
    // No row deleted means the order was booked or removed after the list was read. The
    // transaction is rolled back and the notice is given for the order as read now.
    if (rows == 0) {
        gConnection->RollbackTrans();
        NoticeNotOpen(ReadStoredOrder(id), booked, QStringLiteral("提示"));
        DataRefresh();
        return;
    }
    // The lines go after the header in the same transaction, so a failure here rolls back the
    // header delete as well.
    if (!ExecuteSQL(Sql("DELETE FROM Sale_Detail WHERE SaleID=?", {qint64(id)}))) {
        gConnection->RollbackTrans();
        DataRefresh();
        return;
    }
    // Every path that reaches the database ends in DataRefresh, so the list shows what the
    // database now holds.
    CommitSave(QStringLiteral("请刷新单据列表，查看这张单据是否已经删除。"), deleteFailed);
    DataRefresh();
}

void frmSaleAdmin::DeleteAll()
{
    if (!CheckRight(RightSale)) return;
    // Both questions are answered before the transaction begins: nothing is held while the operator reads.
    if (!Ask(QStringLiteral("你确认要删除所有未入帐单据吗？？"), QStringLiteral("删除单据"))) {
        DataRefresh();
        return;
    }
    // The orders counted are the orders deleted: one saved while the count is on the screen is left open, and
    // should one turn up among them all the same, the count is shown again.
    const DocumentTables sales{QStringLiteral("Sale"), QStringLiteral("Sale_Detail"), QStringLiteral("SaleID")};
    for (;;) {
        std::vector<qint64> named;
        // A failed read shows the delete error and returns without refreshing the list.
        if (!ReadOpenDocuments(sales, &named)) {
            deleteFailed();
            return;
        }
        // The count shown is the number of IDs just read. For example, five open orders give "共找到
        // 5条".
        if (!Ask(QStringLiteral("共找到 %1条未入帐单据，你确认要删除吗？").arg(named.size()), QStringLiteral("再次确认"),
                 MsgBox::Critical)) {
            DataRefresh();
            return;
        }
        // Changed loops back to read and ask again. Deleted and Unknown leave the loop and
        // refresh. StatementFailed returns without a message, and TransactionFailed shows the
        // delete error.
        switch (DeleteOpenDocuments(sales, named)) {
        case DeleteOutcome::Changed: continue;
        case DeleteOutcome::Deleted: break;
        case DeleteOutcome::Unknown: break;
        case DeleteOutcome::StatementFailed: return;
        case DeleteOutcome::TransactionFailed: deleteFailed(); return;
        }
        break;
    }
    DataRefresh();
}
