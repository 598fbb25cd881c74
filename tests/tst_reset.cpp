// The system reset on both engines: the two questions, the seven tables emptied in one transaction and the
// four kept, the program ended through the main window, a failing statement rolling everything back, and
// the right it needs.
#include "TestDb.h"
#include "core/CommandState.h"
#include "core/MainWindow.h"
#include "core/ResetSystem.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"

#include <QtTest>

using Engine = TestDb::Engine;
// Registers the engine enum with the meta-type system so QTest::addColumn<Engine> and QFETCH can
// carry it in the data table.
Q_DECLARE_METATYPE(TestDb::Engine)

namespace {
// Counts how often the program is ended.
class FakeMain : public IMainWindow {
public:
    // Counts calls to EndProgram. init sets it back to zero, so each data row sees only its own
    // count.
    int ended = 0;
    // Every other override is an inert stub with no child windows, no command bar and never
    // closing. Only EndProgram leaves a trace.
    QWidget* activeChild() const override { return nullptr; }
    void ShowChild(QWidget*, bool) override {}
    bool CloseChild(QWidget*) override { return true; }
    QWidget* OpenChild(const QString&) const override { return nullptr; }
    bool isClosing() const override { return false; }
    CommandBar* commandBar() const override { return nullptr; }
    void EndProgram() override { ++ended; }
};

// These tables must read zero after a confirmed reset. In every other row they must keep the count
// taken before ResetSystem.
const QStringList kEmptied = {"Sender", "Product", "Customer", "Sale", "Sale_Detail", "Store", "Store_Detail"};
// These counts must match before and after in every row, including the one where the reset
// succeeds.
const QStringList kKept = {"SysUser", "SysValue", "Station", "Call"};

qint64 rowsOf(const QString& table)
{
    RecordSetPtr rs = OpenRecordset(Sql(QStringLiteral("select count(*) as n from ") + table));
    // Yields -1 when the recordset can't be opened, so an unreadable table shows as a mismatch
    // rather than as zero rows.
    return rs ? rs->toInt(QStringLiteral("n")) : -1;
}

// Gives each of the seven emptied tables one row, and gives the kept Call and SysValue tables data
// too, so an emptied count of zero is a real change. A failing QVERIFY here fails the test but
// returns only from fill.
void fill()
{
    QVERIFY(ExecuteSQL(Sql("insert into Sender(name,phone,detail) values ('送水员','1','')")));
    QVERIFY(ExecuteSQL(Sql("insert into Product(name,unit,detail,price) values ('纯净水','桶','',12)")));
    QVERIFY(ExecuteSQL(Sql("insert into Customer(Name,Account,Address,Phone,CreateDate) values ('甲',1,'路','5551',?)",
                           {QDate(2024, 1, 1)})));
    // The literal ids 1 in Sale, Sale_Detail and Store_Detail rely on the Customer, Sale, Product
    // and Store rows above getting id 1.
    QVERIFY(ExecuteSQL(Sql("insert into Sale(CustomerID,CreateDate) values (1,?)", {QDate(2024, 1, 2)})));
    QVERIFY(ExecuteSQL(Sql("insert into Sale_Detail(SaleID,ProductID) values (1,1)")));
    QVERIFY(ExecuteSQL(Sql("insert into Store(PaperID,CreateDate,Detail) values ('R1',?,'')", {QDate(2024, 1, 3)})));
    QVERIFY(ExecuteSQL(Sql("insert into Store_Detail(StoreID,ProductID) values (1,1)")));
    QVERIFY(ExecuteSQL(Sql("insert into Call(PhoneNumber,CreateDate) values ('5551',?)",
                           {QDateTime(QDate(2024, 1, 4), QTime(8, 0))})));
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
}

QMap<QString, qint64> counts()
{
    QMap<QString, qint64> m;
    // Takes a snapshot of all eleven counts, keyed by table name. It is taken once before
    // ResetSystem and once after.
    for (const QString& t : kEmptied + kKept) m[t] = rowsOf(t);
    return m;
}
}  // namespace

class tst_Reset : public QObject {
    Q_OBJECT
    FakeMain mMain;

private slots:
    void initTestCase()
    {
        // Installs the fake for the whole test case, so a program end requested by ResetSystem is
        // counted in mMain.ended.
        SetMainWindow(&mMain);
        // Starts recording with no handler. Each row installs its own answering handler around
        // ResetSystem.
        MsgBox::startRecording();
    }
    void init()
    {
        // Runs before each data row, so command state and the end count from the previous row do
        // not carry over.
        ResetCommandState();
        mMain.ended = 0;
    }
    void cleanupTestCase()
    {
        SetMainWindow(nullptr);
        MsgBox::stopRecording();
        gConnection.reset();
    }

    void reset_data();
    void reset();
};

