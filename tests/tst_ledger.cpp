// The sales ledger: the twelve balance operations on open, settled, booked and vanished orders, deleting one
// order and every open order (with a failure half-way), the footer totals and owed text under the default and
// an empty filter, row colours, the sale form's modes, rights, and the refused close.
#include "core/CommandState.h"
#include "core/Globals.h"
#include "ledger_fixture.h"
#include "sales/frmSale.h"
#include "sales/frmSaleAdmin.h"
#include <QMdiArea>
#include <QMdiSubWindow>

using Engine = TestDb::Engine;
using namespace ledger;

namespace {

// What the single-order operations do, as the operator sees it.
struct SingleOp {
    // Name of the ledger slot, looked up by string through QMetaObject::invokeMethod, so it must
    // match a slot of frmSaleAdmin exactly.
    const char* slot;
    // Column the operation writes; each forward operation and the undo after it share one, e.g.
    // InMoney and OutMoney both write InMoney.
    const char* done;
    // Only tested for null: the value the column gets comes from dueFor(done), not from the column
    // named here.
    const char* due;           // nullptr: back to 0
    // Null means the operation asks no Yes/No question, so no "no" row is generated for it and no
    // question is expected before the outcome.
    const char* confirm;       // %1: the order's ID
    // The one box expected when no grid row is current.
    const char* select;
    // Expected without a question when the order was booked as the list was read, and after the
    // question when it was booked later; InMoney also shows it for an order already settled.
    const char* refuse;
    // Only InMoney reports success; for the others nothing follows a successful question.
    const char* success;       // %1: the order's ID
};

// Six operations in pairs, each one followed by its undo on the same column; the index into this
// table is the "op" test column.
const SingleOp kSingle[] = {
    {"InMoney", "InMoney", "TotalMoney", nullptr, "请先选定要处理的单据！", "该单据已经入帐或已经收款成功，不能再收款！",
     "成功收到%1号单据销售款：人民币37.5元！"},
    {"OutMoney", "InMoney", nullptr, "你确认要为单据：%1办理退款?", "请先选定要处理的单据！", "该单据已经入帐不能再退款！",
     nullptr},
    {"OutAmount", "OutAmount", "TotalAmount", nullptr, "请先选定要处理的单据！", "单据已入帐！", nullptr},
    {"InAmount", "OutAmount", nullptr, "你确认要撤销原始单据号为%1的单据出库吗？", "请先选定您要重置的单据！",
     "此单据已被审核入帐，不能再重置！", nullptr},
    {"InContainer", "InContainer", "TotalContainer", nullptr, "请先选定要处理的单据！", "单据已入帐！", nullptr},
    {"OutContainer", "InContainer", nullptr, "你确认要撤销对原始单据号为%1的单据回收空瓶吗？",
     "请先选定您要重置的单据！", "此单据已被审核入帐，不能再重置！", nullptr},
};

// Expected after any question when the order was deleted after the list was read.
const char* const kVanished = "该单据已不存在（已被删除），未做任何更改！";

// Due value of the fixture order for a done column.
QString dueFor(const QString& done)
{
    if (done == QLatin1String("InMoney")) return QStringLiteral("37.5");
    if (done == QLatin1String("OutAmount")) return QStringLiteral("3");
    return QStringLiteral("2");
}

// An order with one done column at a value.
Order orderWith(const QString& done, const QString& value, const QString& finish)
{
    // Every other field keeps the Order defaults; only the finish flag and one done column are
    // set.
    Order o;
    o.finish = finish;
    // At most one of the three branches applies; any other column name leaves the order at its
    // defaults.
    if (done == QLatin1String("InMoney")) o.inMoney = value;
    if (done == QLatin1String("OutAmount")) o.outAmount = value;
    if (done == QLatin1String("InContainer")) o.inContainer = value;
    return o;
}

// Records the boxes instead of showing them: each Yes/No question gets r and every other box OK,
// so one call fixes the answer for all questions an operation asks.
void answer(MsgBox::Result r)
{
    MsgBox::startRecording([r](const MsgBox::Shown& s) { return s.buttons == MsgBox::YesNo ? r : MsgBox::IdOK; });
}

}  // namespace

class tst_Ledger : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void singleOrderOperations_data();
    void singleOrderOperations();
    void bulkOperations_data();
    void bulkOperations();
    void deleteData_data();
    void deleteData();
    void deleteAll_data();
    void deleteAll();
    void deleteAllDeletesWhatItCounted_data();
    void deleteAllDeletesWhatItCounted();
    void deleteAllFailsHalfway_data();
    void deleteAllFailsHalfway();
    void footerAndDefaultFilter_data();
    void footerAndDefaultFilter();
    void rowColours();
    void saleFormModes();
    void rightsCheckedInTheOperation();
    void ticketAndFilterHooks();
    void closeRefused();

private:
    frmSaleAdmin* open();
    // The customer made by each test; bulk and delete tests narrow the list's filter to it.
    qint64 mCust = 0;
};

