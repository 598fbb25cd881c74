// Storing sale orders on both engines: customer by address (found or created), the order, its product and
// bottle lines in one transaction; the guarded modification; two connections saving at once.
#include "SqlCipherConnection.h"
#include "TestDb.h"
#include "core/Globals.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"
#include "sale_fixture.h"
#include "sales/SaleOrder.h"

#include <QtTest>

using Engine = TestDb::Engine;
// Registering the enum as a metatype lets QTest columns and QFETCH carry Engine values. Without
// it, addColumn<Engine> does not compile.
Q_DECLARE_METATYPE(TestDb::Engine)

namespace {

// Holds the ids of the seeded fixture rows. Each test reseeds it with seedSaleFixture() before
// building orders, because productOf, makeOrder and expand all read these ids.
SaleFixture F;

// Maps the symbolic keys used in the data rows to fixture ids; any other key is read as a number.
// For example, "water" gives F.water and "17" gives 17. A key that is not a number gives 0, as
// QString::toLongLong does on failure.
qint64 productOf(const QString& key)
{
    if (key == QLatin1String("water")) return F.water;
    if (key == QLatin1String("mineral")) return F.mineral;
    if (key == QLatin1String("bottle")) return F.bottle;
    return key.toLongLong();
}

// The result of parse is not checked, so callers pass only plain decimal literals such as "12.5"
// or "2.5".
Currency num(const QString& s)
{
    Currency c;
    Currency::parse(s, &c);
    return c;
}

// "product,price,quantity" each; money = price x quantity; totals as the form sums them.
SaleOrder makeOrder(const QString& address, const QString& phone, const QStringList& lines)
{
    SaleOrder o;
    o.address = address;
    o.phone = phone;
    // The date is fixed so that saveNew can compare CreateDate exactly and modify can show that a
    // later date change is not written.
    o.createDate = QDate(2026, 3, 5);
    o.senderId = F.sender;
    o.transferFee = num("5");
    o.detail = QStringLiteral("上午送");
    // Adds up each line's quantity rounded half to even. Lines "mineral,8,2.5" and
    // "water,12.5,3.5" give 2 + 4 = 6, the total "6" that saveNew expects.
    qint64 quantity = 0;
    for (const QString& l : lines) {
        const QStringList p = l.split(QLatin1Char(','));
        SaleLine line;
        line.productId = productOf(p[0]);
        line.price = num(p[1]);
        line.quantity = num(p[2]);
        // Money uses the unrounded quantity: 8 × 2.5 = 20 and 12.5 × 3.5 = 43.75, while the stored
        // amounts are the rounded 2 and 4.
        line.money = line.price * line.quantity;
        o.lines.push_back(line);
        quantity += line.quantity.roundHalfEven();
        o.totalMoney += line.money;
    }
    o.totalAmount = Currency::fromInt(quantity);
    return o;
}

// Expected lines with symbolic products.
QStringList expand(const QStringList& lines)
{
    // Replaces the key before the first comma with its fixture id and keeps the rest of the line.
    // With F seeded, "bottle,1,1,0,0" becomes "<F.bottle id>,1,1,0,0", ready to compare with
    // saleLines().
    QStringList out;
    for (QString l : lines) {
        const int comma = l.indexOf(QLatin1Char(','));
        out << QString::number(productOf(l.left(comma))) + l.mid(comma);
    }
    return out;
}

// Gives the tests whose only datum is the engine one row per engine.
void addEngines()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("sqlite") << Engine::SQLite;
    QTest::newRow("postgresql") << Engine::PostgreSQL;
}

}  // namespace

class tst_sale_save : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Boxes are recorded instead of shown, so tests can assert how many appeared and what they
        // said.
        MsgBox::startRecording();
        gCurrentUserID = 1;
    }
    // Clearing before every row means each row counts only its own boxes.
    void init() { MsgBox::clearRecorded(); }
    // Resets the hook so that one a test leaves behind, even after a failed check, cannot fire in
    // a later test.
    void cleanup() { SaleStore::afterSaleInsertHook = nullptr; }
    void cleanupTestCase()
    {
        // The connection is released before recording stops, while the test objects still exist.
        gConnection.reset();
        MsgBox::stopRecording();
    }

    void saveNew_data();
    void saveNew();
    void failedLineRollsEverythingBack_data() { addEngines(); }
    void failedLineRollsEverythingBack();
    void modify_data() { addEngines(); }
    void modify();
    void modifyRefusedWhenChangedMeanwhile_data();
    void modifyRefusedWhenChangedMeanwhile();
    void twoConnectionsSaveAtOnce_data() { addEngines(); }
    void twoConnectionsSaveAtOnce();
};

