// The network edition's reading of results: values across ODBC's blocks of rows, empty results, nulls of every
// kind, texts longer than their bound buffers, and the kinds of bound values. PostgreSQL cluster of the test
// command, reached through libpq as the program does, and once more through ODBC (DORVEX_TEST_PG_VIA=odbc).
#include "Connection.h"
#include "RecordStorage.h"
#include "OdbcConnection.h"
#include "PqConnection.h"
#include "TestDb.h"
#include "platform/MsgBox.h"

#include <QtTest>

namespace {

// A query through gConnection that must succeed.
std::shared_ptr<RecordTable> rows(const Sql& sql)
{
    QString error;
    std::shared_ptr<RecordTable> t = gConnection->query(sql, &error);
    if (!t) qWarning("query failed: %s", qPrintable(error));
    return t;
}

QVariant cell(const std::shared_ptr<RecordTable>& t, const char* field, int row = 0)
{
    const int c = t->fieldIndex(QString::fromLatin1(field));
    return c < 0 ? QVariant(QStringLiteral("<no field>")) : t->columns[size_t(c)].at(row);
}

QString detailOf(int i)
{
    return i % 5 == 0 ? QString() : QStringLiteral("第%1单 送货上门'\"").arg(i).repeated(i % 4 + 1);
}

}  // namespace

