// The database layer on both engines: the helpers and their boxes, record sets, keys and transactions.
#include "Connection.h"
#include "RecordSetModel.h"
#include "RecordStorage.h"
#include "SqlCipherConnection.h"
#include "SqlLike.h"
#include "TestDb.h"
#include "mDatabase.h"
#include "platform/DataGrid.h"
#include "platform/MsgBox.h"

#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <random>
#include <QtTest>

using Engine = TestDb::Engine;
Q_DECLARE_METATYPE(TestDb::Engine)

namespace {

const QString kWriteError = QStringLiteral("更新数据库时出现系统错误，错误信息：");
const QString kReadError = QStringLiteral("读取数据库时出现系统错误，错误信息：");

void addEngines()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("sqlite") << Engine::SQLite;
    QTest::newRow("postgresql") << Engine::PostgreSQL;
}

// One Sale row; returns its key.
qint64 addSale(const QString& detail, const Currency& money = Currency(), const QDate& day = QDate(2026, 12, 5),
               const QString& finish = QStringLiteral("0"))
{
    return ExecuteInsert(Sql("INSERT INTO Sale(CustomerID,TotalMoney,InMoney,Detail,CreateDate,FinishFlag) "
                             "VALUES(?,?,?,?,?,?)",
                             {1, money.toVariant(), Currency().toVariant(), detail, day, finish}));
}

qint64 addCustomer(const QString& address, qint64 account, const QString& name = QString())
{
    return ExecuteInsert(Sql("INSERT INTO Customer(Name,Account,Address,Phone,CreateDate) VALUES(?,?,?,?,?)",
                             {name, account, address, QStringLiteral("5551234"), QDate(2026, 1, 2)}));
}

int boxes() { return int(MsgBox::recorded().size()); }

// The one box recorded since the last clear starts with prefix, with the critical icon and "系统错误".
bool oneErrorBox(const QString& prefix)
{
    const auto& r = MsgBox::recorded();
    if (r.size() != 1) {
        qWarning("expected one box, got %d", int(r.size()));
        for (const auto& b : r) qWarning("  %s", qPrintable(b.text));
        return false;
    }
    return r[0].text.startsWith(prefix) && r[0].text.size() > prefix.size() && r[0].icon == MsgBox::Critical &&
           r[0].title == QStringLiteral("系统错误");
}

qint64 countOf(const QString& table)
{
    RecordSetPtr rs = OpenRecordset(Sql(QStringLiteral("SELECT COUNT(*) AS N FROM ") + table));
    return rs ? rs->toInt(QStringLiteral("N")) : -1;
}

}  // namespace

class tst_database : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { MsgBox::startRecording(); }
    void init() { MsgBox::clearRecorded(); }
    void cleanupTestCase() { gConnection.reset(); MsgBox::stopRecording(); }

    void valuesRoundTrip_data() { addEngines(); }
    void valuesRoundTrip();
    void failuresShowTheBoxes_data() { addEngines(); }
    void failuresShowTheBoxes();
    void transactions_data() { addEngines(); }
    void transactions();
    void failureInTransactionRollsBackBeforeTheBox_data() { addEngines(); }
    void failureInTransactionRollsBackBeforeTheBox();
    void schemasAgree();
    void ownKeysUnderTwoConnections_data() { addEngines(); }
    void ownKeysUnderTwoConnections();
    void lookups_data() { addEngines(); }
    void lookups();
    void customerByAccount_data() { addEngines(); }
    void customerByAccount();
    void settings_data() { addEngines(); }
    void settings();
    void recordSetCursor_data() { addEngines(); }
    void recordSetCursor();
    void recordSetUpdate_data() { addEngines(); }
    void recordSetUpdate();
    void dialect_data() { addEngines(); }
    void dialect();

    void noConnection();
    void sqliteOpen();
    void baseTable_data();
    void baseTable();
    void columnStorage();
    void doubleTexts();
    void isoMoments_data();
    void isoMoments();
    void utf8Texts_data();
    void utf8Texts();
    void largeResultsFreedAndFilled();
    void modelAndMemory();
    void widthsAsEveryTextMeasured_data();
    void widthsAsEveryTextMeasured();
};

void tst_database::valuesRoundTrip()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    const QString quoted = QStringLiteral("O'Brien \"老王\" 北京市朝阳区'一号'");
    const qint64 id = addCustomer(quoted, 7, QStringLiteral("张三"));
    QVERIFY(id > 0);
    QCOMPARE(GetFieldByID(id, "Customer", "Address"), quoted);
    QVERIFY(!IsUniqueValue("Customer", "Address", quoted, 0));

    // Amounts keep their four decimals; a settled balance compares equal to zero in SQL.
    const QList<Currency> amounts = {Currency::fromRaw(123456), Currency(), -Currency::fromRaw(55000),
                                     Currency::fromRaw(Q_INT64_C(999999999999)), Currency::fromRaw(1)};
    for (const Currency& a : amounts) {
        const qint64 sale = ExecuteInsert(Sql("INSERT INTO Sale(TotalMoney,InMoney,CreateDate) VALUES(?,?,?)",
                                              {a.toVariant(), a.toVariant(), QDate(2026, 2, 28)}));
        QVERIFY(sale > 0);
        RecordSetPtr rs = OpenRecordset(Sql("SELECT * FROM Sale WHERE ID=?", {sale}));
        QVERIFY(rs && rs->RecordCount() == 1);
        QCOMPARE(rs->amount("TotalMoney"), a);
        QCOMPARE(rs->value("CreateDate"), QVariant(QDate(2026, 2, 28)));
    }
    RecordSetPtr owed = OpenRecordset(Sql("SELECT COUNT(*) AS N FROM Sale WHERE TotalMoney-InMoney=?", {0}));
    QVERIFY(owed);
    QCOMPARE(owed->toInt("N"), qint64(amounts.size()));

    // A moment keeps its time; a null stays null.
    const QDateTime at(QDate(2026, 12, 31), QTime(23, 59, 58));
    const qint64 call = ExecuteInsert(Sql("INSERT INTO Call(PhoneNumber,CreateDate) VALUES(?,?)", {QVariant(), at}));
    RecordSetPtr rs = OpenRecordset(Sql("SELECT * FROM Call WHERE ID=?", {call}));
    QVERIFY(rs);
    QCOMPARE(rs->value("createdate").toDateTime(), at);
    QVERIFY(rs->isNull("PhoneNumber"));
    // A null bound to a date column.
    const qint64 cust = ExecuteInsert(Sql("INSERT INTO Customer(Address,CreateDate) VALUES(?,?)",
                                          {QStringLiteral("无日期"), QVariant()}));
    QVERIFY(cust > 0);
    QCOMPARE(GetFieldByID(cust, "Customer", "CreateDate"), QString());
    QCOMPARE(boxes(), 0);
}