void tst_Ledger::init()
{
    // Reset in both init and cleanup so no test starts from, or leaves, command state set by
    // another.
    ResetCommandState();
    Modal::setHandler(nullptr);
    // A recorder left from the previous test would otherwise answer this test's boxes.
    MsgBox::stopRecording();
}

void tst_Ledger::cleanup()
{
    Modal::setHandler(nullptr);
    MsgBox::stopRecording();
    ResetCommandState();
}

// Loads the sales ledger on the fixture database (AutoDataRefresh "1").
frmSaleAdmin* tst_Ledger::open()
{
    // With "1" Form_Load reads the rows at once; footerAndDefaultFilter shows that "0" leaves the
    // grid empty until DataRefresh.
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    // The window comes from instance() and the tests never delete it; each call loads it again
    // through Form_Load.
    frmSaleAdmin* w = frmSaleAdmin::instance();
    w->Form_Load();
    return w;
}

// ---------------------------------------------------------------------------------------------------------

void tst_Ledger::singleOrderOperations_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("state");
    // open: the operation has something to do; settled: it has not; booked: booked when the list was read;
    // bookedElsewhere / vanished: booked or deleted after the list was read; no: the question answered No;
    // noRow: nothing selected.
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const char* en = e == Engine::SQLite ? "sqlite" : "pg";
        for (int i = 0; i < int(std::size(kSingle)); ++i) {
            // Rows per engine and operation: SQLite runs these six states plus "no" where a
            // question is asked, 6+7+6+7+6+7 = 39 rows; PostgreSQL runs only two states per
            // operation, 12 rows.
            QStringList states{"open", "settled", "booked", "bookedElsewhere", "vanished", "noRow"};
            if (kSingle[i].confirm) states << "no";
            if (e == Engine::PostgreSQL) states = QStringList{"open", "bookedElsewhere"};
            for (const QString& s : states)
                QTest::addRow("%s %s %s", en, kSingle[i].slot, qPrintable(s)) << e << i << s;
        }
    }
}

void tst_Ledger::singleOrderOperations()
{
    QFETCH(Engine, engine);
    QFETCH(int, op);
    QFETCH(QString, state);
    DORVEX_USE_DB(engine);
    const SingleOp& d = kSingle[op];
    const QString done = QString::fromLatin1(d.done);
    // Example: for OutMoney due is null, so due is "0" and undone is dueFor("InMoney") = "37.5";
    // for InMoney due is "37.5" and undone "0".
    const QString due = d.due ? dueFor(done) : QStringLiteral("0");
    const QString undone = d.due ? QStringLiteral("0") : dueFor(done);
    // The value before: "settled" starts where the operation would take it.
    const QString before = state == QLatin1String("settled") ? due : undone;

    mCust = addCustomer(QStringLiteral("幸福路1号"), 101);
    // A second order for the same customer that every operation must leave at its defaults.
    const qint64 other = addOrder(mCust);
    // A "booked" order is flagged at creation, so the list already shows it as booked.
    const qint64 id = addOrder(mCust, orderWith(done, before, state == QLatin1String("booked") ? "1" : "0"));
    frmSaleAdmin* w = open();
    QCOMPARE(w->dbgMain->rowCount(), 2);
    if (state != QLatin1String("noRow")) QVERIFY(selectRow(w, id));
    else w->dbgMain->MoveNext(), w->dbgMain->MoveNext();   // past the last row: nothing current
    // These changes come after the list was read, so the grid still shows the old state and the
    // operation must read the database again to notice them.
    if (state == QLatin1String("bookedElsewhere")) QVERIFY(ExecuteSQL(Sql("update Sale set FinishFlag='1' where ID=?", {id})));
    if (state == QLatin1String("vanished")) QVERIFY(ExecuteSQL(Sql("delete from Sale where ID=?", {id})));

    // Only the "no" state answers No; every other state answers Yes to any question.
    answer(state == QLatin1String("no") ? MsgBox::IdNo : MsgBox::IdYes);
    QVERIFY(QMetaObject::invokeMethod(w, d.slot));

    QStringList expected;
    // Only operations with a confirm text expect a question, filled with the order ID.
    const QString ask = d.confirm ? QString::fromUtf8(d.confirm).arg(id) : QString();
    QString after = before;
    // Example: OutMoney bookedElsewhere expects the question with the ID and then the refusal, and
    // the column stays at 37.5; a "no" row takes the last branch and expects only the question,
    // with the value unchanged.
    if (state == QLatin1String("noRow")) {
        expected << QString::fromUtf8(d.select);
    } else if (state == QLatin1String("booked") ||
               (state == QLatin1String("settled") && qstrcmp(d.slot, "InMoney") == 0)) {
        expected << QString::fromUtf8(d.refuse);
    } else {
        if (!ask.isEmpty()) expected << ask;
        if (state == QLatin1String("open") || state == QLatin1String("settled")) {
            after = due;
            if (d.success) expected << QString::fromUtf8(d.success).arg(id);
        } else if (state == QLatin1String("bookedElsewhere")) {
            expected << QString::fromUtf8(d.refuse);
        } else if (state == QLatin1String("vanished")) {
            expected << QString::fromUtf8(kVanished);
            // The marker the test expects from stored() for a row that no longer exists.
            after = QStringLiteral("gone");
        }
    }
    QCOMPARE(boxTexts(), expected);
    QCOMPARE(stored(id, done), after);
    QCOMPARE(stored(other, done), QStringLiteral("0"));   // the other order is untouched
    // The fixture order's two lines must survive any operation on the other order.
    QCOMPARE(lineCount(other), 2);
    if (state == QLatin1String("open")) {   // the list was refreshed and shows the change
        QVERIFY(selectRow(w, id));
        // The current row is read through the clone; with no clone, or a clone that cannot be
        // moved, the empty string makes the comparison fail.
        QCOMPARE(w->rsClone && w->moveCloneToCurrent() ? w->rsClone->amount(done).toString()
                                                      : QString(), due);
    }
    if (state == QLatin1String("vanished")) QVERIFY(!selectRow(w, id));   // refreshed without it
}

