/*
 * Connects to a database server through Qt's QODBC driver. Each OdbcConnection owns a QSqlDatabase
 * registered under a unique name and looks it up by that name for every statement. Statements are
 * prepared, their values are converted by odbcValue and bound by position, and the statement runs
 * forward-only. open picks SQL Server unless the driver reports PostgreSQL. The transaction calls
 * go to the same named database and keep a flag of their own.
 */
#include "OdbcConnection.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Atomic, so connections opened on different threads still get distinct names.
QAtomicInt gNextConnection;

QString errorText(const QSqlError& e)
{
    // The database's own message is preferred; when it is blank, Qt's combined text is used
    // instead.
    const QString db = e.databaseText().trimmed();
    return db.isEmpty() ? e.text() : db;
}

// The value as the ODBC driver binds it.
QVariant odbcValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        // A typed null: the driver needs a type to bind; text converts to every column kind on the server.
        if (v.metaType().isValid() && v.metaType() != QMetaType::fromType<Currency>() &&
            v.typeId() != QMetaType::Bool)
            return v;
        // An untyped null, or a null Currency or Bool, is bound as a null string.
        return QVariant(QMetaType::fromType<QString>());
    }
    // Currency travels as a double and Bool as "1" or "0" text, matching the text-kept flags.
    if (v.metaType() == QMetaType::fromType<Currency>()) return v.value<Currency>().toDouble();
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v;
}

bool prepare(QSqlQuery& q, const Sql& sql, QString* error)
{
    // Forward-only avoids caching rows for scrolling back, and decimals come back as doubles.
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!q.prepare(sql.text())) {
        if (error) *error = errorText(q.lastError());
        return false;
    }
    // Values are bound in the order the statement lists them, after a successful prepare.
    for (const QVariant& v : sql.values()) q.addBindValue(odbcValue(v));
    if (!q.exec()) {
        if (error) *error = errorText(q.lastError());
        return false;
    }
    return true;
}

}  // namespace

OdbcConnection::~OdbcConnection()
{
    {
        // The inner block drops this handle before removeDatabase, which expects no copies of the
        // connection to be alive.
        QSqlDatabase db = QSqlDatabase::database(mName, false);
        if (db.isValid()) db.close();
    }
    QSqlDatabase::removeDatabase(mName);
}

std::unique_ptr<OdbcConnection> OdbcConnection::open(const QString& connectionString, int loginTimeoutSeconds,
                                                     DbError* error)
{
    // The counter is appended to a fixed prefix, so the first connection ends in 0, the next in 1,
    // and so on.
    const QString name = QStringLiteral("dorvex-odbc-%1").arg(gNextConnection.fetchAndAddOrdered(1));
    Dialect::Engine engine = Dialect::Engine::SQLServer;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(connectionString);
        // A zero or negative limit leaves the driver's defaults. Otherwise the same number of
        // seconds bounds both the login and connection waits.
        if (loginTimeoutSeconds > 0)
            db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                                     .arg(loginTimeoutSeconds));
        db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        ok = db.open();
        if (!ok) {
            if (error) {
                const QSqlError e = db.lastError();
                bool isNumber = false;
                // A native code that is not a number is reported as -1.
                const long code = e.nativeErrorCode().toLong(&isNumber);
                error->number = isNumber ? code : -1;
                error->description = errorText(e);
                if (error->description.isEmpty()) error->description = QStringLiteral("ODBC connection failed");
            }
        } else if (db.driver()->dbmsType() == QSqlDriver::PostgreSQL) {
            engine = Dialect::Engine::PostgreSQL;
        }
    }
    if (!ok) {
        // The failed registration is removed so that its name does not linger.
        QSqlDatabase::removeDatabase(name);
        return nullptr;
    }
    std::unique_ptr<OdbcConnection> c(new OdbcConnection(engine));
    c->mName = name;
    return c;
}

bool OdbcConnection::isOpen() const
{
    return QSqlDatabase::database(mName, false).isOpen();
}

bool OdbcConnection::execute(const Sql& sql, QString* error, qint64* rowsAffected)
{
    if (rowsAffected) *rowsAffected = 0;
    // Passing false looks the connection up without reopening it.
    QSqlQuery q(QSqlDatabase::database(mName, false));
    if (!prepare(q, sql, error)) return false;
    if (rowsAffected) *rowsAffected = q.numRowsAffected();
    return true;
}

std::shared_ptr<RecordTable> OdbcConnection::query(const Sql& sql, QString* error)
{
    QSqlQuery q(QSqlDatabase::database(mName, false));
    if (!prepare(q, sql, error)) return nullptr;
    auto table = std::make_shared<RecordTable>();
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    // All column names come first; each fetched row then pushes one value into every column, so
    // the columns stay the same length.
    for (int i = 0; i < n; ++i) table->addColumn(rec.fieldName(i));
    while (q.next()) {
        for (int i = 0; i < n; ++i) table->columns[size_t(i)].push(q.value(i));
    }
    // A fetch error also ends the loop, so it is checked once the loop is over.
    if (q.lastError().isValid()) {
        if (error) *error = errorText(q.lastError());
        return nullptr;
    }
    table->squeeze();
    return table;
}

qint64 OdbcConnection::insert(const Sql& sql, QString* error)
{
    // An empty result from insertReturningId means the text was not an insert it could rewrite.
    const QString text = mDialect.insertReturningId(sql.text());
    if (text.isEmpty()) {
        if (error) *error = QStringLiteral("not an insert statement: %1").arg(sql.text());
        return -1;
    }
    QSqlQuery q(QSqlDatabase::database(mName, false));
    if (!prepare(q, Sql(text, sql.values()), error)) return -1;
    // The rewritten statement returns the new key in the first column of its first row.
    if (!q.next()) {
        if (error) *error = q.lastError().isValid() ? errorText(q.lastError()) : QStringLiteral("the insert added no row");
        return -1;
    }
    bool ok = false;
    const qint64 id = q.value(0).toLongLong(&ok);
    if (!ok) {
        if (error) *error = QStringLiteral("the insert gave no key");
        return -1;
    }
    return id;
}

bool OdbcConnection::BeginTrans()
{
    // The flag is set only when the driver accepts. It is cleared only by a successful commit or
    // rollback, so a failed commit leaves it set.
    if (!QSqlDatabase::database(mName, false).transaction()) return false;
    mInTransaction = true;
    return true;
}

bool OdbcConnection::CommitTrans()
{
    const bool ok = QSqlDatabase::database(mName, false).commit();
    if (ok) mInTransaction = false;
    return ok;
}

bool OdbcConnection::RollbackTrans()
{
    const bool ok = QSqlDatabase::database(mName, false).rollback();
    if (ok) mInTransaction = false;
    return ok;
}

bool OdbcConnection::inTransaction() const
{
    return mInTransaction;
}
