/*
 * Builds throw-away fixture databases for tests, each loaded from the delivered schema script.
 * SQLite fixtures are encrypted files in a per-process temporary folder; PostgreSQL fixtures are
 * fresh databases on the cluster named by the PG* environment variables. create makes and opens
 * one, use installs it as gConnection, and secondConnection opens another connection to whatever
 * gConnection points at. One atomic counter numbers both the SQLite files and the PostgreSQL
 * names. PostgreSQL names also carry the process id and a random part, so separate test processes
 * get different names as well.
 */
#include "TestDb.h"

#include "OdbcConnection.h"
#include "SqlCipherConnection.h"
#include "mDatabase.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

namespace TestDb {

namespace {

// Used by both create's file names and createPostgresDatabase's names. fetchAndAddOrdered hands
// each call its own number, even across threads.
QAtomicInt gCounter;

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// The folder that holds this process's fixture files; removed when the process ends.
QTemporaryDir& fixtureDir()
{
    // A function-local static, made on first use and removed with its contents when the process
    // exits normally. isValid is false when the folder could not be made.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/dorvex-test-XXXXXX"));
    return dir;
}

// Splits a plain SQL script (no function bodies) into its statements.
QStringList statementsOf(const QString& script)
{
    QStringList out;
    QString current;
    bool quoted = false;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // A whole-line comment is dropped only outside a quoted string, so a line that starts with
        // -- inside a literal is kept.
        if (!quoted && line.trimmed().startsWith(QStringLiteral("--"))) continue;
        for (QChar c : line) {
            // Each single quote flips the state. A doubled quote flips it twice, so 'it''s' ends
            // unquoted.
            if (c == QLatin1Char('\'')) quoted = !quoted;
            // A semicolon inside quotes stays as text. Outside quotes it ends the statement, and
            // an empty statement, such as the one ;; gives, is dropped.
            if (c == QLatin1Char(';') && !quoted) {
                if (!current.trimmed().isEmpty()) out << current.trimmed();
                current.clear();
            } else {
                current += c;
            }
        }
        // Puts back the newline the split removed, so a statement that spans lines keeps its line
        // breaks.
        current += QLatin1Char('\n');
    }
    // A last statement with no closing semicolon is still returned.
    if (!current.trimmed().isEmpty()) out << current.trimmed();
    return out;
}

// Runs statements on a throw-away ODBC connection to a database of the cluster.
bool runOnPostgres(const QString& database, const QStringList& statements, QString* error)
{
    DbError e;
    // Each call makes a new connection, closed when c leaves scope. The first failing statement
    // stops the run, and the statements after it are not sent.
    std::unique_ptr<ServerConnection> c = openServer(postgresConnectionString(database), &e);
    if (!c) {
        if (error) *error = QStringLiteral("cannot connect to %1: %2").arg(database, e.description);
        return false;
    }
    for (const QString& s : statements) {
        QString e;
        if (!c->execute(Sql(s), &e)) {
            if (error) *error = QStringLiteral("%1\n  in: %2").arg(e, s);
            return false;
        }
    }
    return true;
}

}  // namespace

QString sqlitePassword()
{
    return QStringLiteral("Dorvex-fixture-key");
}

bool createSqliteFile(const QString& path, const QString& password)
{
    // Any earlier file is removed first, so the script builds into an empty path.
    // createFromScript's error is only logged; the caller sees just false.
    QFile::remove(path);
    QString error;
    if (!SqlCipherConnection::createFromScript(path, password, QStringLiteral(DORVEX_SQL_DIR "/sqlite.sql"), &error)) {
        qWarning("TestDb: %s", qPrintable(error));
        return false;
    }
    return true;
}

bool postgresAvailable()
{
    // Only PGHOST and PGUSER are checked here, and an empty value counts as unset.
    if (env("PGHOST").isEmpty() || env("PGUSER").isEmpty()) return false;
    // The test command registers psqlODBC as "SQL Server" in a private odbcinst.ini.
    const QString sysIni = env("ODBCSYSINI");
    // With ODBCSYSINI set, the file is read from that folder, otherwise from /etc. A file that
    // cannot be opened means unavailable.
    QFile ini(sysIni.isEmpty() ? QStringLiteral("/etc/odbcinst.ini") : sysIni + QStringLiteral("/odbcinst.ini"));
    if (!ini.open(QIODevice::ReadOnly)) return false;
    return QString::fromUtf8(ini.readAll()).contains(QStringLiteral("[SQL Server]"));
}