// ---------------------------------------------------------------------------------------------------------

void tst_Ledger::bulkOperations_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("done");
    QTest::addColumn<QString>("due");        // the value the open orders get
    QTest::addColumn<QString>("undone");     // the value they start with
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("success");
    QTest::addColumn<bool>("yes");
    // An empty ok text means no success box is expected after Yes.
    struct B { const char* slot; const char* done; const char* due; const char* undone; const char* q; const char* ok; };
    const B ops[] = {
        {"InAllMoney", "InMoney", "37.5", "0", "你确认要为所有未入帐单据办理收款吗？", "所有未入帐单据收款成功！"},
        {"OutAllMoney", "InMoney", "0", "37.5", "你确认要为所有未入帐单据办理退款吗？", ""},
        {"OutAllAmount", "OutAmount", "3", "0", "你要对所有未入库单据进行出库操作？", ""},
        {"InAllAmount", "OutAmount", "0", "3", "你确认要搞撤销对所有未入帐单据的出库吗？", ""},
        {"InAllContainer", "InContainer", "2", "0", "你要对所有未入库单据进行回收空瓶操作？", ""},
        {"OutAllContainer", "InContainer", "0", "2", "你确认要搞撤销对所有未入帐单据的空瓶回收吗？", ""},
    };
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL})
        for (const B& b : ops)
            for (bool yes : {true, false}) {
                // PostgreSQL runs only the Yes rows: 12 SQLite rows, 6 PostgreSQL rows.
                if (e == Engine::PostgreSQL && !yes) continue;
                QTest::addRow("%s %s %s", e == Engine::SQLite ? "sqlite" : "pg", b.slot, yes ? "yes" : "no")
                    << e << b.slot << b.done << b.due << b.undone << QString::fromUtf8(b.q) << QString::fromUtf8(b.ok)
                    << yes;
            }
}

void tst_Ledger::bulkOperations()
{
    QFETCH(Engine, engine);
    QFETCH(QString, slot);
    QFETCH(QString, done);
    QFETCH(QString, due);
    QFETCH(QString, undone);
    QFETCH(QString, question);
    QFETCH(QString, success);
    QFETCH(bool, yes);
    DORVEX_USE_DB(engine);
    mCust = addCustomer(QStringLiteral("幸福路1号"), 101);
    const qint64 cust2 = addCustomer(QStringLiteral("幸福路2号"), 102);
    Order o = orderWith(done, undone, "0");
    const qint64 mine = addOrder(mCust, o);
    o.date = QDate::currentDate().addDays(-30);
    // Thirty days old and for another customer, so the list does not show it, yet the checks below
    // expect the bulk operation to change it too.
    const qint64 hidden = addOrder(cust2, o);             // open, hidden by the list's filter
    o.finish = "1";
    // A booked order of the listed customer, older than today, so the default filter also leaves
    // it out.
    const qint64 booked = addOrder(mCust, o);             // booked: never changed
    frmSaleAdmin* w = open();
    // The extra condition binds the customer ID; after DataRefresh only "mine" is listed, hence
    // one row.
    w->curFilterSQL += Sql(" AND Sale.CustomerID=?", {mCust});
    w->DataRefresh();
    QCOMPARE(w->dbgMain->rowCount(), 1);

    answer(yes ? MsgBox::IdYes : MsgBox::IdNo);
    QVERIFY(QMetaObject::invokeMethod(w, slot.toLatin1().constData()));
    QStringList expected{question};
    if (yes && !success.isEmpty()) expected << success;
    QCOMPARE(boxTexts(), expected);
    const QString want = yes ? due : undone;
    QCOMPARE(stored(mine, done), want);
    QCOMPARE(stored(hidden, done), want);
    // Booked orders keep their starting value whatever the answer.
    QCOMPARE(stored(booked, done), undone);
    QCOMPARE(lineCount(mine), 2);

    if (slot == QLatin1String("InAllMoney") && yes) {
        // With no open order left there is nothing to report as received.
        QVERIFY(ExecuteSQL(Sql("update Sale set FinishFlag='1'")));
        answer(MsgBox::IdYes);
        w->InAllMoney();
        QCOMPARE(boxTexts(), QStringList({question, QStringLiteral("没有未入帐的单据，未做任何更改！")}));
    }
}

