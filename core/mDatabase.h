#pragma once
// The database helpers every window uses. Each shows its own message box on a database error and
// hands the caller a plain failure value; nothing is thrown.
#include "Connection.h"
#include "Sql.h"

#include <functional>

// Writes. Inside a transaction (a save) a statement is one of the save's: on failure the write-error box
// "更新数据库时出现系统错误，错误信息：" + the error, titled "系统错误", the transaction rolled back at once, and false;
// the save's CommitSave tells what was stored. Outside one, a write is a write of its own (WriteOnce): it runs in a
// transaction of its own and is committed as a save is, with howToCheck for an outcome that cannot be learnt
// (an empty howToCheck: a general one).
//
// Runs write (statements through these helpers; false when one failed and showed its box) as one write of its own
// on connection (gConnection by default), unless it is inside a transaction there already: then it is simply run.
// True when stored, also when the answer to the commit was lost and the server then said it was stored: no box.
// Not stored: the box of the failure, false. Unknown (the server could not say): CommitSave's box with howToCheck,
// false. Nothing that may have been stored is sent again.
bool WriteOnce(const std::function<bool()>& write, const QString& howToCheck, Connection* connection = nullptr);
// Runs one action statement (a write of its own outside a transaction, with howToCheck). *rowsAffected (optional)
// gets the number of rows changed.
bool ExecuteSQL(const Sql& sql, const QString& howToCheck, qint64* rowsAffected = nullptr);
bool ExecuteSQL(const Sql& sql, qint64* rowsAffected = nullptr);
// The same on a given connection (a record set writes through the connection it was read from).
bool ExecuteSQLOn(Connection* connection, const Sql& sql, const QString& howToCheck, qint64* rowsAffected = nullptr);
// Runs an insert and returns the key of the row it inserted; -1 when it is not stored (or may not be), after the
// box. A write of its own outside a transaction, as ExecuteSQL.
qint64 ExecuteInsert(const Sql& sql, const QString& howToCheck = QString());
// Shows the write-error (write true) or read-error box of the helpers with this error text. When the
// connection (gConnection by default) is inside a transaction, the transaction is rolled back before the box
// shows (its owner's RollbackTrans then only ends it), and the box is the write-error box: every helper
// reports its failures this way, so no transaction ever waits on the operator.
void ShowDbError(bool write, const QString& error, Connection* connection = nullptr);
// The words of a failed BeginTrans or Commit of the connection (gConnection by default): the caller's own
// ("无法开始事务"), followed by the engine's reason when it gave one (a server that stopped answering, a broken
// connection).
QString TransactionFailure(const QString& what, Connection* connection = nullptr);
// Commits gConnection's transaction (a save) and tells the operator what the database holds. Committed (also a
// commit whose answer was lost and that the server then reported stored): no box. Not committed: the transaction
// is ended and failed() shows the caller's own failure box. Unknown: the transaction is ended and the box says the
// save may be stored, followed by howToCheck (how the operator finds out before doing it again).
Connection::CommitOutcome CommitSave(const QString& howToCheck, const std::function<void()>& failed);
// Opens a query as a record set; nullptr after "读取数据库时出现系统错误，错误信息：" + the error, titled "系统错误".
RecordSetPtr OpenRecordset(const Sql& sql);

// kind 0: text comparison; 1 or 3: number; any other kind: the read-error box and false.
// True when no row of table has value in field.
bool IsUniqueValue(const QString& table, const QString& field, const QString& value, int kind, int unused = 0);
// Smallest value of the column as a whole number; 0 for an empty table or a failed query.
qint64 GetMinValue(const QString& table, const QString& field);
// The row of table with this ID: a set with one row, an empty set when there is none, nullptr after the
// read-error box when the query failed.
RecordSetPtr GetRowByID(qint64 id, const QString& table);
// The field of the row with this ID as text; "" when there is no row, the value is null or the query failed.
QString GetFieldByID(qint64 id, const QString& table, const QString& field);
// Sum of the column under the condition (an empty Sql, or one beginning with " WHERE "), rounded half
// to even; 0 when there are no rows or the query failed.
qint64 GetSumValue(const QString& table, const Sql& whereText, const QString& field);
// ID of the first customer with this account number; 0 when none, or (after the read-error box) when
// the account is not a number.
qint64 GetCustomerIDByAccount(const QString& account);

// Settings (table SysValue), read from the database at every call.
QString GetSysValue(const QString& name);
// A write of its own: false after its box when it is not stored (or may not be).
bool SetSysValue(const QString& name, const QString& value);
// Whether the lists read their rows by themselves (setting AutoDataRefresh is "1"): when a list window opens,
// and after an editor opened from a list has closed.
bool AutoDataRefresh();