void tst_sale_save::saveNew_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("customer");   // A, D or new
    QTest::addColumn<QString>("storedPhone");
    // Each expected line reads product, amount, container flag, price, money. Container lines
    // carry flag 1 with zero price and money.
    QTest::addColumn<QStringList>("stored");   // product,amount,isContainer,price,money
    QTest::addColumn<QString>("totalAmount");

    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const char* tag = e == Engine::SQLite ? "sqlite" : "pg";
        // Water is linked to the bottle, so storing it adds a bottle line with the same amount, 2,
        // and flag 1.
        QTest::addRow("%s: existing address, product with a bottle", tag)
            << e << "幸福路1号" << "5559999" << QStringList{"water,12.5,2"} << "A" << "5559999"
            << QStringList{"water,2,0,12.5,25", "bottle,2,1,0,0"} << "2";
        QTest::addRow("%s: disabled customer's address, empty telephone keeps the stored one", tag)
            << e << " 幸福路2号 " << "" << QStringList{"mineral,8,1"} << "D" << "5550002"
            << QStringList{"mineral,1,0,8,8"} << "1";
        QTest::addRow("%s: new address creates the customer", tag)
            << e << "光明街8号" << "5558888" << QStringList{"mineral,8,3"} << "new" << "5558888"
            << QStringList{"mineral,3,0,8,24"} << "3";
        // The bottle product has no container of its own, so only its own line is stored.
        QTest::addRow("%s: a bottle product has no bottle line", tag)
            << e << "幸福路1号" << "5550001" << QStringList{"bottle,30,1"} << "A" << "5550001"
            << QStringList{"bottle,1,0,30,30"} << "1";
        QTest::addRow("%s: quantity halves to even", tag)
            << e << "幸福路1号" << "5550001" << QStringList{"mineral,8,2.5", "water,12.5,3.5"} << "A" << "5550001"
            << QStringList{"mineral,2,0,8,20", "water,4,0,12.5,43.75", "bottle,4,1,0,0"} << "6";
    }
}

void tst_sale_save::saveNew()
{
    QFETCH(Engine, engine);
    QFETCH(QString, address);
    QFETCH(QString, phone);
    QFETCH(QStringList, lines);
    QFETCH(QString, customer);
    QFETCH(QString, storedPhone);
    QFETCH(QStringList, stored);
    QFETCH(QString, totalAmount);
    DORVEX_USE_DB(engine);
    // Each row reseeds, so ids from an earlier row or engine are never reused.
    F = seedSaleFixture();
    const qint64 customersBefore = countRows("select ID from Customer");

    SaleOrder order = makeOrder(address.trimmed(), phone.trimmed(), lines);
    const qint64 id = SaleStore::SaveNew(order, 1);
    // On failure, the message shows the text of the last recorded box.
    QVERIFY2(id > 0, MsgBox::recorded().empty() ? "" : qPrintable(MsgBox::recorded().back().text));
    QVERIFY(MsgBox::recorded().empty());

    RecordSetPtr sale = OpenRecordset(Sql("select * from Sale where ID=?", {id}));
    QVERIFY(sale && !sale->isEOF());
    const qint64 custId = sale->toInt("CustomerID");
    if (customer == QLatin1String("A")) QCOMPARE(custId, F.custA);
    else if (customer == QLatin1String("D")) QCOMPARE(custId, F.custD);
    else {
        // A new address adds exactly one customer. Its Account equals its own ID, and its
        // CreateDate is today rather than the order's date.
        QCOMPARE(countRows("select ID from Customer"), customersBefore + 1);
        RecordSetPtr c = OpenRecordset(Sql("select * from Customer where ID=?", {custId}));
        QVERIFY(c && !c->isEOF());
        QCOMPARE(c->toInt("Account"), custId);
        QCOMPARE(c->text("Name"), QString());
        QCOMPARE(c->text("Detail"), QStringLiteral("系统自动加入用户！"));
        QCOMPARE(c->toInt("CustType"), 0);
        QCOMPARE(c->text("Status"), QStringLiteral("1"));
        QCOMPARE(c->text("Address"), address);
        QCOMPARE(c->value("CreateDate").toDate(), QDate::currentDate());
        // A second order to the same address finds it.
        QVERIFY(SaleStore::SaveNew(order, 1) > 0);
        QCOMPARE(countRows("select ID from Customer"), customersBefore + 1);
    }
    QCOMPARE(GetFieldByID(custId, "Customer", "Phone"), storedPhone);
    QCOMPARE(sale->amount("TotalAmount").toString(), totalAmount);
    // Compared with the total makeOrder summed, so stored money matches the line prices times the
    // unrounded quantities.
    QCOMPARE(sale->amount("TotalMoney"), order.totalMoney);
    QCOMPARE(sale->amount("TransferFee").toString(), QStringLiteral("5"));
    QCOMPARE(sale->toInt("SenderID"), F.sender);
    QCOMPARE(sale->toInt("UserID"), 1);
    QCOMPARE(sale->text("Detail"), QStringLiteral("上午送"));
    QCOMPARE(sale->value("CreateDate").toDate(), QDate(2026, 3, 5));
    QCOMPARE(sale->text("FinishFlag"), QStringLiteral("0"));
    QCOMPARE(saleLines(id), expand(stored));
}

