#include "mDatabase.h"
#include "RecordStorage.h"

#include "platform/MsgBox.h"

namespace {

const QString kNoConnection = QStringLiteral("没有打开的数据库连接。");

Connection* openConnection(Connection* c)
{
    return (c && c->isOpen()) ? c : nullptr;
}

// A number as the engines compare it with a numeric column: whole numbers as integers.
QVariant numberValue(const Currency& c)
{
    if (c.isWhole()) return QVariant(qint64(c.raw() / Currency::Scale));
    return QVariant(c.toDouble());
}

// The first row's value of a one-value query; an invalid QVariant when the query failed or found nothing.
QVariant firstValue(const Sql& sql)
{
    RecordSetPtr rs = OpenRecordset(sql);
    if (!rs || rs->isEOF() || rs->fieldCount() == 0) return QVariant();
    return rs->value(0);
}

}  // namespace

void ShowDbError(bool write, const QString& error, Connection* connection)
{
    // Nothing may stay locked while the box waits for the operator: a transaction in progress is rolled back
    // first. A failure inside a transaction is the failure of a save, whatever statement it was.
    if (!connection) connection = gConnection.get();
    if (connection && connection->inTransaction()) {
        connection->AbortTransaction();
        write = true;
    }
    const QString prefix = write ? QStringLiteral("更新数据库时出现系统错误，错误信息：")
                                 : QStringLiteral("读取数据库时出现系统错误，错误信息：");
    MsgBox::Show(prefix + error, MsgBox::Critical, QStringLiteral("系统错误"));
}

QString TransactionFailure(const QString& what, Connection* connection)
{
    if (!connection) connection = gConnection.get();
    const QString reason = connection ? connection->transactionError() : QString();
    if (reason.isEmpty()) return what;
    QString text = what;
    while (text.endsWith(QStringLiteral("。"))) text.chop(1);
    return text + QStringLiteral("：") + reason;
}

namespace {

using Outcome = Connection::CommitOutcome;

// For a write of its own whose caller gave no words of its own.
const QString kCheckWrite = QStringLiteral("请先查看刚才操作的资料，确认没有保存后再重新操作，以免重复。");

Outcome commitOn(Connection* c, const QString& howToCheck, const std::function<void()>& failed)
{
    const Outcome outcome = c ? c->Commit() : Outcome::NotCommitted;
    if (outcome == Outcome::Committed) return outcome;
    // Nothing is held while a box waits for the operator.
    if (c && c->inTransaction()) c->RollbackTrans();
    if (outcome == Outcome::NotCommitted) {
        if (failed) failed();
        return outcome;
    }
    MsgBox::Show(QStringLiteral("提交事务时与数据库服务器失去联系（") + c->transactionError() +
                     QStringLiteral("），无法确定本次保存是否已经完成，数据可能已经存入数据库。") + howToCheck,
                 MsgBox::Exclamation, QStringLiteral("系统错误"));
    return outcome;
}

// One statement on an open connection, with its box on failure.
bool runStatement(Connection* c, const Sql& sql, qint64* rowsAffected)
{
    if (c->transactionAborted()) return false;   // its failure has been shown
    QString error;
    if (!c->execute(sql, &error, rowsAffected)) {
        ShowDbError(true, error, c);
        return false;
    }
    return true;
}

}  // namespace

Connection::CommitOutcome CommitSave(const QString& howToCheck, const std::function<void()>& failed)
{
    return commitOn(gConnection.get(), howToCheck, failed);
}

bool WriteOnce(const std::function<bool()>& write, const QString& howToCheck, Connection* connection)
{
    Connection* c = openConnection(connection ? connection : gConnection.get());
    if (!c) {
        ShowDbError(true, kNoConnection);
        return false;
    }
    if (c->inTransaction()) return write();   // a statement of a save: the save commits
    // A transaction of its own, so that an answer lost on the way is asked after (Commit) instead of the write
    // being sent again.
    if (!c->BeginTrans()) {
        ShowDbError(true, TransactionFailure(QStringLiteral("无法开始事务。"), c), c);
        return false;
    }
    if (!write()) {   // its box has been shown
        c->RollbackTrans();
        return false;
    }
    return commitOn(c, howToCheck.isEmpty() ? kCheckWrite : howToCheck, [c] {
               ShowDbError(true, TransactionFailure(QStringLiteral("无法提交事务。"), c), c);
           }) == Outcome::Committed;
}

bool ExecuteSQLOn(Connection* connection, const Sql& sql, const QString& howToCheck, qint64* rowsAffected)
{
    if (rowsAffected) *rowsAffected = 0;
    if (!openConnection(connection)) {
        ShowDbError(true, kNoConnection);
        return false;
    }
    return WriteOnce([&] { return runStatement(connection, sql, rowsAffected); }, howToCheck, connection);
}

bool ExecuteSQL(const Sql& sql, const QString& howToCheck, qint64* rowsAffected)
{
    return ExecuteSQLOn(gConnection.get(), sql, howToCheck, rowsAffected);
}