void tst_database::failuresShowTheBoxes()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    QVERIFY(!ExecuteSQL("UPDATE NoSuchTable SET A=1"));
    QVERIFY(oneErrorBox(kWriteError));
    MsgBox::clearRecorded();
    QCOMPARE(ExecuteInsert(Sql("INSERT INTO NoSuchTable(A) VALUES(?)", {1})), qint64(-1));
    QVERIFY(oneErrorBox(kWriteError));
    MsgBox::clearRecorded();
    QVERIFY(!OpenRecordset("SELECT NoSuchColumn FROM Sale"));
    QVERIFY(oneErrorBox(kReadError));
    MsgBox::clearRecorded();
    // A statement that matches no row succeeds and says so.
    qint64 changed = -1;
    QVERIFY(ExecuteSQL(Sql("DELETE FROM Sale WHERE ID=?", {-5}), &changed));
    QCOMPARE(changed, qint64(0));
    QCOMPARE(boxes(), 0);
}

void tst_database::transactions()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    QVERIFY(gConnection->BeginTrans());
    QVERIFY(gConnection->inTransaction());
    QVERIFY(addSale("rolled back") > 0);
    QVERIFY(ExecuteSQL(Sql("UPDATE Station SET Name=?", {QStringLiteral("改名")})));
    QCOMPARE(countOf("Sale"), qint64(1));   // the helpers run inside the caller's transaction
    QVERIFY(gConnection->RollbackTrans());
    QVERIFY(!gConnection->inTransaction());
    QCOMPARE(countOf("Sale"), qint64(0));
    QCOMPARE(GetFieldByID(1, "Station", "Name"), QStringLiteral("总站"));

    QVERIFY(gConnection->BeginTrans());
    QVERIFY(addSale("kept") > 0);
    QVERIFY(gConnection->Commit() == Connection::CommitOutcome::Committed);
    QCOMPARE(countOf("Sale"), qint64(1));
    QCOMPARE(boxes(), 0);
}

// A statement failing inside a transaction: by the time the box shows, the transaction is rolled back and
// another connection writes the same rows at once; the caller's rollback then only ends it.
void tst_database::failureInTransactionRollsBackBeforeTheBox()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    std::unique_ptr<Connection> other = secondConnection(engine);
    QVERIFY(other);
    QVERIFY(gConnection->BeginTrans());
    QVERIFY(ExecuteSQL(Sql("UPDATE Station SET Name=?", {QStringLiteral("改名")})));
    bool abortedAtBox = false;
    QString otherWrite;
    QStringList shown;
    MsgBox::startRecording([&](const MsgBox::Shown& box) {
        shown << box.text;
        abortedAtBox = gConnection->transactionAborted();
        QString e;
        otherWrite = other->execute(Sql("UPDATE Station SET Name=?", {QStringLiteral("别处")}), &e) ? QStringLiteral("ok") : e;
        return MsgBox::IdOK;
    });
    QVERIFY(!ExecuteSQL(Sql("INSERT INTO NoSuchTable(X) VALUES (1)")));
    MsgBox::startRecording();
    QVERIFY(abortedAtBox);
    QCOMPARE(otherWrite, QStringLiteral("ok"));
    // Until its owner ends it, nothing more runs in it and it cannot be committed.
    QVERIFY(!ExecuteSQL(Sql("UPDATE Station SET Name=?", {QStringLiteral("不会写")})));
    QVERIFY(!OpenRecordset("SELECT * FROM Station"));
    QVERIFY(gConnection->Commit() != Connection::CommitOutcome::Committed);
    QVERIFY(gConnection->RollbackTrans());
    QVERIFY(!gConnection->inTransaction());
    QCOMPARE(GetFieldByID(1, "Station", "Name"), QStringLiteral("别处"));
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown[0].startsWith(kWriteError));
    QCOMPARE(boxes(), 0);   // nothing after the one box
}

// The three delivered schemas hold the same tables and columns with the same kinds and lengths; boxes without
// a length limit have columns without one, and the others' columns hold at least the boxes' limits.
void tst_database::schemasAgree()
{
    // table -> column -> kind ("text(50)", "text", "amount", ...)
    using Schema = QMap<QString, QMap<QString, QString>>;
    auto read = [](const QString& file) {
        QFile f(QStringLiteral(DORVEX_SQL_DIR "/") + file);
        f.open(QIODevice::ReadOnly);
        Schema schema;
        QString table;
        const QRegularExpression create(QStringLiteral("^CREATE TABLE (\\w+)"));
        const QRegularExpression column(QStringLiteral("^\\s+(\\w+) ([A-Z]+)(\\(([0-9A-Z, ]+)\\))?"));
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            const auto c = create.match(line);
            if (c.hasMatch()) {
                table = c.captured(1);
                continue;
            }
            const auto m = column.match(line);
            if (table.isEmpty() || !m.hasMatch()) continue;
            const QString type = m.captured(2), size = m.captured(4);
            QString kind;
            if (m.captured(1) == QLatin1String("ID")) kind = QStringLiteral("key");
            else if (type.endsWith(QLatin1String("CHAR")) && size == QLatin1String("1")) kind = QStringLiteral("flag");
            else if (type.endsWith(QLatin1String("VARCHAR")) || type == QLatin1String("TEXT"))
                kind = size.isEmpty() || size == QLatin1String("MAX") ? QStringLiteral("text") : QStringLiteral("text(%1)").arg(size);
            else if (type == QLatin1String("NUMERIC") || type == QLatin1String("DECIMAL")) kind = QStringLiteral("amount(%1)").arg(size);
            else if (type.startsWith(QLatin1String("INT"))) kind = QStringLiteral("whole");
            else if (type == QLatin1String("DATE")) kind = QStringLiteral("date");
            else if (type.startsWith(QLatin1String("DATETIME")) || type == QLatin1String("TIMESTAMP")) kind = QStringLiteral("moment");
            else kind = type;
            schema[table][m.captured(1)] = kind;
            if (line.trimmed().startsWith(QLatin1Char(')'))) table.clear();
        }
        return schema;
    };
    const Schema sqlite = read(QStringLiteral("sqlite.sql"));
    QCOMPARE(sqlite.size(), 11);
    QCOMPARE(read(QStringLiteral("postgresql.sql")), sqlite);
    QCOMPARE(read(QStringLiteral("sqlserver.sql")), sqlite);

    auto length = [&](const char* table, const char* column) {
        const QString kind = sqlite.value(QLatin1String(table)).value(QLatin1String(column));
        if (kind == QLatin1String("text")) return std::numeric_limits<int>::max();
        return kind.startsWith(QLatin1String("text(")) ? kind.mid(5).chopped(1).toInt() : -1;
    };
    const struct { const char* table; const char* column; int atLeast; } limits[] = {
        {"Customer", "Name", 20},  {"Customer", "Phone", 20},    {"Customer", "Address", 100},
        {"Product", "name", 20},   {"Product", "unit", 20},      {"Sender", "name", 20},
        {"Sender", "phone", 20},   {"SysUser", "name", 20},      {"SysUser", "pwd", 128},
        {"Store", "PaperID", 20},  {"Store", "Detail", 20},
    };
    for (const auto& l : limits) QVERIFY2(length(l.table, l.column) >= l.atLeast, l.column);
    // Remarks and settings: no limit.
    for (const char* table : {"Sale", "Customer", "Product", "Sender", "SysUser", "Store"})
        QCOMPARE(length(table, table == QLatin1String("Sale") || table == QLatin1String("Customer") ||
                                       table == QLatin1String("Store") ? "Detail" : "detail"),
                 std::numeric_limits<int>::max());
    QCOMPARE(length("SysValue", "myValue"), std::numeric_limits<int>::max());

    // The SQL Server script carries a UTF-8 byte-order mark, so that its Chinese first rows load as written.
    QFile server(QStringLiteral(DORVEX_SQL_DIR "/sqlserver.sql"));
    QVERIFY(server.open(QIODevice::ReadOnly));
    QCOMPARE(server.read(3), QByteArray("\xEF\xBB\xBF"));
}

