// Command-bar state and operator rights: SetToolBar per window, ApplyUserRights per rights string, the
// rights checked where commands run (navigator, operate menu, a ledger's new order), HasRight.
#include "CommandState.h"
#include "Globals.h"
#include "MsgBox.h"
#include "TestDb.h"
#include "frmMain.h"
#include "mDatabase.h"
#include "platform/CommandBar.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

namespace {

// Every check goes through the command bar of the single main-window instance created in
// initTestCase.
CommandBar& Bar() { return *frmMain::instance()->acbMain; }

// These are the main toolbar's tools. setToolBarPerWindow hides all of them first, so any tool
// found visible afterwards was shown by SetToolBar.
const QStringList kBarTools = {"tlExit", "tlAdd", "tlEdit", "tlDel", "tlPrintSale", "tlFinish", "tlFilter",
                               "tlRefresh", "tlChart", "tlOutAmount", "tlInAmount", "tlInMoney", "tlOutMoney",
                               "tlFirst", "tlPrevious", "tlNext", "tlLast"};
// These are the three main-menu entries that SetToolBar shows or hides per window.
const QStringList kSwitchedMenus = {"mnuAmount", "mnuContainer", "mnuMoney"};

qint64 AddOperator(const QString& name, const QVariant& rights)
{
    // The rights value may be a string of any length or a typed null. The new row's id is returned
    // for ApplyUserRights.
    return ExecuteInsert(Sql("INSERT INTO SysUser(name, pwd, rolestring, detail, status, StationID) "
                             "VALUES(?, '', ?, '', '1', 1)",
                             {name, rights}));
}

// A list window as the dispatcher sees it: a name and the operations it offers, counted.
class TestList : public QWidget {
    Q_OBJECT
public:
    // The object name is the name the dispatcher and OpenChild match a child window by.
    explicit TestList(const QString& name) { setObjectName(name); }
    // Records each operation slot in call order, so a refused command leaves the list unchanged.
    QStringList calls;
public slots:
    void AddNew() { calls << "AddNew"; }
    void DataRefresh() { calls << "DataRefresh"; }
    void InMoney() { calls << "InMoney"; }
    void DeleteAll() { calls << "DeleteAll"; }
};

// Refuses to close as the sales ledger does.
class StayingLedger : public TestList {
    Q_OBJECT
public:
    // Takes the sales ledger's name, so OpenChild("frmSaleAdmin") finds it.
    StayingLedger() : TestList("frmSaleAdmin") {}

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // The close is accepted only while gSaleAdminClosable is set or the main window is
        // closing. Otherwise it is ignored and the window stays open.
        if (gSaleAdminClosable || frmMain::instance()->isClosing())
            e->accept();
        else
            e->ignore();
    }
};

void CloseAllChildren()
{
    // Deletes the subwindows directly rather than closing them, so no closeEvent runs and a
    // StayingLedger cannot stay behind for the next test.
    for (QMdiSubWindow* sub : frmMain::instance()->mdiArea()->subWindowList()) delete sub;
}

}  // namespace

class TestRights : public QObject {
    Q_OBJECT
private slots:
    // Creates the main window once, before any test touches the command bar.
    void initTestCase() { frmMain::instance(); }
    void init()
    {
        // Each test runs on SQLite, records boxes, starts from cleared command state and acts as
        // operator 1.
        DORVEX_USE_DB(TestDb::Engine::SQLite);
        MsgBox::startRecording();
        ResetCommandState();
        gCurrentUserID = 1;
    }
    void cleanup()
    {
        // Children are removed before command state is cleared, so the next test starts with no
        // active child.
        CloseAllChildren();
        MsgBox::stopRecording();
        ResetCommandState();
    }

    void setToolBarPerWindow_data();
    void setToolBarPerWindow();
    void setToolBarRestoresAfterAnotherWindow_data();
    void setToolBarRestoresAfterAnotherWindow();
    void setToolBarKeepsWithdrawnRightsDisabled();
    void setToolBarShowsOperatorName();

    void applyUserRights_data();
    void applyUserRights();
    void applyUserRightsEffectsPerPosition_data();
    void applyUserRightsEffectsPerPosition();
    void unreadableOperatorWithdrawsEverything_data();
    void unreadableOperatorWithdrawsEverything();
    void withdrawnRightStaysWithdrawn();
    void salesRightClosesTheSalesLedger();