void tst_Reset::reset_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("answers");   // the answers to the two questions, "Y" or "N" each
    QTest::addColumn<QString>("setup");     // "noright", "failing" or ""
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("emptied");
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const char* n = e == Engine::SQLite ? "sqlite" : "pg";
        // Each of the five scenarios is added once per engine, giving ten rows.
        QTest::addRow("%s No first", n) << e << "N" << "" << QStringList{"初始化"} << false;
        QTest::addRow("%s No second", n) << e << "YN" << "" << QStringList{"初始化", "初始化"} << false;
        QTest::addRow("%s Yes twice", n) << e << "YY" << "" << QStringList{"初始化", "初始化", "退出"} << true;
        // The "failing" setup renames sale_detail away, so a statement of the reset fails. The
        // expected result is an error box, a failure box, no program end and no table emptied.
        QTest::addRow("%s fifth statement fails", n)
            << e << "YY" << "failing" << QStringList{"初始化", "初始化", "系统错误", "失败"} << false;
        // The answers column is empty and only the error box is expected, so the reset must refuse
        // before asking either question.
        QTest::addRow("%s without the right", n) << e << "" << "noright" << QStringList{"错误"} << false;
    }
}

void tst_Reset::reset()
{
    QFETCH(Engine, engine);
    QFETCH(QString, answers);
    QFETCH(QString, setup);
    QFETCH(QStringList, titles);
    QFETCH(bool, emptied);
    DORVEX_USE_DB(engine);
    fill();
    if (setup == QLatin1String("noright")) {
        // The new operator's rights string has 0 only in its first position, which is the position
        // the reset is refused for.
        const qint64 id = ExecuteInsert(Sql("INSERT INTO SysUser(name, pwd, rolestring, detail, status, StationID) "
                                            "VALUES('无管理权', '', '01111111', '', '1', 1)"));
        ApplyUserRights(long(id));
    }
    // Counted after the operator insert but before the rename, while sale_detail can still be read
    // under its own name.
    const QMap<QString, qint64> before = counts();
    if (setup == QLatin1String("failing"))
        QVERIFY(ExecuteSQL(Sql("ALTER TABLE sale_detail RENAME TO sale_detail_gone")));

    int asked = 0;
    MsgBox::startRecording([&](const MsgBox::Shown& b) {
        // Boxes with any other title get OK. Each question takes the next letter of answers: "YN"
        // gives Yes, then No. mid past the end yields an empty string, so an extra question would
        // get No.
        if (b.title != QStringLiteral("初始化")) return MsgBox::IdOK;
        return answers.mid(asked++, 1) == QLatin1String("Y") ? MsgBox::IdYes : MsgBox::IdNo;
    });
    ResetSystem();
    const std::vector<MsgBox::Shown> boxes = MsgBox::recorded();
    // Replaces the handler, which captures this function's locals, before they go out of scope.
    MsgBox::startRecording();

    QStringList shown;
    for (const MsgBox::Shown& b : boxes) shown << b.title;
    QCOMPARE(shown, titles);
    // The question texts are checked only in rows that reached the second question. "No first"
    // shows one box, and the no-right row starts with the error box.
    if (boxes.size() >= 2 && titles[0] == QStringLiteral("初始化")) {
        QCOMPARE(boxes[0].text, QStringLiteral("你确认要重新启用系统吗？执行此操作后所有运行过程中产生的数据包括销售单、收款单、"
                                               "库存单、用户资料都将被删除！"));
        QCOMPARE(boxes[0].icon, MsgBox::Critical);
        QCOMPARE(boxes[0].buttons, MsgBox::YesNo);
        QCOMPARE(boxes[1].text, QStringLiteral("请再次确认是否要重新启用系统！！！执行此操作后所有运行过程中产生的数据包括销售单、"
                                               "收款单、库存单、用户资料都将被删除！"));
    }
    if (titles.last() == QStringLiteral("退出")) {
        QCOMPARE(boxes.back().text, QStringLiteral("系统重新启用成功，现在系统需要退出再进入，请按确认键退出系统重新登录！"));
        QCOMPARE(boxes.back().icon, MsgBox::Information);
    }
    if (titles.last() == QStringLiteral("失败")) {
        QCOMPARE(boxes.back().text, QStringLiteral("重新启用系统时出现错误，重启失败！"));
        QCOMPARE(boxes.back().icon, MsgBox::Critical);
        // Renames the table back before the counts are taken, so Sale_Detail can be read and
        // compared with its count from before.
        QVERIFY(ExecuteSQL(Sql("ALTER TABLE sale_detail_gone RENAME TO sale_detail")));
    }
    QCOMPARE(mMain.ended, emptied ? 1 : 0);

    const QMap<QString, qint64> after = counts();
    // Either all seven tables are empty or none changed. The rollback row must match its counts
    // from before.
    for (const QString& t : kEmptied) QCOMPARE(after[t], emptied ? 0 : before[t]);
    for (const QString& t : kKept) QCOMPARE(after[t], before[t]);
}

QTEST_MAIN(tst_Reset)
#include "tst_reset.moc"
