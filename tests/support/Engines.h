#pragma once
// Test cases run on both engines; where the test's database lives, for other processes to open it.
#include "SqlCipherConnection.h"
#include "TestDb.h"
#include "mDatabase.h"
#include <QTest>

Q_DECLARE_METATYPE(TestDb::Engine)

// The data column "engine" with one row per engine.
inline void addEngines()
{
    QTest::addColumn<TestDb::Engine>("engine");
    QTest::newRow("sqlite") << TestDb::Engine::SQLite;
    QTest::newRow("postgresql") << TestDb::Engine::PostgreSQL;
}

// Where the database installed as gConnection lives: its file (SQLite) or its connection string; "" when
// that cannot be read.
inline QString currentDatabase(TestDb::Engine engine)
{
    if (engine == TestDb::Engine::SQLite) {
        RecordSetPtr rs = OpenRecordset("PRAGMA database_list");
        return rs ? rs->text(QStringLiteral("file")) : QString();
    }
    RecordSetPtr rs = OpenRecordset("SELECT current_database() AS Name");
    return rs ? TestDb::postgresConnectionString(rs->text(QStringLiteral("Name"))) : QString();
}

// Opens a database named as currentDatabase gives it; nullptr on failure (the reason in *error).
inline std::unique_ptr<Connection> openDatabase(TestDb::Engine engine, const QString& where, DbError* error)
{
    if (engine == TestDb::Engine::SQLite) return SqlCipherConnection::open(where, TestDb::sqlitePassword(), error);
    return TestDb::openServer(where, error);
}