bool ExecuteSQL(const Sql& sql, qint64* rowsAffected)
{
    return ExecuteSQLOn(gConnection.get(), sql, QString(), rowsAffected);
}

qint64 ExecuteInsert(const Sql& sql, const QString& howToCheck)
{
    qint64 id = -1;
    Connection* c = gConnection.get();
    const bool stored = WriteOnce(
        [&] {
            if (c->transactionAborted()) return false;
            QString error;
            id = c->insert(sql, &error);
            if (id < 0) ShowDbError(true, error, c);
            return id >= 0;
        },
        howToCheck, c);
    return stored ? id : -1;
}

RecordSetPtr OpenRecordset(const Sql& sql)
{
    Connection* c = openConnection(gConnection.get());
    if (!c) {
        ShowDbError(false, kNoConnection);
        return nullptr;
    }
    if (c->transactionAborted()) return nullptr;
    QString error;
    std::shared_ptr<RecordTable> table = c->query(sql, &error);
    if (!table) {
        ShowDbError(false, error, c);
        return nullptr;
    }
    table->connection = c;
    table->baseTable = RecordTable::baseTableOf(sql.text());
    return std::make_shared<RecordSet>(std::move(table));
}

bool IsUniqueValue(const QString& table, const QString& field, const QString& value, int kind, int /*unused*/)
{
    Sql sql(QStringLiteral("SELECT 1 AS Found FROM ") + table + QStringLiteral(" WHERE ") + field + QStringLiteral("="));
    if (kind == 0) {
        sql.bind(value);
    } else if (kind == 1 || kind == 3) {
        Currency n;
        if (!Currency::parse(value, &n)) {
            ShowDbError(false, QStringLiteral("“%1”不是有效的数字。").arg(value));
            return false;
        }
        sql.bind(numberValue(n));
    } else {
        ShowDbError(false, QStringLiteral("查询语句为空。"));
        return false;
    }
    RecordSetPtr rs = OpenRecordset(sql);
    return rs && rs->RecordCount() == 0;
}

qint64 GetMinValue(const QString& table, const QString& field)
{
    bool ok = false;
    const Currency c = Currency::fromVariant(
        firstValue(Sql(QStringLiteral("SELECT MIN(") + field + QStringLiteral(") AS NewField FROM ") + table)), &ok);
    return ok ? c.roundHalfEven() : 0;
}

RecordSetPtr GetRowByID(qint64 id, const QString& table)
{
    return OpenRecordset(Sql(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ID=?"), {id}));
}

QString GetFieldByID(qint64 id, const QString& table, const QString& field)
{
    RecordSetPtr rs = GetRowByID(id, table);
    if (!rs || rs->isEOF() || !rs->hasField(field)) return QString();
    return rs->text(field);
}

qint64 GetSumValue(const QString& table, const Sql& whereText, const QString& field)
{
    const Sql sql = Sql(QStringLiteral("SELECT SUM(") + field + QStringLiteral(") AS TotalValue FROM ") + table) + whereText;
    bool ok = false;
    const Currency c = Currency::fromVariant(firstValue(sql), &ok);
    return ok ? c.roundHalfEven() : 0;
}

qint64 GetCustomerIDByAccount(const QString& account)
{
    // The account is a number; anything else cannot match and is reported as a failed query.
    const QString t = account.trimmed();
    bool ok = false;
    QVariant key = t.toLongLong(&ok);
    if (!ok) {
        const double d = t.toDouble(&ok);
        key = d;
    }
    if (!ok) {
        ShowDbError(false, QStringLiteral("账号“%1”不是有效的数字。").arg(account));
        return 0;
    }
    const QVariant id = firstValue(Sql("SELECT ID FROM Customer WHERE Account=? ORDER BY ID", {key}));
    return id.isValid() && !id.isNull() ? id.toLongLong() : 0;
}

QString GetSysValue(const QString& name)
{
    RecordSetPtr rs = OpenRecordset(Sql("SELECT * FROM SysValue WHERE Name=?", {name}));
    if (!rs || rs->isEOF()) return QString();
    return rs->text(QStringLiteral("myValue"));
}

bool AutoDataRefresh() { return GetSysValue(QStringLiteral("AutoDataRefresh")) == QLatin1String("1"); }

bool SetSysValue(const QString& name, const QString& value)
{
    const QString check = QStringLiteral("请重新打开“系统设置”，查看这项设置是否已经保存，确认没有保存后再重新设置。");
    RecordSetPtr rs = OpenRecordset(Sql("SELECT * FROM SysValue WHERE Name=?", {name}));
    if (!rs) return false;
    if (rs->isEOF()) return ExecuteSQL(Sql("INSERT INTO SysValue(Name,myValue) VALUES(?,?)", {name, value}), check);
    rs->setValue(QStringLiteral("MyValue"), value);
    return rs->Update(check);
}
