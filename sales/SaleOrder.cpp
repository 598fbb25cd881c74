/*
 * Stores a sale order in one transaction on gConnection. SaveNew checks the line quantities,
 * begins the transaction, finds or creates the customer by address, inserts the Sale row, writes
 * the product and bottle lines and commits. SaveModified claims the open Sale row instead and
 * compares its fingerprint with the string Snapshot gave the form when it loaded the order; it
 * then rewrites the row and replaces all of its lines. A failure after the transaction has begun
 * is followed by a rollback before SaveNew or SaveModified returns, and the two hooks let tests
 * act inside the transaction.
 */
#include "SaleOrder.h"

#include "core/CustomerAddress.h"
#include "core/mDatabase.h"
#include "platform/MsgBox.h"

namespace SaleStore {

// Handed to CommitSave by commit(), for both kinds of save.
const QString kCheckOrder = QStringLiteral("请先在“销售开票管理”中查找这张单据，确认没有保存后再重新录入，以免重复。");

// Empty unless set; only SaveNew calls it, with the new Sale ID, before any line is written.
std::function<void(qint64)> afterSaleInsertHook;
// Called by commit(), so by both SaveNew and SaveModified, after the last statement and before
// CommitSave.
std::function<void()> beforeCommitHook;

namespace {

const QString kTitleError = QStringLiteral("错误");

// All error boxes of the save share the title kTitleError.
void showError(const QString& text)
{
    MsgBox::Show(text, MsgBox::Critical, kTitleError);
}

// Needs an open gConnection. On failure the system error box is shown and false is returned, so
// callers stop before any statement runs and have nothing to roll back.
bool begin()
{
    if (gConnection && gConnection->isOpen() && gConnection->BeginTrans()) return true;
    MsgBox::Show(QStringLiteral("更新数据库时出现系统错误，错误信息：") + TransactionFailure(QStringLiteral("无法开始事务。")),
                 MsgBox::Critical,
                 QStringLiteral("系统错误"));
    return false;
}

// Does nothing without a connection or outside a transaction, so a second call on the same failing
// path has no effect.
void rollback()
{
    if (gConnection && gConnection->inTransaction()) gConnection->RollbackTrans();
}

// Only the Committed outcome counts as a stored order; any other outcome of CommitSave makes the
// caller return its failure value.
bool commit()
{
    if (beforeCommitHook) beforeCommitHook();
    return CommitSave(kCheckOrder, [] {
               MsgBox::Show(QStringLiteral("更新数据库时出现系统错误，错误信息：") +
                                TransactionFailure(QStringLiteral("无法提交事务。")),
                            MsgBox::Critical, QStringLiteral("系统错误"));
           }) == Connection::CommitOutcome::Committed;
}

// Runs before begin(), so an out-of-range line touches nothing. Example: 32767.5 rounds half to
// even to 32768 and is refused; 32766.5 rounds to 32766 and passes.
bool linesFit(const SaleOrder& order)
{
    for (const SaleLine& l : order.lines) {
        const qint64 q = LineQuantity(l.quantity);
        if (q < MinLineQuantity || q > MaxLineQuantity) {
            // The range in this text repeats MinLineQuantity and MaxLineQuantity; a change of
            // those constants needs this message changed with them.
            showError(QStringLiteral("商品数量超出允许范围（-32768 至 32767）！"));
            return false;
        }
    }
    return true;
}

// The product lines, each followed by its bottle line when the product is linked to a bottle.
bool writeLines(qint64 saleId, const SaleOrder& order)
{
    // Each product line is stored with the quantity rounded by LineQuantity and IsContainer '0';
    // its bottle line, when there is one, gets the same quantity with price and money 0 and
    // IsContainer '1'.
    for (const SaleLine& l : order.lines) {
        const qint64 quantity = LineQuantity(l.quantity);
        if (!ExecuteSQL(Sql("insert into Sale_Detail(SaleID,ProductID,Price,MyAmount,MyMoney,IsContainer) "
                            "values (?,?,?,?,?,'0')",
                            {saleId, l.productId, l.price.toVariant(), quantity, l.money.toVariant()})))
            return false;
        // Finds a bottle only for a product that is not itself a bottle and has a non-zero
        // ContainerID; SumArray in the sale form counts its bottles with the same condition.
        RecordSetPtr rs = OpenRecordset(Sql(
            "select ContainerID from Product where IsContainer='0' and ContainerID<>0 and ID=?", {l.productId}));
        // A failed query fails the whole save, while a product without a bottle (EOF) only skips
        // its bottle line.
        if (!rs) return false;
        if (rs->isEOF()) continue;
        if (!ExecuteSQL(Sql("insert into Sale_Detail(SaleID,ProductID,Price,MyAmount,MyMoney,IsContainer) "
                            "values (?,?,0,?,0,'1')",
                            {saleId, rs->toInt(QStringLiteral("ContainerID")), quantity})))
            return false;
    }
    return true;
}

// The customer of a new order: the first (oldest) with the address, any status; created when none has it.
// The address lock makes the look-up and the creation one step against other workstations: the second of two
// saves for a new address waits, then finds the customer the first one created.
qint64 findOrCreateCustomer(const SaleOrder& order, short userId)
{
    // Returns the customer ID, -1 after a failed statement (the caller rolls back), or -2 after a
    // failed insert, which has already been rolled back and shown here.
    const QString address = NormalizeAddress(order.address);
    if (!LockAddress(address)) return -1;
    // Ordering by ID makes the first row the oldest customer with this address.
    RecordSetPtr rs = OpenRecordset(Sql("select ID from Customer where") + AddressEquals(address) + " order by ID");
    if (!rs) return -1;
    if (!rs->isEOF()) {
        const qint64 id = rs->toInt(QStringLiteral("ID"));
        // The telephone box goes back to the customer; an empty box keeps the stored number.
        if (!order.phone.isEmpty()
            && !ExecuteSQL(Sql("update Customer set Phone=? where ID=?", {order.phone, id})))
            return -1;
        return id;
    }
    // The new customer starts with an empty name, account 0, CustType 0 and status '1';
    // ExecuteInsert gives a negative value on failure.
    const qint64 id = ExecuteInsert(Sql(
        "insert into Customer(Name,Account,Address,Phone,Detail,CustType,Status,UserID,CreateDate,StationID) "
        "values ('',0,?,?,?,0,'1',?,?,?)",
        {address, order.phone, QStringLiteral("系统自动加入用户！"), int(userId), QDate::currentDate(),
         order.stationId}));
    if (id < 0) {
        rollback();
        showError(QStringLiteral("往系统增加新客户信息时出现错误！"));
        return -2;
    }
    // Automatic numbering: the account of a new customer is its own ID.
    if (!ExecuteSQL(Sql("update Customer set Account=ID where Account=0"))) return -1;
    return id;
}

// Joins the Sale row's changeable columns with '|': the seven money columns as amount() text, the
// four IDs as whole numbers, then Detail and the trimmed FinishFlag. Snapshot and SaveModified
// both build the string here, so a column added on one side only would make every modification
// report Changed.
QString fingerprint(const RecordSet& rs)
{
    static const char* money[] = {"TotalAmount", "TotalMoney", "TotalContainer", "OutAmount",
                                  "InMoney",     "InContainer", "TransferFee"};
    static const char* whole[] = {"CustomerID", "SenderID", "UserID", "StationID"};
    QStringList parts;
    for (const char* f : money) parts << rs.amount(QLatin1String(f)).toString();
    for (const char* f : whole) parts << QString::number(rs.toInt(QLatin1String(f)));
    parts << rs.text(QStringLiteral("Detail")) << rs.text(QStringLiteral("FinishFlag")).trimmed();
    return parts.join(QLatin1Char('|'));
}

}  // namespace

// Example: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
qint64 LineQuantity(const Currency& quantity)
{
    return quantity.roundHalfEven();
}

// Returns the new Sale ID or -1; the Sale row is written as open (FinishFlag '0').
qint64 SaveNew(const SaleOrder& order, short userId)
{
    if (!linesFit(order)) return -1;
    if (!begin()) return -1;
    const qint64 customerId = findOrCreateCustomer(order, userId);
    // Both -1 and -2 from findOrCreateCustomer land here.
    if (customerId < 0) {
        rollback();
        return -1;
    }
    // CreateDate comes from the order only here; SaveModified keeps the stored date.
    const qint64 saleId = ExecuteInsert(Sql(
        "insert into Sale (CustomerID,SenderID,UserID,TotalAmount,TotalMoney,TotalContainer,InMoney,OutAmount,"
        "InContainer,TransferFee,Detail,CreateDate,FinishFlag,StationID) values (?,?,?,?,?,?,?,?,?,?,?,?,'0',?)",
        {customerId, order.senderId, int(userId), order.totalAmount.toVariant(), order.totalMoney.toVariant(),
         order.totalContainer.toVariant(), order.inMoney.toVariant(), order.outAmount.toVariant(),
         order.inContainer.toVariant(), order.transferFee.toVariant(), order.detail, order.createDate,
         order.stationId}));
    if (saleId < 0) {
        rollback();
        return -1;
    }
    if (afterSaleInsertHook) afterSaleInsertHook(saleId);
    if (!writeLines(saleId, order)) {
        rollback();
        return -1;
    }
    return commit() ? saleId : -1;
}

// Empty for a missing row or a failed query. A real fingerprint holds twelve '|' separators and so
// is never empty, which makes an empty snapshot fail the comparison in SaveModified and give
// Changed.
QString Snapshot(qint64 saleId)
{
    RecordSetPtr rs = OpenRecordset(Sql("select * from Sale where ID=?", {saleId}));
    if (!rs || rs->isEOF()) return QString();
    return fingerprint(*rs);
}

// Saved after the commit; Changed when the row was booked, deleted or altered; Failed after a
// failing statement or commit.
Outcome SaveModified(qint64 saleId, const SaleOrder& order, const QString& snapshot, short userId)
{
    if (!linesFit(order)) return Outcome::Failed;
    if (!begin()) return Outcome::Failed;
    // fail rolls back silently; changed rolls back and tells the operator to reopen the order.
    auto fail = [] { rollback(); return Outcome::Failed; };
    auto changed = [] {
        rollback();
        showError(QStringLiteral("该单据已经结转、删除或被其他操作员修改，不能保存！请退出后重新打开该单据。"));
        return Outcome::Changed;
    };

    // Claims the open row for this transaction, then checks that it still holds what the form showed.
    qint64 rows = 0;
    // A write that changes nothing: it locks the row for this transaction and counts it only while
    // FinishFlag is still '0'.
    if (!ExecuteSQL(Sql("update Sale set FinishFlag=FinishFlag where ID=? and FinishFlag='0'", {saleId}), &rows))
        return fail();
    // Zero rows means the order has been booked or deleted since it was loaded.
    if (rows != 1) return changed();
    // Read again after the lock, so the fingerprint compares the row as it stands inside this
    // transaction.
    RecordSetPtr rs = OpenRecordset(Sql("select * from Sale where ID=?", {saleId}));
    if (!rs) return fail();
    if (rs->isEOF() || fingerprint(*rs) != snapshot) return changed();

    // CustomerID and CreateDate are not rewritten; the FinishFlag condition repeats the claim
    // above.
    if (!ExecuteSQL(Sql("update Sale set Detail=?,TotalAmount=?,TotalMoney=?,TotalContainer=?,OutAmount=?,"
                        "InMoney=?,InContainer=?,UserID=?,StationID=?,SenderID=?,TransferFee=? "
                        "where ID=? and FinishFlag='0'",
                        {order.detail, order.totalAmount.toVariant(), order.totalMoney.toVariant(),
                         order.totalContainer.toVariant(), order.outAmount.toVariant(), order.inMoney.toVariant(),
                         order.inContainer.toVariant(), int(userId), order.stationId, order.senderId,
                         order.transferFee.toVariant(), saleId})))
        return fail();
    // Removes the bottle lines too; writeLines writes both kinds again from the order.
    if (!ExecuteSQL(Sql("delete from Sale_Detail where SaleID=?", {saleId}))) return fail();
    if (!writeLines(saleId, order)) return fail();
    return commit() ? Outcome::Saved : Outcome::Failed;
}

}  // namespace SaleStore
