/*
 * Implements the window that the order ledgers share. It builds the list query over Sale joined
 * with Customer, writes column totals and the owed text into the footer, colours the rows, opens
 * the sale form, and runs the balance operations from a table. ShowTotal stores, for the current
 * result, the field indexes that dbgMain_FetchRowStyle reads for each row. A single-order
 * operation is checked three times: on the list's row, on a fresh read of the stored order, and
 * again in the UPDATE's WHERE clause, which repeats the open test. Ticket printing and the filter
 * dialog go through static hooks that other code sets.
 */
#include "LedgerWindow.h"

#include "core/mDatabase.h"
#include "frmSale.h"
#include "platform/MsgBox.h"
#include <QDate>

// Both hooks start empty; PrintSale and ShowFilter test them before calling.
std::function<void(long)> LedgerWindow::PrintSaleReportHook;
std::function<void(ListWindow*)> LedgerWindow::ShowSaleFilterHook;

namespace {

using Op = LedgerWindow::BalanceOp;

// What refuses an operation on the current order, read from the list's row.
enum class Refusal {
    Booked,         // FinishFlag is "1"
    NotOpen,        // FinishFlag is not "0"
    BookedOrPaid    // FinishFlag is "1", or nothing of TotalMoney is still to receive
};

// One balance operation. The statement is "UPDATE Sale SET <done>=<due, or 0> WHERE " + the order's ID or
// every open order; a single order is changed only while it is still open in the database.
struct BalanceOpDef {
    Op op;
    Right right;
    // True: the statement covers every open order and needs no current row. False: it acts on the
    // list's current row.
    bool all;
    // The Sale column the statement writes.
    const char* done;
    const char* due;            // nullptr: back to 0
    const char* selectText;     // single order: no current row
    const char* selectTitle;
    // Tested on the list's row and again on the stored order.
    Refusal refusal;
    const char* refuseText;
    const char* refuseTitle;
    const char* confirmText;    // %1: the order's ID; nullptr: no question
    const char* confirmTitle;
    const char* successText;    // %1: ID, %2: TotalMoney; nullptr: none
    const char* successTitle;
    bool refreshAlways;         // else only after a statement that succeeded
};

const char* const kSel = "请先选定要处理的单据！";
const char* const kSelReset = "请先选定您要重置的单据！";
const char* const kBookedReset = "此单据已被审核入帐，不能再重置！";

// defOf searches this table in order and takes the first match. For example, InAllMoney builds
// "UPDATE Sale SET InMoney=TotalMoney WHERE FinishFlag='0'".
const BalanceOpDef kBalanceOps[] = {
    {Op::InMoney, RightMoney, false, "InMoney", "TotalMoney", kSel, "收款失败", Refusal::BookedOrPaid,
     "该单据已经入帐或已经收款成功，不能再收款！", "收款失败", nullptr, nullptr,
     "成功收到%1号单据销售款：人民币%2元！", "收款", false},
    {Op::InAllMoney, RightMoney, true, "InMoney", "TotalMoney", nullptr, nullptr, Refusal::NotOpen, nullptr, nullptr,
     "你确认要为所有未入帐单据办理收款吗？", "收款", "所有未入帐单据收款成功！", "收款", true},
    {Op::OutMoney, RightMoney, false, "InMoney", nullptr, kSel, "退款失败", Refusal::Booked,
     "该单据已经入帐不能再退款！", "退款失败", "你确认要为单据：%1办理退款?", "退款", nullptr, nullptr, false},
    {Op::OutAllMoney, RightMoney, true, "InMoney", nullptr, nullptr, nullptr, Refusal::NotOpen, nullptr, nullptr,
     "你确认要为所有未入帐单据办理退款吗？", "退款", nullptr, nullptr, true},
    {Op::OutAmount, RightAmount, false, "OutAmount", "TotalAmount", kSel, "提示", Refusal::NotOpen, "单据已入帐！",
     "提示", nullptr, nullptr, nullptr, nullptr, false},
    {Op::OutAllAmount, RightAmount, true, "OutAmount", "TotalAmount", nullptr, nullptr, Refusal::NotOpen, nullptr,
     nullptr, "你要对所有未入库单据进行出库操作？", "出库", nullptr, nullptr, false},
    {Op::InAmount, RightAmount, false, "OutAmount", nullptr, kSelReset, "提示", Refusal::NotOpen, kBookedReset, "提示",
     "你确认要撤销原始单据号为%1的单据出库吗？", "删除单据", nullptr, nullptr, true},
    {Op::InAllAmount, RightAmount, true, "OutAmount", nullptr, nullptr, nullptr, Refusal::NotOpen, nullptr, nullptr,
     "你确认要搞撤销对所有未入帐单据的出库吗？", "撤销", nullptr, nullptr, true},
    {Op::InContainer, RightContainer, false, "InContainer", "TotalContainer", kSel, "提示", Refusal::NotOpen,
     "单据已入帐！", "提示", nullptr, nullptr, nullptr, nullptr, true},
    {Op::InAllContainer, RightContainer, true, "InContainer", "TotalContainer", nullptr, nullptr, Refusal::NotOpen,
     nullptr, nullptr, "你要对所有未入库单据进行回收空瓶操作？", "回收空瓶", nullptr, nullptr, false},
    {Op::OutContainer, RightContainer, false, "InContainer", nullptr, kSelReset, "提示", Refusal::NotOpen, kBookedReset,
     "提示", "你确认要撤销对原始单据号为%1的单据回收空瓶吗？", "删除单据", nullptr, nullptr, true},
    {Op::OutAllContainer, RightContainer, true, "InContainer", nullptr, nullptr, nullptr, Refusal::NotOpen, nullptr,
     nullptr, "你确认要搞撤销对所有未入帐单据的空瓶回收吗？", "撤销", nullptr, nullptr, true},
};

const BalanceOpDef& defOf(Op op)
{
    for (const BalanceOpDef& d : kBalanceOps)
        if (d.op == op) return d;
    // Each of the twelve BalanceOp values has an entry above, so the loop always returns before
    // this point.
    Q_UNREACHABLE();
}

QString tr8(const char* s) { return QString::fromUtf8(s); }

// The refusal test on one order's values (as the list shows them or as stored).
bool refuses(Refusal r, const QString& finishFlag, bool moneyKnown, Currency totalMoney, Currency inMoney)
{
    // Trimmed, so a flag stored with padding still compares equal to "1" or "0".
    const QString flag = finishFlag.trimmed();
    switch (r) {
    case Refusal::Booked: return flag == QLatin1String("1");
    // Anything other than "0" refuses, including an empty flag or "D".
    case Refusal::NotOpen: return flag != QLatin1String("0");
    case Refusal::BookedOrPaid:
        // Also refuses when either money value is null. With TotalMoney 100 and InMoney 100 the
        // difference is 0 and the order is refused; with InMoney 40 the difference is 60 and the
        // order passes.
        return flag == QLatin1String("1") || !moneyKnown || !(totalMoney - inMoney > Currency());
    }
    // Not reached for the three values; if it were, the order would be refused.
    return true;
}

// A number as the list writes it in a footer ("" counts as 0).
Currency footerNumber(const QString& text)
{
    Currency c;
    // A text that fails to parse counts as zero, so an empty footer gives 0.
    return Currency::parse(text.trimmed(), &c) ? c : Currency();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The list

LedgerWindow::LedgerWindow(const Settings& settings, QWidget* parent)
    : ListWindow(settings.windowName, settings.title, parent), mSettings(settings)
{
    setColumns(settings.columns);
    setGridCaption(settings.gridCaption);
    setHeadingLines(settings.headingLines);
    setFooter(true);
    setStaysOpen(settings.staysOpen);
    // Every ledger prints under the same title.
    setPrintTitle(QStringLiteral("销售单据一览表"));
}

ListWindow::Column LedgerWindow::column(const QString& field, const QString& caption, int width,
                                       Qt::Alignment alignment)
{
    // Prefixing these two fields with "Sale." keeps sorting by them unambiguous in the joined
    // query. For example, "ID" sorts by "Sale.ID".
    const bool shared = field == QLatin1String("ID") || field == QLatin1String("CreateDate");
    return {field, caption, width, alignment, shared ? QStringLiteral("Sale.") + field : field};
}

QString LedgerWindow::ledgerSelect()
{
    // The WHERE clause already holds the join condition, and the text ends with a space, so the
    // filter (which starts with " and") and then the sort can be appended.
    return QStringLiteral(
        "SELECT Sale.ID as ID,Sale.CreateDate as CreateDate,Sale.UserID as UserID,Sale.FinishFlag,"
        "Sale.SenderID as SenderID,Customer.Address as Address,"
        "TotalAmount,TotalMoney,TotalContainer,TransferFee,InContainer,OutAmount,InMoney"
        " FROM Sale,Customer where Sale.CustomerID=Customer.ID ");
}

// The date is read at each call, so a refresh after midnight moves the list to the new day.
Sql LedgerWindow::defaultFilter()
{
    // "Open, or entered today", written so that every engine answers it from the two indexes: over a million
    // booked orders an OR of the two conditions would read the whole table.
    return Sql(" and Sale.ID IN (SELECT ID FROM Sale WHERE FinishFlag='0' UNION SELECT ID FROM Sale WHERE CreateDate=?)",
               {QDate::currentDate()});
}

void LedgerWindow::SetQueryParts()
{
    curFilterSQL = defaultFilter();
    curShortSQL = Sql(ledgerSelect());
    curSortSQL = Sql(defaultSort());
}

void LedgerWindow::ShowTotal()
{
    // Field indexes for the row colours, once per result.
    mPairCols.clear();
    // A value of -1 means the result has no FinishFlag field, and dbgMain_FetchRowStyle then skips
    // the grey background.
    mFinishCol = -1;
    if (rsClone) {
        // Pushed in pairs, so entry 2k is a due field and entry 2k+1 its done field.
        for (const auto& p : mSettings.colourPairs) {
            mPairCols.push_back(rsClone->fieldIndex(p.first));
            mPairCols.push_back(rsClone->fieldIndex(p.second));
        }
        mFinishCol = rsClone->fieldIndex(QStringLiteral("FinishFlag"));
    }

    dbgMain->setFooterText(1, QStringLiteral("合      计"));
    // GetColTotals gives one text per requested column, in the same order, so totals[i] belongs to
    // totalColumns[i].
    const QStringList totals = GetColTotals(mSettings.totalColumns);
    for (size_t i = 0; i < mSettings.totalColumns.size(); ++i)
        dbgMain->setFooterText(mSettings.totalColumns[i], totals[int(i)]);
    if (mSettings.owed.empty()) return;
    QString owed;
    for (const OwedPart& p : mSettings.owed)
        owed += p.prefix + (footerNumber(dbgMain->footerText(p.dueCol)) - footerNumber(dbgMain->footerText(p.doneCol)))
                               .toString();
    // The last column: index 5 in the money ledger and 7 in the delivery ledgers.
    dbgMain->setFooterText(int(mSettings.columns.size()) - 1, owed + mSettings.owedSuffix);
}

void LedgerWindow::dbgMain_FetchRowStyle(int bookmark, DataGrid::RowStyle& style)
{
    // The bounds check keeps valueAt within the result's rows.
    if (!rsClone || bookmark < 0 || bookmark >= rsClone->RecordCount()) return;
    // The condition i + 1 < size never reads half of a pair.
    for (size_t i = 0; i + 1 < mPairCols.size(); i += 2) {
        const int due = mPairCols[i], done = mPairCols[i + 1];
        // A field missing from the result skips its pair.
        if (due < 0 || done < 0) continue;
        const QVariant a = rsClone->valueAt(bookmark, due), b = rsClone->valueAt(bookmark, done);
        if (a.isNull() || b.isNull()) continue;   // a missing value owes nothing
        // The first pair that still owes makes the text blue and returns. For example, TotalAmount
        // 10 with OutAmount 8 gives a blue row that is never grey, even when it is booked.
        if (Currency::fromVariant(a) - Currency::fromVariant(b) > Currency()) {
            style.foreground = QColor(0, 0, 255);
            return;
        }
    }
    // A booked row turns grey only when no pair owes anything.
    if (mFinishCol >= 0 && rsClone->valueAt(bookmark, mFinishCol).toString().trimmed() == QLatin1String("1"))
        style.background = QColor(224, 224, 224);
}

// ---------------------------------------------------------------------------------------------------------
// Sale form, filter, ticket

void LedgerWindow::OpenSaleForm(int actionType, long id)
{
    frmSale* form = frmSale::instance();
    form->mActionType = actionType;
    // Type 1 (a new order, from AddNew) leaves the form's mCurID as it was.
    if (actionType != 1) form->mCurID = id;
    form->ShowForm();
    // ShowForm returns only after the form closes, so the refresh sees the saved order.
    if (mSettings.refreshAlwaysAfterForm || AutoDataRefresh())
        DataRefresh();
}

void LedgerWindow::AddNew()
{
    // Without the sales right, the form is not opened at all.
    if (!CheckRight(RightSale)) return;
    OpenSaleForm(1, 0);
}

void LedgerWindow::EditData()
{
    const QString id = currentID();
    if (id.isEmpty()) {
        Notice(QStringLiteral("请先选定您要编辑的记录！"), QStringLiteral("提示"));
        return;
    }
    int mode = 0;
    // If moveCloneToCurrent fails, rsClone cannot be read and the order opens in view mode 0.
    if (mSettings.editByState && moveCloneToCurrent() &&
        rsClone->text(QStringLiteral("FinishFlag")).trimmed() != QLatin1String("1"))
        mode = HasRight(RightSale) ? 2 : 0;   // changing an order needs the sales right; without it, view it
    OpenSaleForm(mode, id.toLong());
}

void LedgerWindow::ShowFilter()
{
    // Without a hook there is no refresh either.
    if (!ShowSaleFilterHook) return;
    ShowSaleFilterHook(this);
    // Refreshes after the dialog returns, so the list picks up whatever the hook changed.
    DataRefresh();
}

void LedgerWindow::PrintSale()
{
    const QString id = currentID();
    if (id.isEmpty()) return;
    bool ok = false;
    const long n = id.toLong(&ok);
    // An ID that is not a number shows the error, and the hook is never called with it.
    if (!ok) {
        MsgBox::Show(QStringLiteral("打印单据时出现错误！"), MsgBox::Critical, QStringLiteral("错误"));
        return;
    }
    // With no hook set, a valid ID does nothing.
    if (PrintSaleReportHook) PrintSaleReportHook(n);
}

// ---------------------------------------------------------------------------------------------------------
// Balance operations

LedgerWindow::StoredOrder LedgerWindow::ReadStoredOrder(long id)
{
    StoredOrder s;
    // Reads straight from the database rather than from the list's copy.
    RecordSetPtr rs = OpenRecordset(Sql("SELECT FinishFlag,TotalMoney,InMoney FROM Sale WHERE ID=?", {qint64(id)}));
    if (!rs) {
        // A null recordset means the query itself failed, which readFailed keeps apart from a
        // missing order.
        s.readFailed = true;
        return s;
    }
    // No row: the order has been deleted, and found stays false.
    if (rs->isEOF()) return s;
    s.found = true;
    s.finishFlag = rs->text(QStringLiteral("FinishFlag")).trimmed();
    s.totalMoney = rs->amount(QStringLiteral("TotalMoney"));
    s.inMoney = rs->amount(QStringLiteral("InMoney"));
    return s;
}

void LedgerWindow::NoticeNotOpen(const StoredOrder& s, const QString& bookedText, const QString& title)
{
    if (s.readFailed) return;   // OpenRecordset has shown its box
    Notice(s.found ? bookedText : QStringLiteral("该单据已不存在（已被删除），未做任何更改！"), title);
}

bool LedgerWindow::RunBalanceOperation(BalanceOp op)
{
    // An operation the window does not offer returns false without any message.
    if (!offers(op)) return false;
    const BalanceOpDef& d = defOf(op);
    if (!CheckRight(d.right)) return false;
    // For example, OutMoney has no due field and builds "UPDATE Sale SET InMoney=0 WHERE ".
    const QString target = d.due ? tr8(d.due) : QStringLiteral("0");
    Sql sql(QStringLiteral("UPDATE Sale SET %1=%2 WHERE ").arg(tr8(d.done), target));

    // The all-orders path skips the row checks; its WHERE clause limits the change to open orders.
    if (d.all) {
        if (!Ask(tr8(d.confirmText), tr8(d.confirmTitle))) return false;
        qint64 rows = 0;
        const bool ok = ExecuteSQL(sql + "FinishFlag='0'",
                                   QStringLiteral("请刷新列表，查看未入帐单据是否已经办理，再决定是否重新操作。"), &rows);
        // Only entries with a success text report here, and zero changed rows means no order was
        // open.
        if (ok && d.successText) {
            if (rows > 0)
                Notice(tr8(d.successText), tr8(d.successTitle));
            else
                Notice(QStringLiteral("没有未入帐的单据，未做任何更改！"), tr8(d.successTitle));
        }
        // After a failed statement, the list refreshes only for entries marked refreshAlways.
        if (ok || d.refreshAlways) DataRefresh();
        // A statement that succeeds but changes no rows still returns false.
        return ok && rows > 0;
    }

    // One order: the current row's, as the list shows it.
    const QString idText = currentID();
    bool idOk = false;
    const long id = idText.toLong(&idOk);
    // An empty or non-numeric ID, or a clone that cannot move to the row, asks the user to select
    // an order.
    if (idText.isEmpty() || !idOk || !moveCloneToCurrent()) {
        Notice(tr8(d.selectText), tr8(d.selectTitle));
        return false;
    }
    const QString moneyFields[] = {QStringLiteral("TotalMoney"), QStringLiteral("InMoney")};
    // A null money value makes moneyKnown false, which only BookedOrPaid uses, and it then
    // refuses.
    const bool moneyKnown = !rsClone->isNull(moneyFields[0]) && !rsClone->isNull(moneyFields[1]);
    if (refuses(d.refusal, rsClone->text(QStringLiteral("FinishFlag")), moneyKnown, rsClone->amount(moneyFields[0]),
                rsClone->amount(moneyFields[1]))) {
        Notice(tr8(d.refuseText), tr8(d.refuseTitle));
        return false;
    }
    const QString rowId = rsClone->text(QStringLiteral("ID")).trimmed();
    // The question comes before the stored read, so changes made while the box is open are still
    // caught.
    if (d.confirmText && !Ask(tr8(d.confirmText).arg(rowId), tr8(d.confirmTitle))) return false;

    // The same test on the stored order: another workstation may have booked, settled or deleted it since the
    // list was read.
    const StoredOrder before = ReadStoredOrder(id);
    // The failed read has already shown its error, so nothing more is said here.
    if (before.readFailed) return false;
    // Every operation also needs FinishFlag "0" in the database. This catches what Booked alone
    // lets through, such as "D" for OutMoney.
    if (!before.found || refuses(d.refusal, before.finishFlag, true, before.totalMoney, before.inMoney) ||
        before.finishFlag != QLatin1String("0")) {
        NoticeNotOpen(before, tr8(d.refuseText), tr8(d.refuseTitle));
        DataRefresh();
        return false;
    }

    // Repeating the open test in the WHERE clause means an order booked after the read is matched
    // by no row.
    sql += "ID=? AND FinishFlag='0'";
    sql.value(qint64(id));
    // Only InMoney also requires something still to receive, which matches BookedOrPaid. For
    // example, an order with TotalMoney 100 and InMoney 100 is not matched.
    if (op == BalanceOp::InMoney) sql += " AND TotalMoney>InMoney";
    qint64 rows = 0;
    if (!ExecuteSQL(sql, QStringLiteral("请刷新列表，查看这张单据是否已经办理，确认没有办理后再重新操作。"), &rows)) {
        if (d.refreshAlways) DataRefresh();
        return false;
    }
    if (rows == 0) {   // changed in the moment between the check and the statement
        // Reads again to choose between the deleted notice and the booked notice.
        NoticeNotOpen(ReadStoredOrder(id), tr8(d.refuseText), tr8(d.refuseTitle));
        DataRefresh();
        return false;
    }
    if (d.successText)
        Notice(tr8(d.successText).arg(rowId, before.totalMoney.toString()), tr8(d.successTitle));
    // After a success the list always refreshes, whatever refreshAlways says.
    DataRefresh();
    return true;
}