void tst_sale_save::failedLineRollsEverythingBack()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    F = seedSaleFixture();
    const qint64 customers = countRows("select ID from Customer");
    // The line table vanishes inside the transaction, so the first line insert fails.
    SaleStore::afterSaleInsertHook = [](qint64) { ExecuteSQL("ALTER TABLE Sale_Detail RENAME TO Sale_Detail_gone"); };
    const qint64 id = SaleStore::SaveNew(makeOrder(QStringLiteral("新村3号"), QStringLiteral("5553333"),
                                                   {QStringLiteral("water,12.5,1")}),
                                         1);
    // SaveNew returns -1 on failure and records one box carrying the database error text.
    QCOMPARE(id, qint64(-1));
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    QVERIFY(MsgBox::recorded()[0].text.startsWith(QStringLiteral("更新数据库时出现系统错误，错误信息：")));
    QCOMPARE(countRows("select ID from Customer"), customers);   // the new customer too
    QCOMPARE(countRows("select ID from Sale"), qint64(0));
    QCOMPARE(countRows("select SaleID from Sale_Detail"), qint64(0));
    // After the failure no transaction stays open, and the renamed table rolled back together with
    // the rows.
    QVERIFY(!gConnection->inTransaction());
}

void tst_sale_save::modify()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    F = seedSaleFixture();
    const qint64 id = SaleStore::SaveNew(makeOrder(QStringLiteral("幸福路1号"), QStringLiteral("5550001"),
                                                   {QStringLiteral("water,12.5,2"), QStringLiteral("mineral,8,1")}),
                                         1);
    QVERIFY(id > 0);
    // The snapshot taken right after saving serves as the guard that SaveModified checks.
    const QString snapshot = SaleStore::Snapshot(id);
    QVERIFY(!snapshot.isEmpty());

    // The changed order carries another address and no telephone, yet the checks below show that
    // the customer and its phone stay as stored.
    SaleOrder changed = makeOrder(QStringLiteral("别处9号"), QString(), {QStringLiteral("mineral,8,4")});
    changed.createDate = QDate(2000, 1, 1);   // never written by a modification
    changed.detail = QStringLiteral("改了");
    // The user passed here, 7, replaces the stored UserID, while CreateDate keeps its saved value.
    QCOMPARE(SaleStore::SaveModified(id, changed, snapshot, 7), SaleStore::Outcome::Saved);
    RecordSetPtr sale = OpenRecordset(Sql("select * from Sale where ID=?", {id}));
    QVERIFY(sale && !sale->isEOF());
    QCOMPARE(sale->toInt("CustomerID"), F.custA);
    QCOMPARE(sale->value("CreateDate").toDate(), QDate(2026, 3, 5));
    QCOMPARE(sale->text("FinishFlag"), QStringLiteral("0"));
    QCOMPARE(sale->toInt("UserID"), 7);
    QCOMPARE(sale->text("Detail"), QStringLiteral("改了"));
    // Only the new line counts now: 8 × 4 = 32.
    QCOMPARE(sale->amount("TotalMoney").toString(), QStringLiteral("32"));
    QCOMPARE(saleLines(id), expand({QStringLiteral("mineral,4,0,8,32")}));
    QCOMPARE(GetFieldByID(F.custA, "Customer", "Phone"), QStringLiteral("5550001"));

    // Bottle lines follow the products' current links at every save.
    ExecuteSQL(Sql("update Product set ContainerID=? where ID=?", {F.bottle, F.mineral}));
    // A fresh snapshot is passed because the first modification changed the row.
    QCOMPARE(SaleStore::SaveModified(id, changed, SaleStore::Snapshot(id), 7), SaleStore::Outcome::Saved);
    QCOMPARE(saleLines(id), expand({QStringLiteral("mineral,4,0,8,32"), QStringLiteral("bottle,4,1,0,0")}));
}