void tst_database::ownKeysUnderTwoConnections()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    std::unique_ptr<Connection> other = TestDb::secondConnection(engine);
    QVERIFY(other);
    auto insertOn = [](Connection* c, const QString& who) {
        QString error;
        const qint64 id = c->insert(Sql("INSERT INTO Sale(Detail,CreateDate) VALUES(?,?)", {who, QDate(2026, 1, 1)}),
                                    &error);
        if (id < 0) qWarning("%s", qPrintable(error));
        return id;
    };
    const bool holdTransaction = engine == Engine::PostgreSQL;   // SQLite writers queue on the file lock
    if (holdTransaction) QVERIFY(gConnection->BeginTrans());
    QList<QPair<qint64, QString>> keys;
    for (int round = 0; round < 3; ++round) {
        keys << qMakePair(insertOn(gConnection.get(), QStringLiteral("mine")), QStringLiteral("mine"));
        keys << qMakePair(insertOn(other.get(), QStringLiteral("other")), QStringLiteral("other"));
    }
    if (holdTransaction) QVERIFY(gConnection->Commit() == Connection::CommitOutcome::Committed);
    QSet<qint64> seen;
    for (const auto& k : keys) {
        QVERIFY(k.first > 0);
        QVERIFY(!seen.contains(k.first));
        seen.insert(k.first);
        QCOMPARE(GetFieldByID(k.first, "Sale", "Detail"), k.second);
    }
    QCOMPARE(boxes(), 0);
}

void tst_database::lookups()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    // GetSumValue: whole numbers, halves to even; no rows give 0.
    QCOMPARE(GetSumValue("Sale", Sql(), "TotalMoney"), qint64(0));
    addSale("a", Currency::fromRaw(10002500));   // 1000.25
    addSale("b", Currency::fromRaw(2342500));    // 234.25
    QCOMPARE(GetSumValue("Sale", Sql(), "TotalMoney"), qint64(1234));
    addSale("c", Currency::fromInt(1), QDate(2026, 12, 6));
    QCOMPARE(GetSumValue("Sale", Sql(), "TotalMoney"), qint64(1236));   // 1235.5
    QCOMPARE(GetSumValue("Sale", Sql(" WHERE CreateDate=?", {QDate(2026, 12, 6)}), "TotalMoney"), qint64(1));
    QCOMPARE(GetSumValue("Sale", Sql(" WHERE Detail=?", {QStringLiteral("none")}), "TotalMoney"), qint64(0));
    QCOMPARE(boxes(), 0);
    QCOMPARE(GetSumValue("Sale", Sql(" WHERE NoSuchColumn=1"), "TotalMoney"), qint64(0));
    QVERIFY(oneErrorBox(kReadError));
    MsgBox::clearRecorded();

    // GetMinValue: an empty table gives 0.
    QCOMPARE(GetMinValue("Sender", "ID"), qint64(0));
    QCOMPARE(GetMinValue("Station", "ID"), qint64(1));

    // GetFieldByID: missing row, null value and unknown field give "" without a box; numbers as plain text.
    const qint64 sale = addSale(QString(), Currency::fromRaw(125000));
    QCOMPARE(GetFieldByID(sale, "Sale", "TotalMoney"), QStringLiteral("12.5"));
    QCOMPARE(GetFieldByID(sale, "Sale", "CustomerID"), QStringLiteral("1"));
    QCOMPARE(GetFieldByID(sale, "Sale", "Detail"), QString());
    QCOMPARE(GetFieldByID(99999, "Sale", "Detail"), QString());
    QCOMPARE(GetFieldByID(sale, "Sale", "NoSuchField"), QString());
    QCOMPARE(boxes(), 0);
    QCOMPARE(GetFieldByID(sale, "NoSuchTable", "Detail"), QString());
    QVERIFY(oneErrorBox(kReadError));
    MsgBox::clearRecorded();

    // IsUniqueValue: kind 0 text as typed, 1 and 3 numbers, other kinds the read-error box and false.
    addCustomer(QStringLiteral("解放路1号"), 1001);
    QVERIFY(!IsUniqueValue("Customer", "Address", QStringLiteral("解放路1号"), 0));
    QVERIFY(IsUniqueValue("Customer", "Address", QStringLiteral("解放路1号 "), 0));
    QVERIFY(IsUniqueValue("Customer", "Address", QStringLiteral("it's new"), 0));
    QVERIFY(!IsUniqueValue("Customer", "Account", QStringLiteral("1001"), 1));
    QVERIFY(!IsUniqueValue("Customer", "Account", QStringLiteral("1001"), 3));
    QVERIFY(IsUniqueValue("Customer", "Account", QStringLiteral("1002"), 1));
    QCOMPARE(boxes(), 0);
    QVERIFY(!IsUniqueValue("Customer", "Account", QStringLiteral("1001"), 2));
    QVERIFY(oneErrorBox(kReadError));
    MsgBox::clearRecorded();
    QVERIFY(!IsUniqueValue("Customer", "Account", QStringLiteral("1 or 1=1"), 1));
    QVERIFY(oneErrorBox(kReadError));
}

void tst_database::customerByAccount()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    const qint64 first = addCustomer(QStringLiteral("一号"), 500);
    addCustomer(QStringLiteral("二号"), 500);
    const qint64 third = addCustomer(QStringLiteral("三号"), 501);
    QCOMPARE(GetCustomerIDByAccount("500"), first);   // shared account: the first row
    QCOMPARE(GetCustomerIDByAccount(" 501 "), third);
    QCOMPARE(GetCustomerIDByAccount("502"), qint64(0));
    QCOMPARE(boxes(), 0);
    QCOMPARE(GetCustomerIDByAccount(""), qint64(0));
    QVERIFY(oneErrorBox(kReadError));
    MsgBox::clearRecorded();
    QCOMPARE(GetCustomerIDByAccount("500 or 1=1"), qint64(0));
    QVERIFY(oneErrorBox(kReadError));
}