    void commandAllowed_data();
    void commandAllowed();
    void dispatcherRefusesWithdrawnCommands();
};

void TestRights::setToolBarPerWindow_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("hidden");        // barTool, plus tlDelAll for popDel
    QTest::addColumn<QStringList>("hiddenMenus");
    QTest::addColumn<QStringList>("captions");      // tlDel, tlEdit, tlPrintSale, tlFilter

    // These are the default captions. The payment, delivery and bottle ledgers change tlEdit's
    // caption, the reports change tlPrintSale's, and the day report also changes tlFilter's.
    const QStringList plain = {"删除", "修改", "打印单据", "查询"};
    const QStringList all = {"mnuAmount", "mnuContainer", "mnuMoney"};
    // The sales ledger hides only tlChart and tlFinish and keeps all three switched menus.
    QTest::newRow("sales ledger") << "frmSaleAdmin" << QStringList{"tlChart", "tlFinish"} << QStringList{} << plain;
    QTest::newRow("payment ledger")
        << "frmMoneyAdmin" << QStringList{"tlAdd", "tlDel", "tlChart", "tlFinish", "tlInAmount", "tlOutAmount"}
        << QStringList{"mnuAmount", "mnuContainer"} << QStringList{"删除", "打开", "打印单据", "查询"};
    QTest::newRow("delivery ledger")
        << "frmAmountAdmin" << QStringList{"tlAdd", "tlDel", "tlChart", "tlFinish", "tlInMoney", "tlOutMoney"}
        << QStringList{"mnuContainer", "mnuMoney"} << QStringList{"删除", "打开", "打印单据", "查询"};
    QTest::newRow("bottle ledger") << "frmContainerAdmin"
                                   << QStringList{"tlAdd", "tlDel", "tlChart", "tlFinish", "tlInMoney",
                                                  "tlOutMoney", "tlInAmount", "tlOutAmount"}
                                   << QStringList{"mnuAmount", "mnuMoney"}
                                   << QStringList{"删除", "打开", "打印单据", "查询"};
    QTest::newRow("stock list") << "frmStoreAdmin"
                                << QStringList{"tlChart", "tlFinish", "tlPrintSale", "tlInMoney", "tlOutMoney",
                                               "tlInAmount", "tlOutAmount"}
                                << all << plain;
    QTest::newRow("customer list") << "frmCustomerAdmin"
                                   << QStringList{"tlChart", "tlPrintSale", "tlFinish", "tlInMoney", "tlOutMoney",
                                                  "tlInAmount", "tlOutAmount", "tlDelAll"}
                                   << all << plain;
    QTest::newRow("call log") << "frmHistoryCall"
                              << QStringList{"tlAdd", "tlEdit", "tlFilter", "tlChart", "tlPrintSale", "tlFinish",
                                             "tlInMoney", "tlOutMoney", "tlInAmount", "tlOutAmount"}
                              << all << plain;
    QTest::newRow("day report") << "frmTodayReport"
                                << QStringList{"tlAdd", "tlEdit", "tlDel", "tlChart", "tlInMoney", "tlOutMoney",
                                               "tlInAmount", "tlOutAmount"}
                                << all << QStringList{"删除", "修改", "打印报表", "设定日期"};
    QTest::newRow("period report") << "frmReport"
                                   << QStringList{"tlFilter", "tlAdd", "tlEdit", "tlDel", "tlFinish", "tlInMoney",
                                                  "tlOutMoney", "tlInAmount", "tlOutAmount"}
                                   << all << QStringList{"删除", "修改", "打印报表", "查询"};
    // The name match is case-sensitive, so the lower-case name hides nothing and keeps the default
    // captions.
    QTest::newRow("other name") << "frmsaleadmin" << QStringList{} << QStringList{} << plain;
}