// ---------------------------------------------------------------------------------------------------------

void tst_Ledger::deleteData_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("state");
    // Six SQLite states; PostgreSQL runs only open and bookedElsewhere.
    for (const char* s : {"open", "no", "booked", "bookedElsewhere", "vanished", "noRow"})
        QTest::addRow("sqlite %s", s) << Engine::SQLite << QString::fromLatin1(s);
    QTest::addRow("pg open") << Engine::PostgreSQL << QStringLiteral("open");
    QTest::addRow("pg bookedElsewhere") << Engine::PostgreSQL << QStringLiteral("bookedElsewhere");
}

void tst_Ledger::deleteData()
{
    QFETCH(Engine, engine);
    QFETCH(QString, state);
    DORVEX_USE_DB(engine);
    mCust = addCustomer(QStringLiteral("幸福路1号"), 101);
    const qint64 other = addOrder(mCust);
    Order o;
    o.finish = state == QLatin1String("booked") ? "1" : "0";
    const qint64 id = addOrder(mCust, o);
    frmSaleAdmin* w = open();
    // MoveLast then MoveNext leaves the grid past its last row, with nothing current.
    if (state == QLatin1String("noRow")) w->dbgMain->MoveLast(), w->dbgMain->MoveNext();
    else QVERIFY(selectRow(w, id));
    if (state == QLatin1String("bookedElsewhere")) QVERIFY(ExecuteSQL(Sql("update Sale set FinishFlag='1' where ID=?", {id})));
    if (state == QLatin1String("vanished")) QVERIFY(ExecuteSQL(Sql("delete from Sale where ID=?", {id})));

    answer(state == QLatin1String("no") ? MsgBox::IdNo : MsgBox::IdYes);
    w->DeleteData();

    const QString ask = QStringLiteral("你确认要删除原始单据号为%1的单据吗？").arg(id);
    const QString booked = QStringLiteral("此单据已被审核入帐，不能再删除！");
    QStringList expected;
    // An order booked as the list was read is refused before the question; one booked later is
    // refused after it; a vanished one gets the question and then the vanished notice; open and
    // "no" see only the question.
    if (state == QLatin1String("noRow")) expected << QStringLiteral("请先选定您要删除或作废的单据！");
    else if (state == QLatin1String("booked")) expected << booked;
    else if (state == QLatin1String("bookedElsewhere")) expected << ask << booked;
    else if (state == QLatin1String("vanished")) expected << ask << QString::fromUtf8(kVanished);
    else expected << ask;
    QCOMPARE(boxTexts(), expected);

    // Only an open order answered Yes is deleted; "no" keeps it.
    const bool deleted = state == QLatin1String("open");
    QCOMPARE(stored(id, "TotalMoney") == QLatin1String("gone"), deleted || state == QLatin1String("vanished"));
    // A vanished order keeps its two lines, since the test deleted only its Sale row; a deleted
    // order loses both.
    QCOMPARE(lineCount(id), deleted ? 0 : 2);
    QCOMPARE(lineCount(other), 2);
    QCOMPARE(stored(other, "TotalMoney"), QStringLiteral("37.5"));
    if (deleted) QCOMPARE(w->dbgMain->rowCount(), 1);   // refreshed
    // No path through DeleteData may leave a transaction open.
    QVERIFY(!gConnection->inTransaction());
}

// ---------------------------------------------------------------------------------------------------------

void tst_Ledger::deleteAll_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QList<int>>("answers");   // 1 Yes, 0 No, in order
    QTest::addColumn<bool>("noOpenOrders");
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const char* en = e == Engine::SQLite ? "sqlite" : "pg";
        // "yes no" answers Yes to the first question and No to the second; "nothing open" answers
        // Yes twice but all orders are booked.
        QTest::addRow("%s yes yes", en) << e << QList<int>{1, 1} << false;
        QTest::addRow("%s no", en) << e << QList<int>{0} << false;
        QTest::addRow("%s yes no", en) << e << QList<int>{1, 0} << false;
        QTest::addRow("%s nothing open", en) << e << QList<int>{1, 1} << true;
    }
}