class tst_net_fetch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { MsgBox::startRecording(); }
    void init() { DORVEX_USE_DB(TestDb::Engine::PostgreSQL); }
    void cleanupTestCase() { gConnection.reset(); MsgBox::stopRecording(); }

    // 2,500 rows: more than two blocks; every value stays on its row.
    void blockBoundaries()
    {
        QVERIFY(gConnection->BeginTrans());
        const int n = 2500;
        for (int i = 0; i < n; ++i) {
            QString error;
            const qint64 id = gConnection->insert(
                Sql("INSERT INTO Sale(CustomerID,TotalMoney,Detail,CreateDate,FinishFlag) VALUES(?,?,?,?,?)",
                    {i, Currency::fromRaw(qint64(i) * 12345 - 99999).toVariant(),
                     detailOf(i).isNull() ? QVariant() : QVariant(detailOf(i)), QDate(2026, 1, 1).addDays(i % 400),
                     i % 2 == 1}),
                &error);
            QVERIFY2(id > 0, qPrintable(error));
        }
        QVERIFY(gConnection->Commit() == Connection::CommitOutcome::Committed);
        const auto t = rows("SELECT * FROM Sale ORDER BY ID");
        QVERIFY(t);
        QCOMPARE(t->rowCount(), n);
        QCOMPARE(t->columnCount(), 15);
        for (int i = 0; i < n; ++i) {
            QCOMPARE(cell(t, "CustomerID", i).toLongLong(), qint64(i));
            QCOMPARE(Currency::fromVariant(cell(t, "TotalMoney", i)), Currency::fromRaw(qint64(i) * 12345 - 99999));
            QCOMPARE(cell(t, "Detail", i).toString(), detailOf(i));
            QCOMPARE(cell(t, "Detail", i).isNull(), i % 5 == 0);
            QCOMPARE(cell(t, "CreateDate", i), QVariant(QDate(2026, 1, 1).addDays(i % 400)));
            QCOMPARE(cell(t, "FinishFlag", i).toString(), i % 2 ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }

    // An empty result keeps its columns; nulls of every kind stay null, an empty text is not null.
    void emptyResultAndNulls()
    {
        const auto empty = rows(Sql("SELECT ID, Detail, CreateDate FROM Sale WHERE ID=?", {-1}));
        QVERIFY(empty);
        QCOMPARE(empty->rowCount(), 0);
        QCOMPARE(empty->fieldNames(), QStringList({"id", "detail", "createdate"}));

        // Without a TEXT column the rows come in blocks; with one, row by row (and among rows with values).
        const QString nulls = QStringLiteral(
            "SELECT CAST(NULL AS INTEGER) AS I, CAST(NULL AS BIGINT) AS B, CAST(NULL AS NUMERIC(19,4)) AS M, "
            "CAST(NULL AS DOUBLE PRECISION) AS F, CAST(NULL AS DATE) AS D, CAST(NULL AS TIMESTAMP) AS T, "
            "CAST(NULL AS VARCHAR(20)) AS V, CAST(NULL AS CHAR(1)) AS C, ");
        for (const QString& q :
             {nulls + QStringLiteral("CAST('' AS VARCHAR(20)) AS E"),
              nulls + QStringLiteral("CAST(NULL AS TEXT) AS X, CAST('' AS VARCHAR(20)) AS E UNION ALL SELECT 1, 2, 3.5, "
                                     "4.5, DATE '2026-01-02', TIMESTAMP '2026-01-02 03:04:05', 'v', 'c', 'x', 'e'")}) {
            const auto t = rows(q);
            QVERIFY(t);
            QVERIFY(t->rowCount() >= 1);
            for (int c = 0; c < t->columnCount() - 1; ++c) QVERIFY2(t->columns[size_t(c)].isNull(0), qPrintable(t->columns[size_t(c)].name()));
            QVERIFY(!t->columns.back().isNull(0));
            QCOMPARE(t->columns.back().at(0).toString(), QString());
            if (t->rowCount() == 2) {
                QCOMPARE(cell(t, "M", 1).toDouble(), 3.5);
                QCOMPARE(cell(t, "T", 1).toDateTime(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
                QCOMPARE(cell(t, "X", 1).toString(), QStringLiteral("x"));
            }
        }
    }

    // Texts longer than a bound buffer or a piece of SQLGetData, and characters outside the basic plane.
    void longTexts()
    {
        const QString clef = QString::fromUcs4(U"\U0001D11E");   // two UTF-16 units, one character
        const QString full = (QStringLiteral("长") + clef).repeated(127) + QStringLiteral("末");   // 255 characters
        const QString huge = QStringLiteral("很长的备注").repeated(3000) + clef;                  // 15,001 characters
        QString error;
        const qint64 a = gConnection->insert(Sql("INSERT INTO Sale(Detail,CreateDate) VALUES(?,?)", {full, QDate(2026, 1, 1)}), &error);
        QVERIFY2(a > 0, qPrintable(error));
        const qint64 b = gConnection->insert(Sql("INSERT INTO Sale(Detail,CreateDate) VALUES(?,?)", {QStringLiteral("短"), QDate(2026, 1, 2)}), &error);
        QVERIFY(b > 0);

        // A full VARCHAR(255) in the block's buffer.
        auto t = rows("SELECT ID, Detail FROM Sale ORDER BY ID");
        QVERIFY(t);
        QCOMPARE(cell(t, "Detail", 0).toString(), full);

        // TEXT (size unknown): read piecewise, the columns around it stay on their rows.
        t = rows(Sql("SELECT ID, Detail || CAST(? AS TEXT) AS Big, CustomerID, CreateDate FROM Sale ORDER BY ID", {huge}));
        QVERIFY(t);
        QCOMPARE(t->rowCount(), 2);
        QCOMPARE(cell(t, "Big", 0).toString(), full + huge);
        QCOMPARE(cell(t, "Big", 1).toString(), QStringLiteral("短") + huge);
        QCOMPARE(cell(t, "ID", 1).toLongLong(), b);
        QCOMPARE(cell(t, "CreateDate", 1), QVariant(QDate(2026, 1, 2)));

        // A VARCHAR without a length: the driver's declared size is too small for the second row's text.
        t = rows(Sql("SELECT ID, CAST(CASE WHEN ID=? THEN ? ELSE Detail END AS VARCHAR) AS V, CreateDate "
                     "FROM Sale ORDER BY ID",
                     {b, huge}));
        QVERIFY(t);
        QCOMPARE(cell(t, "V", 0).toString(), full);
        QCOMPARE(cell(t, "V", 1).toString(), huge);
        QCOMPARE(cell(t, "CreateDate", 1), QVariant(QDate(2026, 1, 2)));

        // The same text as a bound value of an action statement.
        qint64 changed = 0;
        QVERIFY(gConnection->execute(Sql("UPDATE Sale SET Detail=? WHERE ID=?", {huge.left(255), a}), &error, &changed));
        QCOMPARE(changed, qint64(1));
        t = rows(Sql("SELECT Detail FROM Sale WHERE ID=?", {a}));
        QVERIFY(t);
        QCOMPARE(cell(t, "Detail").toString(), huge.left(255));
    }

    // Every kind of bound value arrives as it was: amounts exactly, moments to the millisecond, typed nulls.
    void boundValues()
    {
        const Currency big = Currency::fromRaw(Q_INT64_C(999999999999999999));   // 99,999,999,999,999.9999
        const QDateTime at(QDate(2026, 12, 31), QTime(23, 59, 58, 123));
        QString error;
        const qint64 id = gConnection->insert(
            Sql("INSERT INTO Sale(CustomerID,TotalMoney,InMoney,Detail,CreateDate,FinishFlag) VALUES(?,?,?,?,?,?)",
                {Q_INT64_C(2147483647), big.toVariant(), (-Currency::fromRaw(1)).toVariant(),
                 QStringLiteral("張三 O'Brien"), QDate(1999, 12, 31), true}),
            &error);
        QVERIFY2(id > 0, qPrintable(error));
        auto t = rows(Sql("SELECT CAST(TotalMoney AS VARCHAR(40)) AS M, CAST(InMoney AS VARCHAR(40)) AS I, "
                          "CustomerID, Detail, CreateDate, FinishFlag FROM Sale WHERE ID=?",
                          {id}));
        QVERIFY(t && t->rowCount() == 1);
        QCOMPARE(cell(t, "M").toString(), QStringLiteral("99999999999999.9999"));
        QCOMPARE(cell(t, "I").toString(), QStringLiteral("-0.0001"));
        QCOMPARE(cell(t, "CustomerID").toLongLong(), qint64(2147483647));
        QCOMPARE(cell(t, "Detail").toString(), QStringLiteral("張三 O'Brien"));
        QCOMPARE(cell(t, "CreateDate"), QVariant(QDate(1999, 12, 31)));
        QCOMPARE(cell(t, "FinishFlag").toString(), QStringLiteral("1"));

        QVERIFY(gConnection->execute(Sql("INSERT INTO Call(PhoneNumber,CreateDate) VALUES(?,?)",
                                         {QVariant(QMetaType::fromType<QString>()), at}),
                                     &error));
        t = rows(Sql("SELECT PhoneNumber, CreateDate, ? AS Moment, ? AS Whole, ? AS Half, ? AS NoDate, ? AS Nothing "
                     "FROM Call",
                     {at, Q_INT64_C(-9007199254740993), 0.5, QVariant(QMetaType::fromType<QDate>()), QVariant()}));
        QVERIFY2(t, qPrintable(error));
        QCOMPARE(t->rowCount(), 1);
        QVERIFY(cell(t, "PhoneNumber").isNull());
        QCOMPARE(cell(t, "CreateDate").toDateTime(), QDateTime(at.date(), QTime(23, 59, 58)));   // TIMESTAMP(0)
        QCOMPARE(cell(t, "Moment").toDateTime(), at);
        QCOMPARE(cell(t, "Whole").toLongLong(), Q_INT64_C(-9007199254740993));
        QCOMPARE(cell(t, "Half").toDouble(), 0.5);
        QVERIFY(cell(t, "NoDate").isNull());
        QVERIFY(cell(t, "Nothing").isNull());
    }

    // The connection string names the driver: psqlODBC's gives the libpq engine with the same server, login
    // and database, any other (or a DSN) goes through ODBC.
    void engineFollowsTheDriver()
    {
        const QString db = TestDb::postgresConnectionString(QStringLiteral("postgres"));
        DbError e;
        const auto native = ServerConnection::open(db, 10, &e);
        QVERIFY2(native, qPrintable(e.description));
        QVERIFY(dynamic_cast<PqConnection*>(native.get()));
        QCOMPARE(native->dialect().engine(), Dialect::Engine::PostgreSQL);
        const auto viaOdbc = OdbcConnection::open(db, 10, &e);
        QVERIFY2(viaOdbc, qPrintable(e.description));
        QCOMPARE(viaOdbc->dialect().engine(), Dialect::Engine::PostgreSQL);
        // An unknown DSN is ODBC's to refuse.
        QVERIFY(!ServerConnection::open(QStringLiteral("DSN=dorvex_no_such_dsn"), 2, &e));
        QVERIFY(!e.description.isEmpty());
        // A wrong password is the server's to refuse, and is not echoed.
        QString wrong = db;
        wrong.replace(QRegularExpression(QStringLiteral("pwd=[^;]*")), QStringLiteral("pwd=not-the-password"));
        wrong.replace(QRegularExpression(QStringLiteral("uid=[^;]*")), QStringLiteral("uid=dorvex_no_such_role"));
        QVERIFY(!ServerConnection::open(wrong, 10, &e));
        QVERIFY(!e.description.contains(QStringLiteral("not-the-password")));
    }

    void connectionStringValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pairs");
        QTest::newRow("plain") << QStringLiteral("driver={SQL Server};server=db1;uid=sa;pwd=x;database=Dorvex")
                               << QStringList{"driver", "SQL Server", "server", "db1", "uid", "sa", "pwd", "x",
                                              "database", "Dorvex"};
        QTest::newRow("braced") << QStringLiteral("PWD={a;b}}c=d};Server= host ;")
                                << QStringList{"pwd", "a;b}c=d", "server", "host"};
        QTest::newRow("empty") << QString() << QStringList();
    }

    void connectionStringValues()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pairs);
        QStringList got;
        for (const auto& [k, v] : ConnectionStringValues(text)) got << k << v;
        QCOMPARE(got, pairs);
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("count");
        QTest::newRow("values") << "SELECT ? WHERE A=? AND B<>?" << "SELECT $1 WHERE A=$2 AND B<>$3" << 3;
        QTest::newRow("quoted") << "SELECT '?', 'it''s?', \"a?\", ? -- why?\n/* ? */ , ?"
                                << "SELECT '?', 'it''s?', \"a?\", $1 -- why?\n/* ? */ , $2" << 2;
        QTest::newRow("unterminated") << "SELECT ? , 'open ?" << "SELECT $1 , 'open ?" << 1;
        QTest::newRow("none") << "SELECT 1" << "SELECT 1" << 0;
    }

    void placeholders()
    {
        QFETCH(QString, text);
        QFETCH(QString, server);
        QFETCH(int, count);
        int n = -1;
        QCOMPARE(QString::fromUtf8(NumberedPlaceholders(text, &n)), server);
        QCOMPARE(n, count);
    }

    // On the server: a "?" inside quotes is text, a wrong number of values is an error that leaves the
    // connection usable, and amounts read back exactly as the server writes them.
    void serverTexts()
    {
        QString error;
        auto t = rows(Sql("SELECT '?' AS Q, ? AS V, 'it''s' AS S", {QStringLiteral("值")}));
        QVERIFY(t);
        QCOMPARE(cell(t, "Q").toString(), QStringLiteral("?"));
        QCOMPARE(cell(t, "V").toString(), QStringLiteral("值"));
        QCOMPARE(cell(t, "S").toString(), QStringLiteral("it's"));
        QVERIFY(!gConnection->query(Sql("SELECT ? AS A, ? AS B", {1}), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(rows("SELECT 1 AS One"));

        const QStringList amounts = {"0", "-0.0001", "12.5000", "99999999999999.9999", "-12345678901.2345",
                                     "0.1", "1234567890123456789.1234"};
        QStringList values;
        for (const QString& a : amounts) values << QStringLiteral("(CAST('%1' AS NUMERIC(30,4)))").arg(a);
        t = rows(Sql(QStringLiteral("SELECT * FROM (VALUES %1) AS v(A)").arg(values.join(QLatin1Char(',')))));
        QVERIFY(t && t->rowCount() == amounts.size());
        for (int i = 0; i < amounts.size(); ++i)
            QCOMPARE(t->columns[0].at(i).toDouble(), amounts[i].toDouble());
    }

    // The driver's message for a failure while reading; the connection stays usable, also in a transaction.
    void errorsKeepTheConnection()
    {
        QString error;
        QVERIFY(!gConnection->query(Sql("SELECT 1/(ID-ID) AS X FROM Station"), &error));
        QVERIFY2(error.contains(QStringLiteral("division by zero")), qPrintable(error));
        QVERIFY(gConnection->BeginTrans());
        QVERIFY(gConnection->execute(Sql("UPDATE Station SET Name=?", {QStringLiteral("改")}), &error));
        error.clear();
        QVERIFY(!gConnection->execute(Sql("UPDATE NoSuchTable SET A=?", {1}), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(gConnection->RollbackTrans());
        const auto t = rows("SELECT Name FROM Station WHERE ID=1");
        QVERIFY(t);
        QCOMPARE(cell(t, "Name").toString(), QStringLiteral("总站"));
    }
};

QTEST_MAIN(tst_net_fetch)
#include "tst_net_fetch.moc"