void TestRights::setToolBarPerWindow()
{
    QFETCH(QString, window);
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, hiddenMenus);
    QFETCH(QStringList, captions);

    // Start from a state where everything is switched off, so that every "shown" below is SetToolBar's.
    for (const QString& t : kBarTools) Bar().SetVisible("barTool", t, false);
    Bar().SetVisible("popDel", "tlDelAll", false);
    for (const QString& m : kSwitchedMenus) Bar().SetVisible("mnuMain", m, false);
    // Puts a wrong caption on tlEdit, so the comparison proves that SetToolBar writes captions
    // rather than keeping them.
    Bar().SetCaption("barTool", "tlEdit", "x");

    SetToolBar(window);

    // Each tool is paired with its name, so a failure reports which tool differs.
    for (const QString& t : kBarTools) QCOMPARE(qMakePair(t, Bar().IsVisible("barTool", t)), qMakePair(t, !hidden.contains(t)));
    QCOMPARE(Bar().IsVisible("popDel", "tlDelAll"), !hidden.contains("tlDelAll"));
    for (const QString& m : kSwitchedMenus)
        QCOMPARE(qMakePair(m, Bar().IsVisible("mnuMain", m)), qMakePair(m, !hiddenMenus.contains(m)));
    const QStringList shown = {Bar().Caption("barTool", "tlDel"), Bar().Caption("barTool", "tlEdit"),
                               Bar().Caption("barTool", "tlPrintSale"), Bar().Caption("barTool", "tlFilter")};
    QCOMPARE(shown, captions);
    // Other bands are SetToolBar's to leave alone: the operate menu still reaches every operation.
    for (const QString& t : {"tlAdd", "tlEdit", "tlDel", "tlFilter", "tlRefresh"})
        QVERIFY(Bar().IsVisible("popOperate", t));
    // mnuSearch is not among the switched menus and stays visible for every window.
    QVERIFY(Bar().IsVisible("mnuMain", "mnuSearch"));
}

void TestRights::setToolBarRestoresAfterAnotherWindow_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("shownAgain");
    QTest::addColumn<QStringList>("captions");   // tlEdit, tlFilter, tlPrintSale after the second
    // The first window hides tools or changes captions, and the second must show those tools again
    // and restore the default captions.
    QTest::newRow("call log, then sales ledger")
        << "frmHistoryCall" << "frmSaleAdmin" << QStringList{"tlAdd", "tlEdit", "tlFilter", "tlPrintSale", "tlInMoney"}
        << QStringList{"修改", "查询", "打印单据"};
    QTest::newRow("payment ledger, then sales ledger")
        << "frmMoneyAdmin" << "frmSaleAdmin" << QStringList{"tlAdd", "tlDel", "tlInAmount"}
        << QStringList{"修改", "查询", "打印单据"};
    QTest::newRow("day report, then customer list")
        << "frmTodayReport" << "frmCustomerAdmin" << QStringList{"tlAdd", "tlEdit", "tlDel"}
        << QStringList{"修改", "查询", "打印单据"};
}

void TestRights::setToolBarRestoresAfterAnotherWindow()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QStringList, shownAgain);
    QFETCH(QStringList, captions);
    SetToolBar(first);
    SetToolBar(second);
    for (const QString& t : shownAgain) QVERIFY2(Bar().IsVisible("barTool", t), qPrintable(t));
    QCOMPARE((QStringList{Bar().Caption("barTool", "tlEdit"), Bar().Caption("barTool", "tlFilter"),
                          Bar().Caption("barTool", "tlPrintSale")}),
             captions);
    // The day report left tlPrintSale visible with its report caption. The customer list hides it,
    // yet its caption is still reset.
    if (second == "frmCustomerAdmin") QVERIFY(!Bar().IsVisible("barTool", "tlPrintSale"));
}

void TestRights::setToolBarKeepsWithdrawnRightsDisabled()
{
    // The 0 in position 3 withdraws payments only.
    gCurrentUserID = short(AddOperator("收银员", "11011111"));   // no payments
    ApplyUserRights(gCurrentUserID);
    SetToolBar("frmHistoryCall");
    // The call log hides the money tools, and the payment ledger shows them again without enabling
    // them. Visibility per window and the right are set apart.
    SetToolBar("frmMoneyAdmin");
    // Shown again for the payment ledger, but still unusable.
    for (const QString& t : {"tlInMoney", "tlOutMoney"}) {
        QVERIFY(Bar().IsVisible("barTool", t));
        QVERIFY(!Bar().IsEnabled("barTool", t));
        QVERIFY(!Bar().IsUsable("barTool", t));
    }
    QVERIFY(Bar().IsVisible("mnuMain", "mnuMoney"));
    QVERIFY(!Bar().IsEnabled("mnuMain", "mnuMoney"));
    // The money popup's copy is unusable as well, not only the toolbar's.
    QVERIFY(!Bar().IsUsable("popMoney", "tlInAllMoney"));
    // Refresh is guarded by no right and stays usable.
    QVERIFY(Bar().IsUsable("barTool", "tlRefresh"));
}