void tst_Ledger::deleteAll()
{
    QFETCH(Engine, engine);
    QFETCH(QList<int>, answers);
    QFETCH(bool, noOpenOrders);
    DORVEX_USE_DB(engine);
    mCust = addCustomer(QStringLiteral("幸福路1号"), 101);
    const qint64 cust2 = addCustomer(QStringLiteral("幸福路2号"), 102);
    Order o;
    // With noOpenOrders all three orders are booked.
    o.finish = noOpenOrders ? "1" : "0";
    const qint64 open1 = addOrder(mCust, o);
    o.date = QDate::currentDate().addDays(-3);
    // Hidden from the list but still counted: the count question expects 2 open orders (open1 and
    // open2), or 0 when none are open.
    const qint64 open2 = addOrder(cust2, o);   // hidden by the filter below
    o.finish = "1";
    const qint64 booked = addOrder(mCust, o);
    frmSaleAdmin* w = open();
    w->curFilterSQL += Sql(" AND Sale.CustomerID=?", {mCust});
    w->DataRefresh();

    QList<int> pending = answers;
    // Answers are used in order; once the list runs out every further box gets No.
    MsgBox::startRecording([&](const MsgBox::Shown&) {
        return !pending.isEmpty() && pending.takeFirst() == 1 ? MsgBox::IdYes : MsgBox::IdNo;
    });
    w->DeleteAll();

    const int found = noOpenOrders ? 0 : 2;
    QStringList expected{QStringLiteral("你确认要删除所有未入帐单据吗？？")};
    // The second question comes only after Yes to the first, even when it counts 0 orders.
    if (answers.first() == 1) expected << QStringLiteral("共找到 %1条未入帐单据，你确认要删除吗？").arg(found);
    QCOMPARE(boxTexts(), expected);
    if (expected.size() == 2) {
        QCOMPARE(MsgBox::recorded()[1].icon, MsgBox::Critical);
        QCOMPARE(MsgBox::recorded()[1].title, QStringLiteral("再次确认"));
    }
    // Orders go only after Yes twice with something open; "yes no" and "nothing open" keep all of
    // them.
    const bool gone = answers == QList<int>{1, 1} && !noOpenOrders;
    for (qint64 id : {open1, open2}) {
        QCOMPARE(stored(id, "TotalMoney") == QLatin1String("gone"), gone);
        QCOMPARE(lineCount(id), gone ? 0 : 2);
    }
    QCOMPARE(stored(booked, "TotalMoney"), QStringLiteral("37.5"));
    QCOMPARE(lineCount(booked), 2);
    // Whatever the path, every Sale row ends with FinishFlag '0' or '1'.
    QCOMPARE(count(Sql("select count(*) from Sale where FinishFlag not in ('0','1')")), 0);
    QVERIFY(!gConnection->inTransaction());
}

void tst_Ledger::deleteAllDeletesWhatItCounted_data() { addDeleteAllRaceRows(); }

// Another workstation saves an order while "共找到 n条" is on the screen. A new order stays open; an order whose
// key was drawn before the count but that is stored only now lies among the counted ones, and brings the
// question again with the new count.
void tst_Ledger::deleteAllDeletesWhatItCounted()
{
    QFETCH(Engine, engine);
    QFETCH(bool, drawnBefore);
    DORVEX_USE_DB(engine);
    mCust = addCustomer(QStringLiteral("幸福路1号"), 101);
    frmSaleAdmin* w = open();
    // The action runs DeleteAll; the predicate picks the box titled 再次确认, the second question, as
    // the point where the other workstation's order comes in.
    DeleteAllRace r = deleteAllRace(
        engine, drawnBefore, [&] { return addOrder(mCust); },
        [](const MsgBox::Shown& s) { return s.title == QStringLiteral("再次确认"); }, [w] { w->DeleteAll(); });
    QVERIFY(r.ok);

    QStringList expected{QStringLiteral("你确认要删除所有未入帐单据吗？？"),
                         QStringLiteral("共找到 2条未入帐单据，你确认要删除吗？")};
    // An order whose key was drawn earlier brings a third question counting 3 and is expected
    // deleted with the named ones; otherwise the new order must stay open with both its lines.
    if (drawnBefore) {
        expected << QStringLiteral("共找到 3条未入帐单据，你确认要删除吗？");
        r.named.push_back(r.late);
    } else {
        QCOMPARE(stored(r.saved, "FinishFlag"), QStringLiteral("0"));
        QCOMPARE(lineCount(r.saved), 2);
    }
    QCOMPARE(boxTexts(), expected);
    for (qint64 id : r.named) {
        QCOMPARE(stored(id, "TotalMoney"), QStringLiteral("gone"));
        QCOMPARE(lineCount(id), 0);
    }
    QCOMPARE(count(Sql("select count(*) from Sale where FinishFlag not in ('0','1')")), 0);
    QVERIFY(!gConnection->inTransaction());
}

void tst_Ledger::deleteAllFailsHalfway_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("sqlite") << Engine::SQLite;
    QTest::newRow("pg") << Engine::PostgreSQL;
}