void tst_database::settings()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    QCOMPARE(GetSysValue("AutoDataRefresh"), QString());
    SetSysValue("AutoDataRefresh", "1");
    QCOMPARE(GetSysValue("AutoDataRefresh"), QStringLiteral("1"));
    SetSysValue("AutoDataRefresh", "0");
    SetSysValue("AreaCode", "010'");
    QCOMPARE(GetSysValue("AutoDataRefresh"), QStringLiteral("0"));
    QCOMPARE(GetSysValue("AreaCode"), QStringLiteral("010'"));
    QCOMPARE(countOf("SysValue"), qint64(2));   // the second save updated, it did not add
    // A row whose value is null reads as "" and is updated in place.
    QVERIFY(ExecuteSQL(Sql("INSERT INTO SysValue(Name,myValue) VALUES(?,?)", {QStringLiteral("NumberLen"), QVariant()})));
    QCOMPARE(GetSysValue("NumberLen"), QString());
    SetSysValue("NumberLen", "8");
    QCOMPARE(GetSysValue("NumberLen"), QStringLiteral("8"));
    QCOMPARE(countOf("SysValue"), qint64(3));
    QCOMPARE(boxes(), 0);
}

void tst_database::recordSetCursor()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    RecordSetPtr empty = OpenRecordset("SELECT * FROM Sale");
    QVERIFY(empty);
    QCOMPARE(empty->RecordCount(), 0);
    QVERIFY(empty->isBOF() && empty->isEOF());
    QCOMPARE(empty->bookmark(), -1);
    QVERIFY(!empty->value("ID").isValid());

    QList<qint64> ids;
    for (int i = 0; i < 5; ++i)
        ids << addSale(QStringLiteral("单%1").arg(i), Currency::fromInt(i), QDate(2026, 3, 1 + i),
                       i % 2 ? QStringLiteral("1") : QStringLiteral("0"));
    RecordSetPtr rs = OpenRecordset("SELECT * FROM Sale ORDER BY ID");
    QVERIFY(rs);
    QCOMPARE(rs->RecordCount(), 5);
    QVERIFY(!rs->isBOF() && !rs->isEOF());
    QCOMPARE(rs->toInt("id"), ids[0]);   // field names without regard to case
    QCOMPARE(rs->text("DETAIL"), QStringLiteral("单0"));
    rs->MovePrevious();
    QVERIFY(rs->isBOF());
    QVERIFY(!rs->value("ID").isValid());
    rs->MoveLast();
    QCOMPARE(rs->toInt("ID"), ids[4]);
    rs->MoveNext();
    QVERIFY(rs->isEOF());
    rs->MoveNext();
    QVERIFY(rs->isEOF());
    QVERIFY(rs->setAbsolutePosition(2));
    const RecordSet::Bookmark mark = rs->bookmark();
    QCOMPARE(rs->toInt("ID"), ids[2]);

    // A clone shares the rows with its own position; a bookmark moves it to the same row.
    RecordSetPtr clone = rs->Clone();
    QCOMPARE(clone->toInt("ID"), ids[0]);
    QVERIFY(clone->setBookmark(mark));
    QCOMPARE(clone->toInt("ID"), ids[2]);
    QCOMPARE(rs->toInt("ID"), ids[2]);

    // Filter: booked rows only; a row outside the filter cannot be reached by its bookmark.
    rs->setFilter("FinishFlag", QStringLiteral("1"));
    QCOMPARE(rs->RecordCount(), 2);
    QCOMPARE(rs->toInt("ID"), ids[1]);
    QVERIFY(!rs->setBookmark(mark));
    rs->setFilter("TotalMoney", 3);
    QCOMPARE(rs->RecordCount(), 1);
    QCOMPARE(rs->toInt("ID"), ids[3]);
    rs->setFilter("NoSuchField", 3);
    QVERIFY(rs->isEmpty() && rs->isEOF());
    rs->clearFilter();
    QCOMPARE(rs->RecordCount(), 5);
    QVERIFY(rs->setBookmark(mark));
    QCOMPARE(clone->RecordCount(), 5);   // the clone's filter is its own
}

void tst_database::recordSetUpdate()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    const qint64 a = addSale("a");
    const qint64 b = addSale("b");
    RecordSetPtr rs = OpenRecordset("select * from sale order by ID");
    QVERIFY(rs);
    RecordSetPtr clone = rs->Clone();
    rs->MoveNext();
    rs->setValue("finishflag", QStringLiteral("1"));
    rs->setValue("TotalMoney", Currency::fromRaw(12345).toVariant());
    QCOMPARE(rs->text("FinishFlag"), QStringLiteral("1"));   // the new value shows before the update
    QVERIFY(rs->Update());
    QCOMPARE(GetFieldByID(b, "Sale", "FinishFlag"), QStringLiteral("1"));
    QCOMPARE(GetFieldByID(a, "Sale", "FinishFlag"), QStringLiteral("0"));
    QCOMPARE(GetFieldByID(b, "Sale", "TotalMoney"), QStringLiteral("1.2345"));
    clone->MoveLast();
    QCOMPARE(clone->text("FinishFlag"), QStringLiteral("1"));   // clones share the written row
    QCOMPARE(clone->amount("TotalMoney"), Currency::fromRaw(12345));

    // CancelUpdate drops the change.
    rs->setValue("Detail", QStringLiteral("x"));
    rs->CancelUpdate();
    QCOMPARE(rs->text("Detail"), QStringLiteral("b"));
    QCOMPARE(boxes(), 0);

    // A row deleted meanwhile: the update fails with the box instead of reporting success.
    QVERIFY(ExecuteSQL(Sql("DELETE FROM Sale WHERE ID=?", {b})));
    rs->setValue("Detail", QStringLiteral("lost"));
    QVERIFY(!rs->Update());
    QVERIFY(oneErrorBox(kWriteError));
    QCOMPARE(rs->text("Detail"), QStringLiteral("lost"));   // still pending, the set shows what was typed
    rs->CancelUpdate();
    QCOMPARE(rs->text("Detail"), QStringLiteral("b"));
    MsgBox::clearRecorded();

    // A query over two tables cannot be written back.
    RecordSetPtr joined = OpenRecordset("SELECT Sale.ID, Station.Name FROM Sale, Station WHERE Sale.StationID=Station.ID");
    QVERIFY(joined && joined->RecordCount() == 1);
    joined->setValue("Name", QStringLiteral("x"));
    QVERIFY(!joined->Update());
    QVERIFY(oneErrorBox(kWriteError));
    QCOMPARE(GetFieldByID(1, "Station", "Name"), QStringLiteral("总站"));
}

