#include "DayClosing.h"
#include "core/CommandState.h"
#include "core/Globals.h"
#include "core/InputCheck.h"
#include "core/mDatabase.h"
#include "platform/BusyCursor.h"
#include "platform/MsgBox.h"
#include "sales/OpenDocuments.h"
#include <QDate>
#include <QInputDialog>
#include <optional>
#include <vector>

namespace {

std::function<void(int)>& StepHook()
{
    static std::function<void(int)> hook;
    return hook;
}

// The orders of a warning: open, of the condition, up to the cut-off and not above the highest order number
// seen when the counting began.
Sql Orders(const char* select, const char* condition, const QDate& cutOff, qint64 lastSeen)
{
    return Sql(QLatin1String(select) + QStringLiteral(" FROM Sale WHERE FinishFlag='0' AND ") + QLatin1String(condition) +
                   QStringLiteral(" AND CreateDate<=? AND ID<=?"),
               {cutOff, lastSeen});
}

// The highest order number now, or -1 after the query's own box.
qint64 LastOrder()
{
    RecordSetPtr rs = OpenRecordset(Sql("SELECT max(ID) AS LastID FROM Sale"));
    return rs ? rs->toInt(QStringLiteral("LastID")) : -1;
}

void ShowFailure(const QString& reason)
{
    MsgBox::Show(QStringLiteral("结帐时出现系统错误，结帐失败:") + reason, MsgBox::Critical, QStringLiteral("错误"));
}

// What the operator was warned about: the orders up to lastSeen, and which of them were to be dropped (their
// numbers in rising order).
struct Counted {
    qint64 lastSeen = 0;
    std::vector<qint64> undelivered;
};

// Runs the statements of the closing inside the open transaction; the number of orders booked, or -1
// (a statement's own box has been shown, or *failure says why), or -2 when the orders to drop are no longer
// those counted (nothing has been changed yet; the caller rolls back and warns again).
qint64 Book(const QDate& cutOff, const Counted& counted, QString* failure)
{
    auto step = [](int n) {
        if (StepHook()) StepHook()(n);
    };
    // The orders this closing works on are fixed by its first statement, which marks them inside the
    // transaction: 'X' those to drop (never fully delivered), 'B' those to book (settled), among the orders
    // that were there when the operator was warned. Every later statement works on the marked orders only, so
    // an order saved meanwhile is left for the next closing; and the marks hold their orders, so another
    // workstation's closing waits for this one and then finds them booked.
    if (!ExecuteSQL(Sql("UPDATE Sale SET FinishFlag=CASE WHEN (TotalAmount-OutAmount)>0 THEN 'X' ELSE 'B' END "
                        "WHERE FinishFlag='0' AND CreateDate<=? AND ID<=? AND ((TotalAmount-OutAmount)>0 OR "
                        "((TotalMoney-InMoney)=0 AND (TotalContainer-InContainer)=0))",
                        {cutOff, counted.lastSeen})))
        return -1;
    // An order among them that was delivered, or taken back, while a question was open: what would be dropped
    // is no longer what the operator was told, even where the number is the same.
    std::vector<qint64> dropped;
    if (!ReadKeys(Sql("SELECT ID FROM Sale WHERE FinishFlag='X'"), &dropped)) return -1;
    if (dropped != counted.undelivered) return -2;
    step(0);
    // Drop the orders not fully delivered, lines first.
    if (!ExecuteSQL(Sql("DELETE FROM Sale_Detail WHERE SaleID IN (SELECT ID FROM Sale WHERE FinishFlag='X')")))
        return -1;
    step(1);
    if (!ExecuteSQL(Sql("DELETE FROM Sale WHERE FinishFlag='X'"))) return -1;
    step(2);

    // The documents written below all have keys above every key visible now.
    RecordSetPtr last = OpenRecordset(Sql("SELECT max(ID) AS LastID FROM Store"));
    if (!last) return -1;
    const qint64 before = last->toInt(QStringLiteral("LastID"));

    // One generated issue document per settled order, in order number order.
    qint64 documents = 0;
    if (!ExecuteSQL(Sql(QStringLiteral("INSERT INTO Store(PaperID,CreateDate,TotalAmount,TotalMoney,Detail,UserID,"
                                       "HandInput,Direction,FinishFlag,StationID) "
                                       "SELECT CAST(ID AS VARCHAR(20)),CreateDate,TotalAmount,TotalMoney,?,?,'0','1','1',"
                                       "StationID FROM Sale WHERE FinishFlag='B' ORDER BY ID"),
                        {QStringLiteral("根据销售单自动生成"), qint64(gCurrentUserID)}),
                    &documents))
        return -1;
    step(3);
    // Their lines, each document found from its own side: the documents just written (generated, above the
    // keys seen before) whose order is one being booked now. A document another closing wrote meanwhile
    // belongs to an order of its own and is not matched. CROSS JOIN holds SQLite to that order: led by the
    // open orders instead, it would walk all the new documents once for every open order.
    if (!ExecuteSQL(Sql(QStringLiteral("INSERT INTO Store_Detail(StoreID,ProductID,Price,MyAmount,MyMoney) "
                                       "SELECT Store.ID,Sale_Detail.ProductID,Sale_Detail.Price,Sale_Detail.MyAmount,"
                                       "Sale_Detail.MyMoney FROM Store CROSS JOIN Sale CROSS JOIN Sale_Detail "
                                       "WHERE Store.ID>? AND Store.HandInput='0' AND Store.Direction='1' "
                                       "AND Sale.ID=CAST(Store.PaperID AS INTEGER) AND Sale.FinishFlag='B' "
                                       "AND Sale_Detail.SaleID=Sale.ID "
                                       "AND (Sale_Detail.IsContainer<>'1' OR Sale_Detail.IsContainer IS NULL)"),
                        {before})))
        return -1;
    step(4);
    qint64 booked = 0;
    if (!ExecuteSQL(Sql("UPDATE Sale SET FinishFlag='1' WHERE FinishFlag='B'"), &booked))
        return -1;
    step(5);
    if (booked != documents) {
        // Some of the marked orders were booked elsewhere after all: nothing of this closing may stay.
        *failure = QStringLiteral("单据已在其他工作站入帐（写入%1张出库单，入帐%2张销售单）").arg(documents).arg(booked);
        return -1;
    }
    // Every stock document becomes booked (only those not booked yet are rewritten). The column is never null;
    // the two ranges around '1' are the rows other than '1' in a form the FinishFlag index serves.
    if (!ExecuteSQL(Sql("UPDATE Store SET FinishFlag='1' WHERE FinishFlag<'1' OR FinishFlag>'1'"))) return -1;
    step(6);
    return booked;
}

// The warnings, the last question and the closing's transaction: the number of orders booked, -1 when it
// stopped or failed, -2 when the orders to drop changed after the warnings (rolled back, nothing changed).
qint64 WarnAndBook(const QDate& cutOff)
{
    Counted counted;
    counted.lastSeen = LastOrder();
    if (counted.lastSeen < 0) return -1;
    const struct {
        const char* condition;
        const char* before;
        const char* after;
    } warnings[] = {
        {"(TotalAmount-OutAmount>0)", "系统发现有", "张未出库或未完全出库的单据，如果确认要结帐，这些单据将被删除。继续吗？"},
        {"(TotalMoney-InMoney>0)", "系统发现有", "张欠费的单据，这些单据将不会被结转入库，继续吗？"},
        {"(TotalContainer-InContainer>0)", "系统发现有", "张欠瓶的单据，这些单据将不会被结转入库，继续吗？"},
    };
    for (const auto& w : warnings) {
        qint64 n = 0;
        if (&w == &warnings[0]) {   // the orders to drop, by their numbers
            if (!ReadKeys(Orders("SELECT ID", w.condition, cutOff, counted.lastSeen), &counted.undelivered)) return -1;
            n = qint64(counted.undelivered.size());
        } else {
            RecordSetPtr rs = OpenRecordset(Orders("SELECT count(*) AS TotalRows", w.condition, cutOff, counted.lastSeen));
            if (!rs) return -1;
            n = rs->toInt(QStringLiteral("TotalRows"));
        }
        if (n > 0 && MsgBox::Show(QString::fromUtf8(w.before) + QString::number(n) + QString::fromUtf8(w.after),
                                  MsgBox::YesNo, MsgBox::Critical, QStringLiteral("继续")) != MsgBox::IdYes)
            return -1;
    }
    // The last question comes before the transaction begins, so that no transaction waits on the operator.
    if (MsgBox::Show(QStringLiteral("系统准备结转本期单据，请再次确认是否要结帐？"), MsgBox::YesNo, MsgBox::Question,
                     QStringLiteral("确认")) != MsgBox::IdYes)
        return -1;

    std::optional<BusyCursor> busy(std::in_place);
    if (!gConnection->BeginTrans()) {
        ShowFailure(TransactionFailure(QStringLiteral("无法开始事务")));
        return -1;
    }
    QString failure;
    const qint64 booked = Book(cutOff, counted, &failure);
    if (booked < 0) {
        if (gConnection->inTransaction()) gConnection->RollbackTrans();
        if (!failure.isEmpty()) ShowFailure(failure);
        return booked;
    }
    if (CommitSave(QStringLiteral("请先在“销售开票管理”中查看本期单据是否已经入帐，确认没有结帐后再重新结帐。"),
                   [] { ShowFailure(TransactionFailure(QStringLiteral("提交事务失败"))); })
        != Connection::CommitOutcome::Committed)
        return -1;
    busy.reset();
    MsgBox::Show(QStringLiteral("成功进行") + QString::number(booked) + QStringLiteral(" 张有效单据入帐！"),
                 MsgBox::Information, QStringLiteral("提示"));
    return booked;
}

}  // namespace