void tst_Ledger::deleteAllFailsHalfway()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    mCust = addCustomer(QStringLiteral("幸福路1号"), 101);
    const qint64 a = addOrder(mCust), b = addOrder(mCust);
    // Deleting an order row fails after the lines have been deleted.
    if (engine == Engine::SQLite) {
        // The trigger aborts every delete on Sale; the existing comment states that the lines are
        // deleted before the order rows.
        QVERIFY(ExecuteSQL(Sql("CREATE TRIGGER NoSaleDelete BEFORE DELETE ON Sale BEGIN SELECT RAISE(ABORT,'locked'); END")));
    } else {
        // PostgreSQL triggers need a function, written here in plpgsql, that raises the error.
        QVERIFY(ExecuteSQL(Sql("CREATE FUNCTION no_delete() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'locked'; END $$ "
                               "LANGUAGE plpgsql")));
        QVERIFY(ExecuteSQL(Sql("CREATE TRIGGER NoSaleDelete BEFORE DELETE ON Sale FOR EACH ROW EXECUTE FUNCTION no_delete()")));
    }
    frmSaleAdmin* w = open();
    // Three boxes are expected: the two questions, then the database error.
    MsgBox::startRecording();   // Yes to both questions
    w->DeleteAll();
    QCOMPARE(MsgBox::recorded().size(), size_t(3));
    QVERIFY(MsgBox::recorded()[2].text.startsWith(QStringLiteral("更新数据库时出现系统错误，错误信息：")));
    for (qint64 id : {a, b}) {
        // After the failure both orders and their lines are back, and both are still open.
        QCOMPARE(stored(id, "TotalMoney"), QStringLiteral("37.5"));
        QCOMPARE(lineCount(id), 2);
    }
    QCOMPARE(count(Sql("select count(*) from Sale where FinishFlag='0'")), 2);
    QVERIFY(!gConnection->inTransaction());
}

// ---------------------------------------------------------------------------------------------------------

void tst_Ledger::footerAndDefaultFilter_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("sqlite") << Engine::SQLite;
    QTest::newRow("pg") << Engine::PostgreSQL;
}

void tst_Ledger::footerAndDefaultFilter()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    mCust = addCustomer(QStringLiteral("幸福路1号"), 101);
    const QDate old = QDate::currentDate().addDays(-10);
    Order o;
    o.inMoney = "10";
    // todayOpen received 10; todayBooked received 37.5 with 2 bottles back; oldBooked is the same
    // but ten days old; oldOpen received 0.25 with 1 bottle back, total 12.75.
    const qint64 todayOpen = addOrder(mCust, o);
    o.finish = "1";
    o.inMoney = "37.5";
    o.inContainer = "2";
    const qint64 todayBooked = addOrder(mCust, o);
    o.date = old;
    const qint64 oldBooked = addOrder(mCust, o);
    o.finish = "0";
    o.inMoney = "0.25";
    o.inContainer = "1";
    o.totalMoney = "12.75";
    const qint64 oldOpen = addOrder(mCust, o);

    // With "0" Form_Load reads nothing, so the grid and its footers stay empty until DataRefresh.
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("0"));
    frmSaleAdmin* w = frmSaleAdmin::instance();
    w->Form_Load();
    QCOMPARE(w->dbgMain->rowCount(), 0);   // nothing read at opening
    QCOMPARE(w->dbgMain->footerText(3), QString());
    w->DataRefresh();

    // Open orders and today's orders; newest first.
    QStringList ids;
    for (int r = 0; r < w->dbgMain->rowCount(); ++r) ids << w->dbgMain->text(r, 0);
    // oldOpen comes first although it is ten days old: it was added last; oldBooked is neither
    // open nor from today, so it is left out.
    QCOMPARE(ids, QStringList({QString::number(oldOpen), QString::number(todayBooked), QString::number(todayOpen)}));
    Q_UNUSED(oldBooked);
    auto footers = [w] {
        QStringList f;
        // Footer columns 1 to 9; the owed text is money less received, 87.75 - 47.75 = 40, and
        // bottles less those back, 6 - 3 = 3.
        for (int c = 1; c < 10; ++c) f << w->dbgMain->footerText(c);
        return f;
    };
    // money 37.5+37.5+12.75, received 10+37.5+0.25; amount 3 each; bottles 2 each, back 0+2+1.
    QCOMPARE(footers(), QStringList({"合      计", "", "87.75", "47.75", "9", "0", "6", "3",
                                     "共欠钱：40元       欠瓶：3个"}));

    // An empty filter lists every order and totals all of them.
    w->curFilterSQL.clear();
    w->DataRefresh();
    // Adding oldBooked gives 125.25 and 85.25, but it is fully paid and all its bottles are back,
    // so the owed text stays 40 and 3.
    QCOMPARE(w->dbgMain->rowCount(), 4);
    QCOMPARE(footers(), QStringList({"合      计", "", "125.25", "85.25", "12", "0", "8", "5",
                                     "共欠钱：40元       欠瓶：3个"}));

    // A filter that finds nothing: zeros.
    w->curFilterSQL = Sql(" AND Sale.ID=?", {qint64(-1)});
    w->DataRefresh();
    QCOMPARE(w->dbgMain->rowCount(), 0);
    QCOMPARE(footers(), QStringList({"合      计", "", "0", "0", "0", "0", "0", "0", "共欠钱：0元       欠瓶：0个"}));
}