void TestRights::setToolBarShowsOperatorName()
{
    gCurrentUserID = short(AddOperator("张三", "11111111"));
    SetToolBar("frmSaleAdmin");
    // SetToolBar writes the current operator's name to the user pane and leaves the info pane
    // empty.
    QCOMPARE(Bar().PaneText("stbUser"), QStringLiteral("张三"));
    QCOMPARE(Bar().PaneText("stbInfo"), QString());
    gCurrentUserID = 999;   // no such operator
    SetToolBar("frmSaleAdmin");
    QCOMPARE(Bar().PaneText("stbUser"), QString());
    QVERIFY(MsgBox::recorded().empty());
}

void TestRights::applyUserRights_data()
{
    QTest::addColumn<QVariant>("rights");
    QTest::addColumn<QString>("withdrawn");   // positions 1..8, "x" withdrawn
    QTest::newRow("all eight") << QVariant("11111111") << "--------";
    // Empty, null and short strings withdraw nothing. Only a '0' at one of the eight positions
    // withdraws that right.
    QTest::newRow("empty") << QVariant("") << "--------";
    QTest::newRow("null") << QVariant(QVariant::fromValue(nullptr)) << "--------";
    QTest::newRow("short, no zero") << QVariant("111") << "--------";
    // In "101" position 2 is the only zero, so only it is withdrawn.
    QTest::newRow("short with a zero") << QVariant("101") << "-x------";
    // Any character other than '0' grants, including letters and spaces.
    QTest::newRow("other characters grant") << QVariant("1a1 2111") << "--------";
    QTest::newRow("none") << QVariant("00000000") << "xxxxxxxx";
    // Characters past the eighth are ignored, so the '0' at position 9 withdraws nothing.
    QTest::newRow("longer string") << QVariant("1111111101") << "--------";
    // Adds eight rows with a single zero each. For example, p = 3 gives "11011111" and "--x-----".
    for (int p = 1; p <= 8; ++p) {
        QString s(8, '1'), w(8, '-');
        s[p - 1] = '0';
        w[p - 1] = 'x';
        QTest::newRow(qPrintable(QString("zero at %1").arg(p))) << QVariant(s) << w;
    }
}

void TestRights::applyUserRights()
{
    QFETCH(QVariant, rights);
    QFETCH(QString, withdrawn);
    // A null rights value is bound as a QString-typed null rather than an untyped one.
    const qint64 id = AddOperator("操作员", rights.isNull() ? QVariant(QMetaType::fromType<QString>()) : rights);
    ApplyUserRights(id);
    QString got;
    // Builds the same eight-character pattern from HasRight, so one comparison covers every
    // position.
    for (int p = 1; p <= 8; ++p) got += HasRight(Right(p)) ? '-' : 'x';
    QCOMPARE(got, withdrawn);
    // gSaleAdminClosable follows position 2 alone and is set exactly when the sales right is
    // withdrawn.
    QCOMPARE(gSaleAdminClosable, withdrawn[1] == 'x');
    QVERIFY(MsgBox::recorded().empty());

    // Never touched, whatever the rights.
    for (const QString& t : {"tlAdd", "tlEdit", "tlDel", "tlFirst", "tlRefresh", "tlFilter", "tlShowNavigator"})
        QVERIFY2(Bar().IsUsable("popOperate", t), qPrintable(t));
    for (const QString& t : {"tlChangePwd", "tlPrintSetup", "tlPrintPreview", "tlPrint", "tlExit"})
        QVERIFY2(Bar().IsUsable("popFile", t), qPrintable(t));
    QVERIFY(Bar().IsUsable("barTool", "tlExit"));
    QVERIFY(Bar().IsUsable("barNavChild", "tlSaleAdmin"));
}