void tst_database::dialect()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    const Dialect& d = gConnection->dialect();
    QCOMPARE(d.engine(), engine == Engine::SQLite ? Dialect::Engine::SQLite : Dialect::Engine::PostgreSQL);
    const qint64 dec = addSale("d", Currency(), QDate(2026, 12, 5));
    const qint64 may = addSale("m", Currency(), QDate(2002, 5, 9));
    auto label = [&](qint64 id) {
        RecordSetPtr rs = OpenRecordset(
            Sql(QStringLiteral("SELECT ") + d.monthLabel("CreateDate") + QStringLiteral(" AS L FROM Sale WHERE ID=?"), {id}));
        return rs ? rs->text("L") : QStringLiteral("<failed>");
    };
    QCOMPARE(label(dec), QStringLiteral("2026年12月"));
    QCOMPARE(label(may), QStringLiteral("2002年5月"));
    QCOMPARE(boxes(), 0);

    // A typed "contains" ignores the case of letters, full-width and accented ones too, and takes '%' and '_' as
    // themselves, on every engine.
    for (const char* n : {"AB路", "Ab路", "aB路", "AX路", "A%路", "A_路", "Ａｂ路10号", "Äpfel路11号"})
        QVERIFY(ExecuteSQL(Sql("INSERT INTO Call(PhoneNumber,CreateDate) VALUES(?,?)",
                               {QString::fromUtf8(n), QDateTime(QDate(2026, 5, 10), QTime(9, 0))})));
    const auto found = [](const QString& typed) {
        QStringList out;
        RecordSetPtr rs = OpenRecordset(Sql("SELECT PhoneNumber FROM Call WHERE") + ContainsText("PhoneNumber", typed));
        if (!rs) return out;
        for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext()) out << rs->text("PhoneNumber");
        out.sort();
        return out;
    };
    QCOMPARE(found(QStringLiteral("ab路")), (QStringList{"AB路", "Ab路", "aB路"}));
    QCOMPARE(found(QStringLiteral("a%")), QStringList{"A%路"});
    QCOMPARE(found(QStringLiteral("a_路")), QStringList{"A_路"});
    QCOMPARE(found(QStringLiteral("ａｂ")), QStringList{"Ａｂ路10号"});
    QCOMPARE(found(QStringLiteral("ＡＢ路")), QStringList{"Ａｂ路10号"});
    QCOMPARE(found(QStringLiteral("äpfel")), QStringList{"Äpfel路11号"});
    QCOMPARE(found(QStringLiteral("ÄPFEL路11")), QStringList{"Äpfel路11号"});
    QCOMPARE(boxes(), 0);
    // The text SQL Server is sent: upper-cased on both sides, so that any collation compares without case;
    // '[' opens no character class there.
    const Dialect sqlServer(Dialect::Engine::SQLServer);
    QCOMPARE(sqlServer.contains("b.Name"), QStringLiteral(" UPPER(b.Name) LIKE UPPER(?) ESCAPE '\\'"));
    QCOMPARE(sqlServer.containsPattern("[a%_\\"), QStringLiteral("%\\[a\\%\\_\\\\%"));
    QCOMPARE(Dialect(Dialect::Engine::PostgreSQL).containsPattern("[a"), QStringLiteral("%[a%"));

    // The statement forms of a just-inserted row's key.
    const QString ins = QStringLiteral("INSERT INTO Sale(Detail) VALUES(?)");
    QCOMPARE(Dialect(Dialect::Engine::PostgreSQL).insertReturningId(ins), ins + QStringLiteral(" RETURNING ID"));
    QCOMPARE(Dialect(Dialect::Engine::SQLServer).insertReturningId(ins),
             QStringLiteral("INSERT INTO Sale(Detail) OUTPUT INSERTED.ID VALUES(?)"));
    QCOMPARE(Dialect(Dialect::Engine::SQLite).insertReturningId(ins), QString());
}

void tst_database::noConnection()
{
    gConnection.reset();
    QVERIFY(!ExecuteSQL("DELETE FROM Sale"));
    QVERIFY(oneErrorBox(kWriteError));
    MsgBox::clearRecorded();
    QVERIFY(!OpenRecordset("SELECT * FROM Sale"));
    QVERIFY(oneErrorBox(kReadError));
    MsgBox::clearRecorded();
    QCOMPARE(ExecuteInsert("INSERT INTO Sale(Detail) VALUES('x')"), qint64(-1));
    QCOMPARE(GetSysValue("AutoDataRefresh"), QString());
    QCOMPARE(GetMinValue("Station", "ID"), qint64(0));
}

void tst_database::sqliteOpen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Dorvex.db");
    DbError e;
    // A missing file is never created.
    QVERIFY(!SqlCipherConnection::open(path, TestDb::sqlitePassword(), &e));
    QVERIFY(e.number != 0 && !e.description.isEmpty());
    QVERIFY(!QFile::exists(path));
    QVERIFY(TestDb::createSqliteFile(path));
    e = DbError();
    QVERIFY(!SqlCipherConnection::open(path, "wrong password", &e));
    QCOMPARE(e.number, 26L);   // SQLITE_NOTADB
    QVERIFY(SqlCipherConnection::open(path, TestDb::sqlitePassword(), &e));
    // The file is encrypted: no readable SQLite header, no readable texts.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(!bytes.startsWith("SQLite format 3"));
    QVERIFY(!bytes.contains(QStringLiteral("管理员").toUtf8()));
}

void tst_database::baseTable_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("table");
    QTest::newRow("plain") << "select * from Sale where ID=1" << "Sale";
    QTest::newRow("case and order") << "SELECT a,b FROM sysvalue ORDER BY a" << "sysvalue";
    QTest::newRow("alias") << "select s.* from Sale s where s.ID=?" << "Sale";
    QTest::newRow("comma join") << "select * from Sale, Customer where Sale.CustomerID=Customer.ID" << "";
    QTest::newRow("join") << "select * from Sale inner join Customer on 1=1" << "";
    QTest::newRow("from in a text") << "select 'a from b' as x, ID from Sale" << "Sale";
    QTest::newRow("subquery in select") << "select (select max(ID) from Call) as M, ID from Sale" << "Sale";
    QTest::newRow("derived table") << "select * from (select * from Sale) t" << "";
    QTest::newRow("no from") << "select 1" << "";
}

void tst_database::baseTable()
{
    QFETCH(QString, query);
    QFETCH(QString, table);
    QCOMPARE(RecordTable::baseTableOf(query), table);
}