QString postgresConnectionString(const QString& database)
{
    // The system's own form. No port: psqlODBC leaves it to libpq, which reads PGPORT.
    return QStringLiteral("driver={SQL Server};server=%1;uid=%2;pwd=%3;database=%4")
        .arg(env("PGHOST"), env("PGUSER"), env("PGPASSWORD"), database);
}

QString createPostgresDatabase()
{
    // When the counter stands at 2 in process 4242, the name is dorvex_t4242_2_ followed by the
    // first eight lowercase hex digits of a random UUID. It holds only lowercase letters, digits
    // and underscores, so it goes into CREATE DATABASE unquoted.
    const QString name = QStringLiteral("dorvex_t%1_%2_%3")
                             .arg(QCoreApplication::applicationPid())
                             .arg(gCounter.fetchAndAddOrdered(1))
                             .arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    QString error;
    // The new database does not exist yet, so the CREATE runs on PGDATABASE, or on postgres when
    // that is unset. template0 gives an empty UTF8 database whatever template1 holds.
    const QString admin = env("PGDATABASE").isEmpty() ? QStringLiteral("postgres") : env("PGDATABASE");
    if (!runOnPostgres(admin, {QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(name)},
                       &error)) {
        qWarning("TestDb: %s", qPrintable(error));
        return QString();
    }
    QFile script(QStringLiteral(DORVEX_SQL_DIR "/postgresql.sql"));
    if (!script.open(QIODevice::ReadOnly)) {
        qWarning("TestDb: cannot read %s", qPrintable(script.fileName()));
        return QString();
    }
    // When the schema fails, the database that was just created stays on the cluster and "" is
    // returned.
    if (!runOnPostgres(name, statementsOf(QString::fromUtf8(script.readAll())), &error)) {
        qWarning("TestDb: %s", qPrintable(error));
        return QString();
    }
    return name;
}

std::unique_ptr<ServerConnection> openServer(const QString& connectionString, DbError* error)
{
    // Only the exact value odbc switches to ODBC; any other value, or none, uses
    // ServerConnection::open.
    if (env("DORVEX_TEST_PG_VIA") == QLatin1String("odbc")) return OdbcConnection::open(connectionString, 10, error);
    return ServerConnection::open(connectionString, 10, error);
}

std::unique_ptr<Connection> create(Engine engine, QString* error)
{
    DbError e;
    if (engine == Engine::SQLite) {
        if (!fixtureDir().isValid()) {
            if (error) *error = QStringLiteral("no temporary folder");
            return nullptr;
        }
        // A counter value of 5 gives db5.sqlite inside the fixture folder.
        const QString path = fixtureDir().filePath(QStringLiteral("db%1.sqlite").arg(gCounter.fetchAndAddOrdered(1)));
        if (!createSqliteFile(path)) {
            if (error) *error = QStringLiteral("cannot create %1").arg(path);
            return nullptr;
        }
        // The file is reopened with the fixture password it was just created with.
        std::unique_ptr<Connection> c = SqlCipherConnection::open(path, sqlitePassword(), &e);
        if (!c && error) *error = e.description;
        return c;
    }
    const QString db = createPostgresDatabase();
    if (db.isEmpty()) {
        if (error) *error = QStringLiteral("cannot create a PostgreSQL database");
        return nullptr;
    }
    std::unique_ptr<Connection> c = openServer(postgresConnectionString(db), &e);
    if (!c && error) *error = e.description;
    return c;
}

bool use(Engine engine, QString* error)
{
    // The old connection is dropped before the new one is built, so on failure gConnection is left
    // empty rather than holding the previous database.
    gConnection.reset();
    std::unique_ptr<Connection> c = create(engine, error);
    if (!c) return false;
    gConnection = std::move(c);
    return true;
}

std::unique_ptr<Connection> secondConnection(Engine engine)
{
    DbError e;
    if (engine == Engine::SQLite) {
        RecordSetPtr rs = OpenRecordset("PRAGMA database_list");   // the file behind the connection
        if (!rs) return nullptr;
        // The file column of the main database gives the path, which is reopened with the fixture
        // password.
        return SqlCipherConnection::open(rs->text(QStringLiteral("file")), sqlitePassword(), &e);
    }
    // Asks the server which database gConnection is on, then builds the same connection string for
    // it.
    RecordSetPtr rs = OpenRecordset("SELECT current_database() AS Name");
    if (!rs) return nullptr;
    return openServer(postgresConnectionString(rs->text(QStringLiteral("Name"))), &e);
}

}  // namespace TestDb