void tst_sale_save::modifyRefusedWhenChangedMeanwhile_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("meanwhile");
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const char* tag = e == Engine::SQLite ? "sqlite" : "pg";
        // Each row changes the saved sale in another way between taking the snapshot and
        // modifying.
        QTest::addRow("%s: booked", tag) << e << "update Sale set FinishFlag='1' where ID=?";
        QTest::addRow("%s: paid by a ledger", tag) << e << "update Sale set InMoney=TotalMoney where ID=?";
        QTest::addRow("%s: deleted", tag) << e << "delete from Sale where ID=?";
    }
}

void tst_sale_save::modifyRefusedWhenChangedMeanwhile()
{
    QFETCH(Engine, engine);
    QFETCH(QString, meanwhile);
    DORVEX_USE_DB(engine);
    F = seedSaleFixture();
    const qint64 id = SaleStore::SaveNew(makeOrder(QStringLiteral("幸福路1号"), QStringLiteral("5550001"),
                                                   {QStringLiteral("water,12.5,2")}),
                                         1);
    QVERIFY(id > 0);
    const QString snapshot = SaleStore::Snapshot(id);
    QVERIFY(ExecuteSQL(Sql(meanwhile, {id})));
    // Captured after the change made meanwhile, so equal values afterwards show that the refused
    // modification wrote nothing.
    const QString before = SaleStore::Snapshot(id);
    const QStringList linesBefore = saleLines(id);
    // Clears the boxes so that only the refusal's box is counted.
    MsgBox::clearRecorded();

    QCOMPARE(SaleStore::SaveModified(id, makeOrder(QString(), QString(), {QStringLiteral("mineral,8,9")}), snapshot, 1),
             SaleStore::Outcome::Changed);
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    QCOMPARE(MsgBox::recorded()[0].title, QStringLiteral("错误"));
    QCOMPARE(SaleStore::Snapshot(id), before);
    QCOMPARE(saleLines(id), linesBefore);
    QVERIFY(!gConnection->inTransaction());
}

void tst_sale_save::twoConnectionsSaveAtOnce()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    // SQLite allows one writer per file, so only PostgreSQL runs this case.
    if (engine == Engine::SQLite) QSKIP("the standard edition's file has one writer at a time");
    F = seedSaleFixture();
    std::unique_ptr<Connection> other = TestDb::secondConnection(engine);
    QVERIFY(other);
    qint64 otherId = -1;
    // While this save holds its transaction, another workstation stores a whole order.
    SaleStore::afterSaleInsertHook = [&](qint64) {
        // Cleared first, so the nested SaveNew does not run this hook again.
        SaleStore::afterSaleInsertHook = nullptr;
        // Swapping makes the nested save use the second connection. The swap back returns the
        // outer save to its own connection and open transaction.
        std::swap(gConnection, other);
        otherId = SaleStore::SaveNew(makeOrder(QStringLiteral("光明街8号"), QString(), {QStringLiteral("mineral,8,5")}), 2);
        std::swap(gConnection, other);
    };
    const qint64 mine = SaleStore::SaveNew(
        makeOrder(QStringLiteral("幸福路1号"), QString(), {QStringLiteral("water,12.5,1")}), 1);
    QVERIFY(mine > 0);
    QVERIFY(otherId > 0);
    // Concurrent saves must receive distinct ids, and each keeps its own lines.
    QVERIFY(mine != otherId);
    QCOMPARE(saleLines(mine), expand({QStringLiteral("water,1,0,12.5,12.5"), QStringLiteral("bottle,1,1,0,0")}));
    QCOMPARE(saleLines(otherId), expand({QStringLiteral("mineral,5,0,8,40")}));
    QCOMPARE(GetFieldByID(mine, "Sale", "CustomerID").toLongLong(), F.custA);
}

QTEST_MAIN(tst_sale_save)
#include "tst_sale_save.moc"