void tst_Ledger::rowColours()
{
    DORVEX_USE_DB(Engine::SQLite);
    mCust = addCustomer(QStringLiteral("幸福路1号"), 101);
    Order settled;
    settled.outAmount = "3";
    settled.inMoney = "37.5";
    settled.inContainer = "2";
    const qint64 openSettled = addOrder(mCust, settled);
    settled.finish = "1";
    const qint64 bookedSettled = addOrder(mCust, settled);
    Order owes = settled;
    // Booked but 7.5 short of the 37.5 total.
    owes.inMoney = "30";   // booked, money still owed
    const qint64 bookedOwing = addOrder(mCust, owes);
    Order bottles = settled;
    bottles.finish = "0";
    // Open, with one of its two bottles not back.
    bottles.inContainer = "1";
    const qint64 openOwingBottles = addOrder(mCust, bottles);
    frmSaleAdmin* w = open();

    const QColor blue(0, 0, 255), grey(224, 224, 224);
    // Returns an empty RowStyle, with invalid colours, when the ID is not in the grid.
    auto styleOf = [w](qint64 id) {
        for (int r = 0; r < w->dbgMain->rowCount(); ++r)
            if (w->dbgMain->text(r, 0) == QString::number(id)) return w->dbgMain->rowStyle(r);
        return DataGrid::RowStyle{};
    };
    QCOMPARE(styleOf(openSettled).foreground.isValid(), false);
    QCOMPARE(styleOf(openSettled).background.isValid(), false);
    // A booked, fully settled row gets a grey background and keeps the default text colour; rows
    // still owing money or bottles get blue text, booked or not.
    QCOMPARE(styleOf(bookedSettled).background, grey);
    QCOMPARE(styleOf(bookedSettled).foreground.isValid(), false);
    QCOMPARE(styleOf(bookedOwing).foreground, blue);
    QCOMPARE(styleOf(openOwingBottles).foreground, blue);
}

void tst_Ledger::saleFormModes()
{
    DORVEX_USE_DB(Engine::SQLite);
    QCOMPARE(addProduct(), 1);
    mCust = addCustomer(QStringLiteral("幸福路1号"), 101);
    const qint64 openId = addOrder(mCust);
    Order b;
    b.finish = "1";
    const qint64 bookedId = addOrder(mCust, b);
    frmSaleAdmin* w = open();

    int shownMode = -1;
    long shownId = -1;
    int forms = 0;
    Modal::setHandler([&](QWidget* win) {
        if (auto* f = qobject_cast<frmSale*>(win)) {
            ++forms;
            shownMode = f->mActionType;
            shownId = f->mCurID;
            // Each form shown adds an order, so a refresh afterwards lists one more row.
            addOrder(mCust);   // as if the operator had saved an order
        }
        return 0;
    });
    MsgBox::startRecording();

    QVERIFY(selectRow(w, bookedId));
    w->EditData();
    // A booked order opens in mode 0 from EditData; an open one opens in mode 2 by double click.
    QCOMPARE(shownMode, 0);
    QCOMPARE(shownId, long(bookedId));
    QVERIFY(selectRow(w, openId));
    w->dbgMain_DblClick();
    QCOMPARE(shownMode, 2);
    QCOMPARE(shownId, long(openId));
    QCOMPARE(forms, 2);
    // Two fixture orders plus one per form shown: 4.
    QCOMPARE(w->dbgMain->rowCount(), 4);   // AutoDataRefresh "1": refreshed after each
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("0"));
    // AddNew opens mode 1; with AutoDataRefresh now "0" the grid keeps 4 rows until DataRefresh
    // shows 5.
    w->AddNew();
    QCOMPARE(shownMode, 1);
    QCOMPARE(w->dbgMain->rowCount(), 4);   // not refreshed
    w->DataRefresh();
    QCOMPARE(w->dbgMain->rowCount(), 5);

    // No current row: the hint, and no form.
    w->dbgMain->MoveLast();
    w->dbgMain->MoveNext();
    w->EditData();
    // The count stays 3: no form opened, and the hint is the only box recorded since recording
    // started.
    QCOMPARE(forms, 3);
    QCOMPARE(boxTexts(), QStringList({QStringLiteral("请先选定您要编辑的记录！")}));

    // The operations the sales ledger does not offer do nothing.
    MsgBox::clearRecorded();
    // The three slots exist, since invokeMethod succeeds, but show no box.
    QVERIFY(QMetaObject::invokeMethod(w, "FinishToday"));
    QVERIFY(QMetaObject::invokeMethod(w, "PrintSale"));
    QVERIFY(QMetaObject::invokeMethod(w, "ShowFilter"));
    QVERIFY(MsgBox::recorded().empty());
}