// What each withdrawn right does to the copies, and that the other positions leave them alone.
void TestRights::applyUserRightsEffectsPerPosition_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("hidden");     // "band/tool"
    // These band/tool entries stay visible but disabled.
    QTest::addColumn<QStringList>("disabled");
    // Position 1 hides administration entries in the file and daily menus and disables nothing.
    QTest::newRow("system") << 1
                            << QStringList{"popFile/tlUserAdmin", "popFile/tlSysConfigure", "popFile/tlSysReset",
                                           "popFile/tlSalePrintSetup", "popDaily/tlSenderAdmin",
                                           "popDaily/tlProductAdmin", "popDaily/tlCustomerAdmin"}
                            << QStringList{};
    QTest::newRow("sales") << 2 << QStringList{"popDaily/tlSaleAdmin"} << QStringList{};
    // Payments hide the daily-menu entry and disable the money menu, both money toolbar tools and
    // the navigator's copy.
    QTest::newRow("payments") << 3 << QStringList{"popDaily/tlMoneyAdmin"}
                              << QStringList{"mnuMain/mnuMoney", "barTool/tlOutMoney", "barTool/tlInMoney",
                                             "barNavChild/tlMoneyAdmin"};
    QTest::newRow("deliveries") << 4 << QStringList{"popDaily/tlAmountAdmin"}
                                << QStringList{"mnuMain/mnuAmount", "barTool/tlOutAmount", "barTool/tlInAmount",
                                               "barNavChild/tlAmountAdmin"};
    QTest::newRow("bottles") << 5 << QStringList{"popDaily/tlContainerAdmin"}
                             << QStringList{"mnuMain/mnuContainer", "barNavChild/tlContainerAdmin"};
    QTest::newRow("stock") << 6 << QStringList{"popDaily/tlStoreAdmin"} << QStringList{"barNavChild/tlStoreAdmin"};
    QTest::newRow("day closing") << 7 << QStringList{"popDaily/tlTodayReport"}
                                 << QStringList{"barNavChild/tlTodayReport"};
    // Queries hide only the search menu.
    QTest::newRow("queries") << 8 << QStringList{"mnuMain/mnuSearch"} << QStringList{};
}

void TestRights::applyUserRightsEffectsPerPosition()
{
    QFETCH(int, position);
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, disabled);
    // Only the position under test is '0'. For example, position 3 gives "11011111".
    QString rights(8, '1');
    rights[position - 1] = '0';
    ApplyUserRights(AddOperator("操作员", rights));

    // Every copy of every band: hidden / disabled exactly as listed.
    for (const QString& band : Bar().bandNames()) {
        QWidget* w = Bar().Band(band);
        for (QAction* a : w->actions()) {
            // Separators carry no tool name and are skipped.
            if (a->isSeparator()) continue;
            const QString key = band + "/" + a->objectName();
            // Every action not listed must stay visible, which proves a position touches nothing
            // beyond its own entries.
            QCOMPARE(qMakePair(key, a->isVisible()), qMakePair(key, !hidden.contains(key)));
            if (a->isVisible())   // a hidden action also reads as disabled
                QCOMPARE(qMakePair(key, a->isEnabled()), qMakePair(key, !disabled.contains(key)));
        }
    }
}

void TestRights::unreadableOperatorWithdrawsEverything_data()
{
    QTest::addColumn<bool>("failedRead");
    QTest::newRow("missing operator row") << false;
    QTest::newRow("failed read") << true;
}

void TestRights::unreadableOperatorWithdrawsEverything()
{
    QFETCH(bool, failedRead);
    // No operator row has this id.
    qint64 id = 4711;
    if (failedRead) {
        id = 1;
        // Dropping SysUser makes the read itself fail for operator 1, which does exist in the
        // other row.
        QVERIFY(ExecuteSQL(Sql("DROP TABLE SysUser")));
    }
    ApplyUserRights(id);
    // Both ways of not reading the operator withdraw all eight rights and make the sales ledger
    // closable.
    for (int p = 1; p <= 8; ++p) QVERIFY(!HasRight(Right(p)));
    QVERIFY(gSaleAdminClosable);
    QVERIFY(!Bar().IsVisible("mnuMain", "mnuSearch"));
    QVERIFY(!Bar().IsVisible("popFile", "tlUserAdmin"));
    QVERIFY(!Bar().IsUsable("barNavChild", "tlMoneyAdmin"));
    // A failed read has told the operator why (the read-error box); a missing row shows nothing.
    QCOMPARE(MsgBox::recorded().size(), size_t(failedRead ? 1 : 0));
    // What no right guards stays.
    QVERIFY(Bar().IsUsable("popFile", "tlChangePwd"));
    QVERIFY(Bar().IsUsable("barTool", "tlExit"));
}

