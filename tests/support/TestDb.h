#pragma once
// Fixture databases for tests, built from the delivered schema in sql/.
#include "Connection.h"
#include "ServerConnection.h"
#include <QString>
#include <memory>

namespace TestDb {

enum class Engine { SQLite, PostgreSQL };

// The password of the fixture SQLite files.
QString sqlitePassword();

// A fresh encrypted SQLite file from sql/sqlite.sql at path (overwritten). Returns false on failure.
bool createSqliteFile(const QString& path, const QString& password = sqlitePassword());

// True when the PostgreSQL cluster of the test command is reachable (PGHOST/PGPORT/PGUSER set and the
// "SQL Server" ODBC driver registered). When it is not, PG tests skip, or fail when DORVEX_REQUIRE_PG=1.
bool postgresAvailable();
// Creates a fresh PostgreSQL database from sql/postgresql.sql and returns its name ("" on failure).
QString createPostgresDatabase();
// ODBC connection string ("driver={SQL Server};server=...;uid=...;pwd=...;database=<name>") for it.
QString postgresConnectionString(const QString& database);

// Opens a network-edition connection string as the program does (libpq for PostgreSQL's driver), or through
// ODBC whatever the driver when DORVEX_TEST_PG_VIA=odbc (the test command runs some tests both ways).
std::unique_ptr<ServerConnection> openServer(const QString& connectionString, DbError* error);

// A fresh database of the engine, opened; nullptr on failure (the reason in *error).
std::unique_ptr<Connection> create(Engine engine, QString* error = nullptr);
// The same, installed as gConnection. Returns false on failure.
bool use(Engine engine, QString* error = nullptr);

// Another connection to the database behind gConnection (as a second workstation has); nullptr on failure.
std::unique_ptr<Connection> secondConnection(Engine engine);

}  // namespace TestDb

// In a test function: installs a fresh database of the engine as gConnection, skipping (or failing, when
// DORVEX_REQUIRE_PG=1) a PostgreSQL case without a cluster.
#define DORVEX_USE_DB(engine)                                                                          \
    do {                                                                                               \
        if ((engine) == TestDb::Engine::PostgreSQL && !TestDb::postgresAvailable()) {                 \
            if (qEnvironmentVariableIntValue("DORVEX_REQUIRE_PG")) QFAIL("PostgreSQL cluster missing"); \
            QSKIP("no PostgreSQL cluster");                                                            \
        }                                                                                              \
        QString _dbErr;                                                                                \
        QVERIFY2(TestDb::use((engine), &_dbErr), qPrintable(_dbErr));                                 \
    } while (0)