void SetDayClosingStepHook(std::function<void(int)> hook) { StepHook() = std::move(hook); }

int RunDayClosing()
{
    if (!HasRight(RightFinish)) {
        ShowNoRight();
        return -1;
    }
    QInputDialog input;
    input.setObjectName(QStringLiteral("InputBox"));
    input.setWindowTitle(QStringLiteral("日期"));
    input.setLabelText(QStringLiteral("请输入入帐单据的最后截止日期："));
    input.setInputMode(QInputDialog::TextInput);
    input.setTextValue(DateToMdyText(QDate::currentDate()));
    if (Modal::Exec(&input) != QDialog::Accepted) return -1;
    const QString typed = input.textValue();
    if (typed.isEmpty()) return -1;
    const QDate cutOff = ParseInputDate(typed);
    if (!cutOff.isValid()) {
        CheckInput(typed, 2);   // the date message; nothing changes
        return -1;
    }

    if (MsgBox::Show(QStringLiteral("你确认要将") + typed + QStringLiteral("之前的所有单据吗，结转后的单据将不能修改？"),
                     MsgBox::YesNo, MsgBox::Question, QStringLiteral("结帐")) != MsgBox::IdYes)
        return -1;

    // The operator is warned about the orders there are now; the closing then works on those alone. Should the
    // orders to drop have changed by the time the transaction has marked them, the warnings come again with
    // the new counts.
    for (;;) {
        const qint64 booked = WarnAndBook(cutOff);
        if (booked != -2) return int(booked);
    }
}