void tst_Ledger::rightsCheckedInTheOperation()
{
    DORVEX_USE_DB(Engine::SQLite);
    QCOMPARE(addProduct(), 1);
    mCust = addCustomer(QStringLiteral("幸福路1号"), 101);
    const qint64 id = addOrder(mCust);
    // An operator without the payment, delivery and sales rights.
    const qint64 user = ExecuteInsert(Sql("insert into SysUser(name,pwd,rolestring,detail,status,StationID) "
                                          "values ('收银','','10001111','',?,1)", {QStringLiteral("1")}));
    frmSaleAdmin* w = open();
    QVERIFY(selectRow(w, id));
    // Rights change after the list is open and the row selected, so the checks must happen when
    // each operation runs.
    ApplyUserRights(long(user));
    QVERIFY(!HasRight(RightMoney));
    bool formShown = false;
    Modal::setHandler([&](QWidget*) { formShown = true; return 0; });
    MsgBox::startRecording();
    const QString refused = QStringLiteral("您没有执行此项操作的权限！");
    // Each refused operation shows exactly the one refusal box.
    for (const char* op : {"InMoney", "InAllMoney", "OutAmount", "OutAllAmount", "AddNew", "DeleteData", "DeleteAll"}) {
        MsgBox::clearRecorded();
        QVERIFY(QMetaObject::invokeMethod(w, op));
        QCOMPARE(boxTexts(), QStringList{refused});
    }
    // The refused AddNew opened no form.
    QVERIFY(!formShown);
    // Without the sales right an open order is only shown, not opened for a change.
    int mode = -1;
    Modal::setHandler([&](QWidget* win) {
        if (auto* f = qobject_cast<frmSale*>(win)) mode = f->mActionType;
        return 0;
    });
    w->EditData();
    // Mode 0 even for an open order, and neither money nor amount was written.
    QCOMPARE(mode, 0);
    QCOMPARE(stored(id, "InMoney"), QStringLiteral("0"));
    QCOMPARE(stored(id, "OutAmount"), QStringLiteral("0"));
    // The bottle right is held: that operation runs.
    MsgBox::clearRecorded();
    // No refusal is checked for this call; the bottle column is expected at 2.
    w->InContainer();
    QCOMPARE(stored(id, "InContainer"), QStringLiteral("2"));
}

void tst_Ledger::ticketAndFilterHooks()
{
    DORVEX_USE_DB(Engine::SQLite);
    mCust = addCustomer(QStringLiteral("幸福路1号"), 101);
    const qint64 id = addOrder(mCust);
    frmSaleAdmin* w = open();
    QList<long> printed;
    // The hooks are static, so they are cleared at the end, lest later tests print or filter
    // through them.
    LedgerWindow::PrintSaleReportHook = [&](long saleId) { printed << saleId; };
    // The added condition ID<0 matches no order, so the refresh after the filter lists nothing.
    LedgerWindow::ShowSaleFilterHook = [](ListWindow* win) { win->curFilterSQL += Sql(" AND Sale.ID<?", {qint64(0)}); };
    MsgBox::startRecording();
    QVERIFY(selectRow(w, id));
    w->PrintSale();
    QCOMPARE(printed, QList<long>{long(id)});
    w->ShowFilter();   // the dialog writes the filter; the list refreshes after it
    QCOMPARE(w->dbgMain->rowCount(), 0);
    // With no row listed nothing is current, and the count stays at one print.
    w->PrintSale();    // no current row: nothing
    QCOMPARE(printed.size(), 1);
    QVERIFY(MsgBox::recorded().empty());
    LedgerWindow::PrintSaleReportHook = nullptr;
    LedgerWindow::ShowSaleFilterHook = nullptr;
}

void tst_Ledger::closeRefused()
{
    DORVEX_USE_DB(Engine::SQLite);
    QMdiArea area;
    frmSaleAdmin* w = open();
    QMdiSubWindow* sub = area.addSubWindow(w);
    // Without this, closing the subwindow would delete it, while the ledger instance is reused by
    // other tests.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    area.show();
    sub->show();
    QVERIFY(w->isVisible());
    // While gSaleAdminClosable is false the close is refused and the ledger stays shown and
    // loaded.
    QVERIFY(!sub->close());
    QVERIFY(w->isVisible());
    QVERIFY(w->isLoaded());

    // Once closing is allowed, the close hides the ledger and unloads it.
    gSaleAdminClosable = true;
    QVERIFY(sub->close());
    QVERIFY(!w->isVisible());
    QVERIFY(!w->isLoaded());
    // The ledger is detached from the subwindow and the area, so it is not destroyed with them
    // when area leaves scope.
    sub->setWidget(nullptr);
    w->setParent(nullptr);
    // Restored so later tests again see the close refused.
    gSaleAdminClosable = false;
}

QTEST_MAIN(tst_Ledger)
#include "tst_ledger.moc"
