// The standard edition's database file: written with 4 KB pages, and a file with the engine's default 1 KB
// pages (such as one made by hand with the sqlcipher tool) still opens; a wrong password never does.
#define SQLITE_HAS_CODEC 1
#include "RecordStorage.h"
#include "SqlCipherConnection.h"
#include "TestDb.h"
#include <sqlcipher/sqlite3.h>

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Writes an encrypted file keyed "secret" with the given cipher page size, holding table T with
// one row of 42. Because && stops at the first failing step, the result is true only if every step
// succeeded. The handle is closed either way.
bool makeFile(const QString& path, const char* pageSize)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr) == SQLITE_OK &&
              sqlite3_key(db, "secret", 6) == SQLITE_OK &&
              sqlite3_exec(db, QByteArray("PRAGMA cipher_page_size=").append(pageSize).constData(), nullptr, nullptr,
                           nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "CREATE TABLE T(A INTEGER); INSERT INTO T VALUES (42);", nullptr, nullptr, nullptr) ==
                  SQLITE_OK;
    sqlite3_close_v2(db);
    return ok;
}

}  // namespace

class tst_sqlcipher_file : public QObject {
    Q_OBJECT
private slots:
    void pageSizes_data()
    {
        QTest::addColumn<QByteArray>("pageSize");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("opens");
        QTest::newRow("4 KB pages") << QByteArray("4096") << "secret" << true;
        QTest::newRow("1 KB pages") << QByteArray("1024") << "secret" << true;
        // The wrong passwords differ from "secret" only by case or a trailing space.
        QTest::newRow("4 KB pages, wrong password") << QByteArray("4096") << "Secret" << false;
        QTest::newRow("1 KB pages, wrong password") << QByteArray("1024") << "secret " << false;
    }
    void pageSizes()
    {
        QFETCH(QByteArray, pageSize);
        QFETCH(QString, password);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Dorvex.mdb"));
        QVERIFY(makeFile(path, pageSize.constData()));
        DbError error;
        std::unique_ptr<SqlCipherConnection> c = SqlCipherConnection::open(path, password, &error);
        QCOMPARE(bool(c), opens);
        if (!opens) {
            // A wrong key makes the file unreadable, so opening fails with SQLITE_NOTADB.
            QCOMPARE(error.number, long(SQLITE_NOTADB));
            return;
        }
        QString text;
        auto rows = c->query(Sql("select A from T"), &text);
        QVERIFY2(rows, qPrintable(text));
        QCOMPARE(rows->rowCount(), 1);
        // The first column of the single row must hold the 42 that makeFile inserted.
        QCOMPARE(rows->columns[0].at(0).toInt(), 42);
    }

    // Files this program writes use 4 KB pages.
    void writtenWithLargePages()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Dorvex.mdb"));
        QVERIFY(TestDb::createSqliteFile(path, QStringLiteral("secret")));
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_key(db, "secret", 6);
        // Forcing 1 KB pages on a file written with 4 KB pages makes the first read fail with
        // SQLITE_NOTADB. That failure shows the file does not use the default 1 KB pages.
        sqlite3_exec(db, "PRAGMA cipher_page_size=1024", nullptr, nullptr, nullptr);
        QCOMPARE(sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_NOTADB);
        sqlite3_close_v2(db);
    }
};

QTEST_MAIN(tst_sqlcipher_file)
#include "tst_sqlcipher_file.moc"