void tst_database::columnStorage()
{
    // Many rows: values stay in place across chunk and text-block boundaries.
    RecordColumn text("T"), num("N");
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        if (i % 7 == 0) text.pushNull();
        else text.pushText(QStringLiteral("第%1行-").arg(i).repeated(i % 3 + 1));
        num.pushInt(i);
    }
    num.pushDouble(0.5);   // an integer column widens to doubles
    QCOMPARE(num.kind(), RecordColumn::Kind::Double);
    QCOMPARE(text.kind(), RecordColumn::Kind::Text);
    for (int i : {0, 1, 4095, 4096, 4097, 12345, n - 1}) {
        QCOMPARE(text.isNull(i), i % 7 == 0);
        if (i % 7) QCOMPARE(text.at(i).toString(), QStringLiteral("第%1行-").arg(i).repeated(i % 3 + 1));
        QCOMPARE(num.at(i).toDouble(), double(i));
    }
    QCOMPARE(num.at(n).toDouble(), 0.5);
    // Its total is kept while it is filled, and is unknown once a row is written.
    Currency total;
    QVERIFY(num.total(&total));
    QCOMPARE(total, Currency::fromInt(qint64(n) * (n - 1) / 2) + Currency::fromRaw(5000));
    num.set(3, 4.25);
    QVERIFY(!num.total(&total));
    QVERIFY(!text.total(&total));

    // Amounts from doubles are the amounts of their decimal texts (Currency::fromDouble), at every magnitude they
    // are read at.
    std::mt19937_64 rng(11);
    std::vector<double> doubles = {0.0, 0.00005, -0.00005, 0.00004999999, 1.23445, -1.23445, 12.5, 0.1 + 0.2, -7.00005,
                                   99999999999.99995, -99999999999.99995, 4503599627.37049, 1e-300};
    for (int i = 0; i < 100000; ++i)
        doubles.push_back(std::ldexp(double(rng() >> 11) / double(1ull << 53) - 0.5, int(rng() % 40) - 4));
    RecordColumn amounts("Amounts");
    for (double d : doubles) amounts.pushDouble(d);
    for (size_t i = 0; i < doubles.size(); ++i) {
        Currency viaText;
        if (!Currency::parse(QString::number(doubles[i], 'g', 15), &viaText)) continue;   // no amount
        QCOMPARE(amounts.amountAt(int(i)).raw(), viaText.raw());
    }

    // Texts that differ from the row above, then equal ones: sharing gives up and every value stays right.
    RecordColumn names("Names");
    for (int i = 0; i < 300; ++i) names.pushText(i < 200 ? QStringLiteral("客户%1").arg(i) : QStringLiteral("同名"));
    for (int i : {0, 63, 64, 65, 199, 200, 299})
        QCOMPARE(names.at(i).toString(), i < 200 ? QStringLiteral("客户%1").arg(i) : QStringLiteral("同名"));

    // Leading nulls, then a kind; a mix of kinds falls back to variants and keeps every value.
    RecordColumn mixed("M");
    mixed.pushNull();
    mixed.pushInt(5);
    mixed.pushText(QStringLiteral("x"));
    mixed.pushDate(QDate(2026, 5, 9));
    QCOMPARE(mixed.kind(), RecordColumn::Kind::Variant);
    QVERIFY(mixed.isNull(0));
    QCOMPARE(mixed.at(1).toLongLong(), qint64(5));
    QCOMPARE(mixed.at(2).toString(), QStringLiteral("x"));
    QCOMPARE(mixed.at(3).toDate(), QDate(2026, 5, 9));

    // A moment keeps its wall-clock time; writing a row replaces only that row.
    RecordColumn when("W");
    const QDateTime a(QDate(2026, 3, 29), QTime(2, 30, 15)), b(QDate(1999, 12, 31), QTime(23, 59, 59));
    when.pushDateTime(a);
    when.pushDateTime(b);
    when.set(0, b);
    QCOMPARE(when.at(0).toDateTime(), b);
    QCOMPARE(when.at(1).toDateTime(), b);
    text.set(1, QStringLiteral("新"));
    QCOMPARE(text.at(1).toString(), QStringLiteral("新"));
    QCOMPARE(text.at(2).toString(), QStringLiteral("第2行-第2行-第2行-"));

    // A copy has characters of its own; a squeezed column (a small one: a single, partly used block) takes more.
    RecordColumn copy = text;
    text.set(2, QStringLiteral("改"));
    QCOMPARE(copy.at(2).toString(), QStringLiteral("第2行-第2行-第2行-"));
    QCOMPARE(copy.at(n - 2).toString(), QStringLiteral("第%1行-").arg(n - 2));
    copy.pushText(QStringLiteral("后来的"));   // the copy goes on filling its own last block
    text.pushText(QStringLiteral("原来的"));
    QCOMPARE(copy.textAt(n), QStringLiteral("后来的"));
    QCOMPARE(text.textAt(n), QStringLiteral("原来的"));
    QCOMPARE(copy.textAt(n - 1), text.textAt(n - 1));
    RecordColumn small("S");
    small.pushUtf8("ab", 2);
    small.squeeze();
    for (int i = 0; i < 100; ++i) {
        const QByteArray t = QByteArray("送水上门") + QByteArray::number(i);
        small.pushUtf8(t.constData(), int(t.size()));
    }
    QCOMPARE(small.textAt(0), QStringLiteral("ab"));
    QCOMPARE(small.textAt(1), QStringLiteral("送水上门0"));
    QCOMPARE(small.textAt(100), QStringLiteral("送水上门99"));

    // Dates and moments shown as QDate and QDateTime write them, at the ends of the calendar too.
    RecordColumn days("D"), moments("M");
    const QDate dates[] = {QDate(1, 1, 1), QDate(999, 2, 3), QDate(1999, 12, 31), QDate(2024, 2, 29),
                           QDate(9999, 12, 31), QDate(10000, 1, 1), QDate(-5, 6, 7)};
    const QTime times[] = {QTime(0, 0), QTime(23, 59, 59, 999), QTime(2, 30, 15), QTime(12, 0, 1)};
    int k = 0;
    for (const QDate& d : dates)
        for (const QTime& t : times) {
            days.pushDate(d);
            moments.pushDateTime(d, t);
            QCOMPARE(days.textAt(k), d.toString(QStringLiteral("yyyy-MM-dd")));
            QCOMPARE(moments.textAt(k), QDateTime(d, t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            ++k;
        }

    // Neighbours of every short length that differ in a single byte, at any place, are never shared; equal
    // ones are, and each reads back whole.
    RecordColumn bytes("B");
    std::vector<QByteArray> written;
    for (int len = 1; len <= 40; ++len) {
        QByteArray t(len, 'a');
        for (int i = 0; i < len; ++i) t[i] = char('a' + (i * 7 + len) % 26);
        for (int at = 0; at < len; ++at) {
            written.push_back(t);
            written.push_back(t);
            QByteArray other = t;
            other[at] = char(other[at] ^ 0x20);
            written.push_back(other);
        }
    }
    for (const QByteArray& t : written) bytes.pushUtf8(t.constData(), int(t.size()));
    for (size_t r = 0; r < written.size(); ++r) QCOMPARE(bytes.textAt(int(r)), QString::fromLatin1(written[r]));

    // Nulls of every kind around the 64-row words of the flags, rows written null and back, and a null after
    // a long run of values; a text after a null is never shared with the null.
    RecordColumn ints("I"), remarks("R");
    const std::vector<int> nulls = {0, 63, 64, 127, 500};
    for (int i = 0; i <= 600; ++i) {
        const bool isNull = std::count(nulls.begin(), nulls.end(), i) > 0;
        if (isNull) { ints.pushNull(); remarks.pushNull(); }
        else { ints.pushInt(i); remarks.pushUtf8("", 0); }
    }
    ints.set(64, 7);
    ints.set(590, QVariant());
    remarks.set(63, QStringLiteral(""));
    for (int i = 0; i <= 600; ++i) {
        const bool wantNull = (std::count(nulls.begin(), nulls.end(), i) > 0 && i != 64) || i == 590;
        QCOMPARE(ints.isNull(i), wantNull);
        QCOMPARE(ints.at(i), wantNull ? QVariant() : QVariant(qint64(i == 64 ? 7 : i)));
        const bool remarkNull = std::count(nulls.begin(), nulls.end(), i) > 0 && i != 63;
        QCOMPARE(remarks.isNull(i), remarkNull);
        QCOMPARE(remarks.at(i), remarkNull ? QVariant() : QVariant(QStringLiteral("")));
    }
}

// A double column shows what QString::number(d, 'g', 15) writes, for amounts and for any other double.
void tst_database::doubleTexts()
{
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.5, 37.5, 0.1, 0.1 + 0.2, -0.0001, 0.0001, 0.00005, 1e-5,
                                  99999999999.9999, -99999999999.9999, 1e11, 1e11 - 0.0001, 123456789012.5,
                                  4503599627.3705, 1e15, 1e16, 12345.678901, std::nan(""),
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()};
    std::mt19937_64 rng(5);
    for (int i = 0; i < 200000; ++i) {
        const qint64 raw = qint64(rng() % 2000000000000000ull) - 1000000000000000;   // up to 10^11 in amounts
        const qint64 scaled[] = {raw, raw / 10 * 10, raw / 10000 * 10000, raw % 100000};
        values.push_back(double(scaled[i % 4]) / 10000.0);
        values.push_back(std::ldexp(double(rng() >> 11) / double(1ull << 53) - 0.5, int(rng() % 80) - 30));
    }
    for (double d : values) QCOMPARE(DoubleText(d), QString::number(d, 'g', 15));
}