void TestRights::withdrawnRightStaysWithdrawn()
{
    // This operator lacks payments (position 3) and queries (position 8).
    ApplyUserRights(AddOperator("甲", "11011110"));
    // The operator list dialog has given the rights back: they return only at the next start.
    ApplyUserRights(AddOperator("乙", "11111111"));
    // Rights only narrow. The later call with all eight keeps positions 3 and 8 withdrawn, while
    // position 2, never withdrawn, is still held.
    QVERIFY(!HasRight(RightMoney));
    QVERIFY(!HasRight(RightSearch));
    QVERIFY(HasRight(RightSale));
    QVERIFY(!Bar().IsVisible("popDaily", "tlMoneyAdmin"));
    QVERIFY(!Bar().IsEnabled("barTool", "tlInMoney"));
    QVERIFY(!Bar().IsVisible("mnuMain", "mnuSearch"));
}

void TestRights::salesRightClosesTheSalesLedger()
{
    frmMain* main = frmMain::instance();
    auto* ledger = new StayingLedger;
    main->ShowChild(ledger, true);
    // With the sales right it refuses to close.
    QVERIFY(!main->CloseChild(ledger));
    QCOMPARE(main->OpenChild("frmSaleAdmin"), ledger);

    // Withdrawing position 2 closes the open ledger. OpenChild no longer finds it, and no child is
    // active.
    ApplyUserRights(AddOperator("送水调度", "10111111"));
    QVERIFY(gSaleAdminClosable);
    QVERIFY(!main->OpenChild("frmSaleAdmin"));
    QVERIFY(!main->activeChild());
    QVERIFY(!Bar().IsVisible("popDaily", "tlSaleAdmin"));
    // The navigator's copy stays: it closes the active child window and never opens the sales ledger.
    QVERIFY(Bar().IsUsable("barNavChild", "tlSaleAdmin"));
    auto* other = new TestList("frmMoneyAdmin");
    main->ShowChild(other, true);
    // With the payment ledger active, the navigator's copy closes that window and opens no sales
    // ledger.
    QVERIFY(Bar().Click("barNavChild", "tlSaleAdmin"));
    QVERIFY(!main->OpenChild("frmMoneyAdmin"));
    QVERIFY(!main->OpenChild("frmSaleAdmin"));
    // Closing when it is not open does nothing.
    ApplyUserRights(AddOperator("再次", "10111111"));
    // No box appeared during the whole test, including the second withdrawal with nothing to
    // close.
    QVERIFY(MsgBox::recorded().empty());
}