void tst_database::utf8Texts_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::newRow("ascii") << QByteArray("Road 12");
    QTest::newRow("chinese") << QByteArray("送货上门 12号");
    QTest::newRow("four-byte") << QByteArray("\xf0\x9f\x92\xa7 水");
    QTest::newRow("invalid") << QByteArray("ab\xff\xfe c");
    QTest::newRow("256 bytes") << QByteArray("水").repeated(85) + QByteArray("x");
    QTest::newRow("long") << QByteArray("水").repeated(400);
    QTest::newRow("empty") << QByteArray("");
}

void tst_database::isoMoments_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QDateTime>("moment");   // invalid: not a date
    QTest::addColumn<bool>("hasTime");
    QTest::newRow("date") << QByteArray("2026-12-13") << QDateTime(QDate(2026, 12, 13), QTime(0, 0)) << false;
    QTest::newRow("leap day") << QByteArray("2024-02-29") << QDateTime(QDate(2024, 2, 29), QTime(0, 0)) << false;
    QTest::newRow("no leap day") << QByteArray("2100-02-29") << QDateTime() << false;
    QTest::newRow("month 13") << QByteArray("2026-13-01") << QDateTime() << false;
    QTest::newRow("year 0") << QByteArray("0000-01-01") << QDateTime() << false;
    QTest::newRow("early") << QByteArray("1601-03-01") << QDateTime(QDate(1601, 3, 1), QTime(0, 0)) << false;
    QTest::newRow("moment") << QByteArray("2026-03-29 02:30:15")
                            << QDateTime(QDate(2026, 3, 29), QTime(2, 30, 15)) << true;
    QTest::newRow("fraction, zone") << QByteArray("1999-12-31T23:59:59.123456+08")
                                    << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 123)) << true;
    QTest::newRow("bad time") << QByteArray("2026-01-02 25:00:00")
                              << QDateTime(QDate(2026, 1, 2), QTime(0, 0)) << false;
    QTest::newRow("BC") << QByteArray("2026-01-02 BC") << QDateTime() << false;
    QTest::newRow("text") << QByteArray("infinity") << QDateTime() << false;
}

// Dates and moments in the engines' text, read without building dates on the way.
void tst_database::isoMoments()
{
    QFETCH(QByteArray, text);
    QFETCH(QDateTime, moment);
    QFETCH(bool, hasTime);
    IsoMoment m;
    QCOMPARE(ParseIsoMoment(text.constData(), int(text.size()), &m), moment.isValid());
    if (!moment.isValid()) return;
    QCOMPARE(m.hasTime, hasTime);
    QCOMPARE(m.julianDay, moment.date().toJulianDay());
    QCOMPARE(m.msecs, moment.time().msecsSinceStartOfDay());
    RecordColumn c("D");
    c.pushMoment(m, true);
    QCOMPARE(c.at(0), hasTime ? QVariant(moment) : QVariant(moment.date()));
}

// Texts in UTF-8, as the engines give them, read back as Qt decodes them.
void tst_database::utf8Texts()
{
    QFETCH(QByteArray, utf8);
    RecordColumn c("T");
    c.pushUtf8(utf8.constData(), int(utf8.size()));
    c.pushUtf8(utf8.constData(), int(utf8.size()));   // equal neighbours share their characters
    QCOMPARE(c.at(0).toString(), QString::fromUtf8(utf8));
    QCOMPARE(c.at(1).toString(), QString::fromUtf8(utf8));
    // Kept as UTF-8 until asked for: a text given in UTF-16 and a row written later join it unchanged.
    c.pushText(QStringLiteral("送水 Road"));
    c.set(0, QStringLiteral("改过的地址"));
    QCOMPARE(c.textAt(0), QStringLiteral("改过的地址"));
    QCOMPARE(c.textAt(1), QString::fromUtf8(utf8));
    QCOMPARE(c.textAt(2), QStringLiteral("送水 Road"));
    // And the other way round: a column filled in UTF-16 takes a UTF-8 text.
    RecordColumn wide("W");
    wide.pushText(QStringLiteral("客户"));
    wide.pushUtf8(utf8.constData(), int(utf8.size()));
    QCOMPARE(wide.textAt(0), QStringLiteral("客户"));
    QCOMPARE(wide.textAt(1), QString::fromUtf8(utf8));
}

// Results of many chunks, some freed and others filled in their place: every value of the ones kept stays as
// written.
void tst_database::largeResultsFreedAndFilled()
{
    auto fill = [](int seed) {
        auto t = std::make_shared<RecordTable>();
        t->addColumn(QStringLiteral("N"));
        t->addColumn(QStringLiteral("T"));
        for (int i = 0; i < 300000; ++i) {
            t->columns[0].pushInt(qint64(seed) * 1000000 + i);
            const QByteArray text = QByteArray::number(seed) + "-" + QByteArray::number(i);
            t->columns[1].pushUtf8(text.constData(), int(text.size()));
        }
        return t;
    };
    auto check = [](const std::shared_ptr<RecordTable>& t, int seed) {
        for (int i = 0; i < 300000; i += 997) {
            if (t->columns[0].intAt(i) != qint64(seed) * 1000000 + i) return false;
            if (t->columns[1].textAt(i) != QStringLiteral("%1-%2").arg(seed).arg(i)) return false;
        }
        return true;
    };
    std::vector<std::shared_ptr<RecordTable>> kept;
    for (int seed = 0; seed < 6; ++seed) kept.push_back(fill(seed));
    kept[1].reset();
    kept[3].reset();
    kept[1] = fill(7);
    kept[3] = fill(8);
    kept.push_back(fill(9));
    const int seeds[] = {0, 7, 2, 8, 4, 5, 9};
    for (size_t i = 0; i < kept.size(); ++i) QVERIFY2(check(kept[i], seeds[i]), qPrintable(QString::number(i)));
}