void TestRights::commandAllowed_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("allowed");
    // Rows with an empty window check a command without naming a window.
    QTest::newRow("all rights, new order") << "11111111" << "frmMoneyAdmin" << "tlAdd" << true;
    QTest::newRow("no payments: payment ledger") << "11011111" << "" << "tlMoneyAdmin" << false;
    // Without payments even the refresh of the payment ledger is refused, while row moves on it
    // stay allowed.
    QTest::newRow("no payments: its refresh") << "11011111" << "frmMoneyAdmin" << "tlRefresh" << false;
    QTest::newRow("no payments: money on sales ledger") << "11011111" << "frmSaleAdmin" << "tlInAllMoney" << false;
    QTest::newRow("no payments: delivery on sales ledger") << "11011111" << "frmSaleAdmin" << "tlOutAmount" << true;
    QTest::newRow("no payments: row moves") << "11011111" << "frmMoneyAdmin" << "tlNext" << true;
    // Without sales, tlAdd is refused where it would make an order. It stays allowed on the stock
    // list, and tlEdit stays allowed on a ledger.
    QTest::newRow("no sales: new order from payment ledger") << "10111111" << "frmMoneyAdmin" << "tlAdd" << false;
    QTest::newRow("no sales: new order from bottle ledger") << "10111111" << "frmContainerAdmin" << "tlAdd" << false;
    QTest::newRow("no sales: opening an order to look") << "10111111" << "frmMoneyAdmin" << "tlEdit" << true;
    QTest::newRow("no sales: the navigator's tlSaleAdmin") << "10111111" << "frmMoneyAdmin" << "tlSaleAdmin" << true;
    QTest::newRow("no sales: new stock document") << "10111111" << "frmStoreAdmin" << "tlAdd" << true;
    QTest::newRow("no system: customer list operations") << "01111111" << "frmCustomerAdmin" << "tlAdd" << false;
    QTest::newRow("no system: ticket layout") << "01111111" << "" << "tlSalePrintSetup" << false;
    QTest::newRow("no system: settings") << "01111111" << "frmSaleAdmin" << "tlSysConfigure" << false;
    QTest::newRow("no system: password") << "01111111" << "frmSaleAdmin" << "tlChangePwd" << true;
    QTest::newRow("no bottles: bottle ledger") << "11110111" << "" << "tlContainerAdmin" << false;
    QTest::newRow("no bottles: bottles on sales ledger") << "11110111" << "frmSaleAdmin" << "tlInContainer" << false;
    QTest::newRow("no stock: stock list") << "11111011" << "" << "tlStoreAdmin" << false;
    QTest::newRow("no closing: day report") << "11111101" << "" << "tlTodayReport" << false;
    QTest::newRow("no closing: its day closing") << "11111101" << "frmTodayReport" << "tlFinish" << false;
    QTest::newRow("no queries: reports") << "11111110" << "" << "mnuCustMonthReport" << false;
    QTest::newRow("no queries: call log") << "11111110" << "" << "mnuHistoryCall" << false;
    // tlPrint needs the queries right on the period report but not on the sales ledger.
    QTest::newRow("no queries: print the report") << "11111110" << "frmReport" << "tlPrint" << false;
    QTest::newRow("no queries: sales ledger print") << "11111110" << "frmSaleAdmin" << "tlPrint" << true;
    // Exit and window arranging need no right, even with all eight withdrawn.
    QTest::newRow("nothing: exit") << "00000000" << "frmSaleAdmin" << "tlExit" << true;
    QTest::newRow("nothing: arrange") << "00000000" << "" << "tlCascade" << true;
}

void TestRights::commandAllowed()
{
    QFETCH(QString, rights);
    QFETCH(QString, window);
    QFETCH(QString, command);
    QFETCH(bool, allowed);
    ApplyUserRights(AddOperator("操作员", rights));
    QCOMPARE(CommandAllowed(command, window), allowed);
}

// A withdrawn right is refused where the command runs, however the command arrives.
void TestRights::dispatcherRefusesWithdrawnCommands()
{
    frmMain* main = frmMain::instance();
    // "10011111" withdraws positions 2 and 3.
    ApplyUserRights(AddOperator("送水调度", "10011111"));   // no sales, no payments
    auto* payments = new TestList("frmMoneyAdmin");
    main->ShowChild(payments, true);
    SetToolBar("frmMoneyAdmin");

    // The navigator's copy is no way round the right.
    QVERIFY(!Bar().Click("barNavChild", "tlMoneyAdmin"));
    // The operate menu's copies reach the window, but the window's operations need its right.
    QVERIFY(Bar().Click("popOperate", "tlRefresh"));
    QVERIFY(Bar().Click("popOperate", "tlAdd"));
    // Sends tool names straight to the dispatcher without going through a band.
    main->acbMain_ToolClick("tlInMoney");
    main->acbMain_ToolClick("tlDelAll");
    QVERIFY(payments->calls.isEmpty());
    // None of the five attempts reaches the window's slots. Four of them show a box, and each has
    // the same title and icon.
    QCOMPARE(MsgBox::recorded().size(), size_t(4));
    for (const MsgBox::Shown& box : MsgBox::recorded()) {
        QCOMPARE(box.title, QStringLiteral("错误"));
        QCOMPARE(box.icon, MsgBox::Critical);
    }

    // A window whose right is held still gets its operations, but no new order without the sales right.
    MsgBox::clearRecorded();
    auto* bottles = new TestList("frmContainerAdmin");
    main->ShowChild(bottles, true);
    QCOMPARE(main->activeChild(), bottles);
    main->acbMain_ToolClick("tlRefresh");
    main->acbMain_ToolClick("tlAdd");
    // Refresh reaches the slot because the bottle right is held. tlAdd is refused with one box
    // because position 2 is withdrawn.
    QCOMPARE(bottles->calls, QStringList{"DataRefresh"});
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
}

QTEST_MAIN(TestRights)
#include "tst_rights.moc"