void tst_database::modelAndMemory()
{
    DORVEX_USE_DB(Engine::SQLite);
    QVERIFY(gConnection->BeginTrans());
    const int rows = 6000;
    for (int i = 0; i < rows; ++i)
        addSale(i % 3 ? QString() : QStringLiteral("备注%1").arg(i), Currency::fromRaw(i * 1250),
                QDate(2026, 1, 1).addDays(i % 300),
                i % 2 ? QStringLiteral("1") : QStringLiteral("0"));
    QVERIFY(gConnection->Commit() == Connection::CommitOutcome::Committed);
    RecordSetPtr rs = OpenRecordset("SELECT * FROM Sale ORDER BY ID");
    QVERIFY(rs);
    QCOMPARE(rs->RecordCount(), rows);
    QCOMPARE(rs->fieldCount(), 15);
    const double perRow = double(rs->table().memoryBytes()) / rows;
    QVERIFY2(perRow < 300, qPrintable(QString::number(perRow)));

    RecordSetModel model(rs);
    QCOMPARE(model.rowCount(), rows);
    QCOMPARE(model.columnCount(), 15);
    const int money = rs->fieldIndex("TotalMoney");
    const int day = rs->fieldIndex("CreateDate");
    QCOMPARE(model.data(model.index(3, money)).toString(), QStringLiteral("0.375"));
    QCOMPARE(model.data(model.index(3, day)).toString(), QStringLiteral("2026-01-04"));
    QCOMPARE(model.data(model.index(3, day), Qt::EditRole), QVariant(QDate(2026, 1, 4)));
    QCOMPARE(model.data(model.index(1, rs->fieldIndex("Detail"))).toString(), QString());
    QCOMPARE(model.data(model.index(5001, money)).toString(), QStringLiteral("625.125"));
    model.setHeaderCaption("TotalMoney", QStringLiteral("应收金额"));
    QCOMPARE(model.headerData(money, Qt::Horizontal).toString(), QStringLiteral("应收金额"));
    QCOMPARE(model.headerData(money, Qt::Horizontal, RecordSetModel::FieldNameRole).toString(),
             QStringLiteral("TotalMoney"));

    // A grid takes the texts straight from the model, except where a column formats them itself.
    DataGrid g;
    g.addColumn("TotalMoney", "as it comes", 1000);
    DataGrid::Column formatted;
    formatted.field = "TotalMoney";
    formatted.numberFormat = "#,##0.00";
    g.addColumn(formatted);
    DataGrid::Column ownText;
    ownText.field = "CreateDate";
    ownText.displayText = [](const QVariant& v) { return v.toDate().toString("M月d日"); };
    g.addColumn(ownText);
    g.addColumn("CreateDate", "day", 1000);
    g.addColumn("Detail", "detail", 1000);
    g.addColumn("NoSuchField", "none", 1000);
    g.setModel(&model);
    const QStringList row3 = {"0.375", "0.38", "1月4日", "2026-01-04", "备注3", ""};
    const QStringList row5000 = {"625", "625.00", "7月20日", "2026-07-20", "", ""};
    for (int c = 0; c < g.columnCount(); ++c) {
        QCOMPARE(g.text(3, c), row3[c]);
        QCOMPARE(g.text(5000, c), row5000[c]);
    }
    QCOMPARE(g.text(rows, 0), QString());   // past the last row

    rs->setFilter("FinishFlag", QStringLiteral("1"));
    model.refresh();
    QCOMPARE(model.rowCount(), rows / 2);
    QCOMPARE(g.rowCount(), rows / 2);
    QCOMPARE(g.text(1, 0), QStringLiteral("0.375"));   // the second kept row is the fourth written
}

// The widths are those of every text measured, for each kind a column stores, with nulls beside zeros and a wide
// value met again late; a filtered set is measured by the rows it keeps; a long list on a sample of its rows.
void tst_database::widthsAsEveryTextMeasured_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("every row measured") << 500;
    QTest::newRow("a sample of the rows") << 4000;
}

void tst_database::widthsAsEveryTextMeasured()
{
    QFETCH(int, rows);
    auto t = std::make_shared<RecordTable>();
    const QStringList fields = {"Amount", "Day", "Name", "State", "Number", "Moment"};
    for (const QString& f : fields) t->addColumn(f);
    const qint64 firstDay = QDate(2026, 1, 1).toJulianDay();
    for (int i = 0; i < rows; ++i) {
        std::vector<RecordColumn>& c = t->columns;
        if (i % 17 == 0) c[0].pushNull();
        else c[0].pushDouble(i == 300 || i == 480 ? 123456789.125 : (i % 5) + 0.5);
        IsoMoment day;
        day.julianDay = firstDay + i % 3;
        c[1].pushMoment(day, true);
        const QByteArray name = i == 450 ? QByteArray("北京市朝阳区幸福路一百号院内") : "客户" + QByteArray::number(i % 150);
        c[2].pushUtf8(name.constData(), int(name.size()));
        const QByteArray state = i / 40 == 7 ? QByteArray("暂停送水（欠款）") : QByteArray(i % 2 ? "1" : "0");
        c[3].pushUtf8(state.constData(), int(state.size()));
        if (i % 7 == 0) c[4].pushNull();
        else if (i == 471 || i == rows - 1) c[4].pushInt(i == 471 ? std::numeric_limits<qint64>::min() : 9876543210LL);
        else c[4].pushInt(i % 7 == 3 ? 0 : (i == 470 ? -123456789012LL : i % 4));
        IsoMoment moment;
        moment.julianDay = firstDay;
        moment.msecs = (i % 4) * 3600000 + (i == 333 ? 59999 : 0);
        moment.hasTime = true;
        c[5].pushMoment(moment, false);
    }
    RecordSetPtr rs = std::make_shared<RecordSet>(t);
    RecordSetModel model(rs);
    auto widthsOf = [&](QAbstractItemModel* m) {
        DataGrid g;
        for (const QString& f : fields) g.addColumn(f, "a", 10);
        g.setModel(m);
        QList<int> widths;
        for (int c = 0; c < g.columnCount(); ++c) widths << g.columnWidthPixels(c);
        return widths;
    };
    // The same texts in a plain model: every one measured.
    auto plain = [&] {
        auto m = std::make_unique<QStandardItemModel>(model.rowCount(), model.columnCount());
        m->setHorizontalHeaderLabels(fields);
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c) m->setData(m->index(r, c), model.cellText(r, c));
        return m;
    };
    const QList<int> all = widthsOf(&model);
    QCOMPARE(all, widthsOf(plain().get()));

    // Only the kept rows: without the wide ones, narrower.
    rs->setFilter([](const RecordTable&, int row) { return row < 250; });
    model.refresh();
    const QList<int> kept = widthsOf(&model);
    QCOMPARE(kept, widthsOf(plain().get()));
    if (rows > 600) return;   // the wide values stand where a sample need not meet them
    for (int c : {0, 2, 3, 4}) QVERIFY2(kept[c] < all[c], qPrintable(fields[c]));
}

QTEST_MAIN(tst_database)
#include "tst_database.moc"
