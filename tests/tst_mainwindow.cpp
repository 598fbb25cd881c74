// The main window: its command bar as designed, child windows that live for the run, the dispatcher
// (operations by name, row moves, arrangements, print set-up and its fallback, dialogs, exit), the
// common grid print settings, and the load sequence.
#include "CommandState.h"
#include "Globals.h"
#include "MsgBox.h"
#include "PrintSetup.h"
#include "TestDb.h"
#include "frmMain.h"
#include "frmSystemSetup.h"
#include "mDatabase.h"
#include "platform/CommandBar.h"
#include "platform/DataGrid.h"
#include "platform/Fonts.h"
#include "platform/GridPrinter.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include "PdfText.h"
#include <QtTest>


namespace {

// Main returns the single frmMain from its static instance(). Every test here shares that one
// window, so anything a test leaves on it carries into the next unless cleanup undoes it.
frmMain* Main() { return frmMain::instance(); }
// Bar dereferences acbMain without a check, so the main window must have built its command bar
// before any test calls this.
CommandBar& Bar() { return *Main()->acbMain; }

// A child window with a grid of `rows` rows and a few operations, counted.
class TestChild : public QWidget {
    Q_OBJECT
public:
    // With withGrid false the constructor returns before creating dbgMain, which stays null; tests
    // use that for a window without a grid. Row r holds ID r+1, so rows=3 gives IDs 1, 2 and 3 at
    // grid rows 0, 1 and 2.
    explicit TestChild(const QString& name, int rows = 0, bool withGrid = true)
    {
        setObjectName(name);
        setWindowTitle(name);
        if (!withGrid) return;
        dbgMain = new DataGrid(this);
        dbgMain->setObjectName("dbgMain");
        model.setColumnCount(2);
        model.setHorizontalHeaderLabels({"ID", "Name"});
        for (int r = 0; r < rows; ++r)
            model.appendRow({new QStandardItem(QString::number(r + 1)), new QStandardItem(QString("客户%1").arg(r + 1))});
        dbgMain->addColumn("ID", "编号", 900);
        dbgMain->addColumn("Name", "名称", 2000);
        // The grid gets the model only after its two columns are declared. The model is a member
        // of the child, so it lives exactly as long as the child.
        dbgMain->setModel(&model);
    }
    DataGrid* dbgMain = nullptr;
    QStandardItemModel model;
    // The dispatcher's slot calls are recorded here in order, and tests compare this list to prove
    // which operations ran.
    QStringList calls;
public slots:
    // AddNew and DataRefresh are the only two slots, so these are the only operations the
    // dispatcher can reach on this child by name.
    void AddNew() { calls << "AddNew"; }
    void DataRefresh() { calls << "DataRefresh"; }
};

// The band's tools in order, separators as "|".
QString Sequence(const QString& band)
{
    QStringList parts;
    QString run;
    // Tool object names within a run are joined by commas, and each separator closes a run. For
    // example, tlExit, separator, tlAdd, tlEdit gives "tlExit|tlAdd,tlEdit".
    for (QAction* a : Bar().Band(band)->actions()) {
        if (a->isSeparator()) {
            parts << run;
            run.clear();
        } else {
            run += (run.isEmpty() ? "" : ",") + a->objectName();
        }
    }
    // The last run is added after the loop, so a band with no separators yields one part and a
    // trailing separator yields an empty last part.
    parts << run;
    return parts.join('|');
}

// Deletes MDI frames and, with them, the widgets inside. It runs from cleanup, so each test starts
// without the previous test's child windows.
void DeleteChildren()
{
    // subWindowList returns a QList by value, so deleting frames inside the loop does not disturb
    // the iteration.
    for (QMdiSubWindow* sub : Main()->mdiArea()->subWindowList()) {
        // The run's one ledger and one call log.
        if (sub->widget() && (sub->widget()->inherits("frmSaleAdmin") || sub->widget()->inherits("frmHistoryCall")))
            continue;
        // inherits tests the class name, not objectName. A TestChild named frmSaleAdmin or
        // frmHistoryCall is therefore still deleted here.
        delete sub;
    }
}

}  // namespace

// QtTest runs the private slots in the order they are declared here. It calls init before each
// test function and cleanup after it.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The environment variable is set once, before the first test, rather than in each test's
        // init.
        qputenv("DORVEX_MODEM_SCAN", "0");
        // A fixed size gives the tiling and cascade checks in arrangements a known area to
        // measure.
        Main()->resize(1000, 700);
    }
    void init()
    {
        // Each test selects the SQLite test engine. resetEndsProgram and loadSequence then insert
        // and read rows through it.
        DORVEX_USE_DB(TestDb::Engine::SQLite);
        // Message boxes are recorded instead of shown, so tests can check that none appeared or
        // inspect their titles.
        MsgBox::startRecording();
        // Command state is reset both before and after each test, so tool changes made in one test
        // are not seen by the next.
        ResetCommandState();
        // User 1 is the current user for every test; loadSequence replaces it with an operator it
        // inserts.
        gCurrentUserID = 1;
        // Any warning containing either phrase fails the test. A dispatcher that tries to call a
        // slot the child does not have therefore fails loudly instead of only logging.
        QTest::failOnWarning(QRegularExpression("invokeMethod|No such method"));
    }
    void cleanup()
    {
        DeleteChildren();
        // The modal handler and printer probe are cleared, so a test that needs them must install
        // its own.
        Modal::setHandler(nullptr);
        GridPrinter::setPrinterProbe(nullptr);
        MsgBox::stopRecording();
        ResetCommandState();
    }

    void windowAndBands();
    void bandSequences_data();
    void bandSequences();
    void captionsPerCopy_data();
    void captionsPerCopy();

    void childWindowsLiveForTheRun();
    void noChildWindowDoesNothing_data();
    void noChildWindowDoesNothing();
    void operationsByName();
    void rowMovesAtBothEnds();
    void saleAdminCommand();
    void storeAdminCommand();
    void printSetupFallback_data();
    void printSetupFallback();
    void dialogs();
    void callLogCommand();
    void showNavigator();
    void setPrintInfoSettings();
    void setPrintInfoFooterOnPaper();
    void exitAndClose();
    void resetEndsProgram();
    void loadSequence();
    void arrangements();
};

void TestMainWindow::windowAndBands()
{
    QCOMPARE(Main()->windowTitle(), QStringLiteral("沃岚-纯净水配送行业软件管理系统"));
    QCOMPARE(Bar().objectName(), QStringLiteral("acbMain"));
    // Both images must be loaded and must differ from each other.
    QVERIFY(!Main()->imgUp.isNull());
    QVERIFY(!Main()->imgDown.isNull());
    QVERIFY(Main()->imgUp.toImage() != Main()->imgDown.toImage());

    QCOMPARE(Bar().Band("barTool")->windowTitle(), QStringLiteral("工具栏"));
    QCOMPARE(Bar().Band("mnuMain")->windowTitle(), QStringLiteral("主菜单"));
    QCOMPARE(Bar().Band("barStatus")->windowTitle(), QStringLiteral("状态栏"));
    // A pop-up band keeps its own caption beside the title that opens it in the menu bar.
    QCOMPARE(Bar().Band("popDaily")->windowTitle(), QStringLiteral("日常操作"));
    QVERIFY(Bar().Pane("stbInfo") && Bar().Pane("stbUser"));

    // The delete tool drops down the "all open documents" band.
    auto* tb = qobject_cast<QToolBar*>(Bar().Band("barTool"));
    // widgetForAction returns the button the toolbar made for tlDel. Its menu must be the popDel
    // band object itself.
    auto* del = qobject_cast<QToolButton*>(tb->widgetForAction(Bar().Tool("barTool", "tlDel")));
    QVERIFY(del && del->menu() == Bar().Band("popDel"));
    QCOMPARE(Bar().Tool("barTool", "tlDel")->toolTip(), QStringLiteral("删除或禁用该记录"));
    QCOMPARE(Bar().Tool("barTool", "tlExit")->toolTip(), QStringLiteral("退出系统"));
    QCOMPARE(Bar().Tool("barTool", "tlChart")->toolTip(), QStringLiteral("图表显示"));
    // The drop-down's single tool must already be usable at this point.
    QVERIFY(Bar().IsUsable("popDel", "tlDelAll"));

    // Menu titles open their pop-ups; the navigator holds one group.
    const QStringList titles = {"文件(&F)", "操作(&O)", "日常业务(&R)", "货款管理(&H)", "发货管理(&F)",
                                "空瓶管理(&K)", "查询统计(&C)", "窗口(&W)", "帮助(&H)"};
    QStringList shown;
    // text() keeps the "&" mnemonic markers, so the expected titles include them.
    for (QAction* a : Bar().Band("mnuMain")->actions()) shown << a->text();
    QCOMPARE(shown, titles);
    QCOMPARE(Bar().Tool("mnuMain", "mnuDaily")->menu(), Bar().Band("popDaily"));
    // The navigator band is searched for its QToolBox, which must have exactly one page.
    auto* box = Bar().Band("barNavigator")->findChild<QToolBox*>();
    QVERIFY(box && box->count() == 1);
    QCOMPARE(box->itemText(0), QStringLiteral("常用操作"));
}

void TestMainWindow::bandSequences_data()
{
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("sequence");
    // The tool band has five runs. Each "|" marks one separator, so two separators in a row would
    // show as "||".
    QTest::newRow("tool band") << "barTool"
                               << "tlExit|tlAdd,tlEdit,tlDel,tlPrintSale|tlFinish,tlFilter,tlRefresh,tlChart|"
                                  "tlOutAmount,tlInAmount,tlInMoney,tlOutMoney|tlFirst,tlPrevious,tlNext,tlLast";
    QTest::newRow("file") << "popFile"
                          << "tlUserAdmin,tlChangePwd,tlSysConfigure,tlSysReset|tlSalePrintSetup,tlPrintSetup,"
                             "tlPrintPreview,tlPrint|tlExit";
    QTest::newRow("operate") << "popOperate"
                             << "tlAdd,tlEdit,tlDel|tlFirst,tlPrevious,tlNext,tlLast|tlRefresh,tlFilter|tlShowNavigator";
    QTest::newRow("daily") << "popDaily"
                           << "tlSaleAdmin,tlMoneyAdmin,tlAmountAdmin,tlContainerAdmin,tlStoreAdmin|"
                              "tlSenderAdmin,tlCustomerAdmin,tlProductAdmin|tlTodayReport";
    QTest::newRow("money") << "popMoney" << "tlInMoney,tlInAllMoney|tlOutMoney,tlOutAllMoney";
    QTest::newRow("amount") << "popAmount" << "tlOutAmount,tlOutAllAmount|tlInAmount,tlInAllAmount";
    QTest::newRow("bottles") << "popContainer" << "tlInContainer,tlInAllContainer|tlOutContainer,tlOutAllContainer";
    QTest::newRow("search") << "popSearch"
                            << "mnuDayReport,mnuMonthReport,mnuCustDayReport,mnuCustMonthReport,"
                               "mnuSenderDayReport,mnuSenderMonthReport|mnuHistoryCall";
    QTest::newRow("windows") << "popWindows" << "tlTileVertical,tlTileHorizontal,tlCascade,tlArrangeIcons";
    QTest::newRow("help") << "popHelp" << "tlHelp,tlHomePage,tlAbout";
    QTest::newRow("navigator") << "barNavChild"
                               << "tlSaleAdmin,tlMoneyAdmin,tlAmountAdmin,tlContainerAdmin,tlStoreAdmin,tlTodayReport";
    QTest::newRow("delete drop-down") << "popDel" << "tlDelAll";
}

void TestMainWindow::bandSequences()
{
    QFETCH(QString, band);
    QFETCH(QString, sequence);
    QCOMPARE(Sequence(band), sequence);
}

// The same tool carries its own caption in each band.
void TestMainWindow::captionsPerCopy_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("captions");   // "band=caption"
    QTest::newRow("tlAdd") << "tlAdd" << QStringList{"barTool=新建", "popOperate=增加记录"};
    QTest::newRow("tlDel") << "tlDel" << QStringList{"barTool=删除", "popOperate=删除记录"};
    QTest::newRow("tlFirst") << "tlFirst" << QStringList{"barTool=最前一条", "popOperate=第一条记录"};
    QTest::newRow("tlInMoney") << "tlInMoney" << QStringList{"barTool=收款", "popMoney=对当前选中单据收款"};
    QTest::newRow("tlOutAmount") << "tlOutAmount" << QStringList{"barTool=发货", "popAmount=对当前单据发货"};
    QTest::newRow("tlSaleAdmin") << "tlSaleAdmin" << QStringList{"popDaily=销售开票管理", "barNavChild=销售开票"};
    QTest::newRow("tlStoreAdmin") << "tlStoreAdmin" << QStringList{"popDaily=手工库存调整", "barNavChild=库存管理"};
    QTest::newRow("tlExit") << "tlExit" << QStringList{"barTool=退出", "popFile=退出"};
    QTest::newRow("tlAbout") << "tlAbout" << QStringList{"popHelp=关于......."};
}

void TestMainWindow::captionsPerCopy()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, captions);
    // The number of listed captions must equal the number of copies, so no unlisted copy of the
    // tool can exist.
    QCOMPARE(Bar().Copies(tool).size(), captions.size());
    for (const QString& c : captions) {
        // section('=', 0, 0) takes the text before the first "=", and section('=', 1) takes the
        // rest. For example, "barTool=新建" gives band barTool and caption 新建.
        const QString band = c.section('=', 0, 0);
        QCOMPARE(Bar().Caption(band, tool), c.section('=', 1));
    }
    // A change to one copy leaves the others.
    const QString first = captions.first().section('=', 0, 0);
    // Only the first band's copy is renamed and hidden, and the loop checks that the other copies
    // kept both caption and visibility. For tlAbout, which has one copy, the loop has nothing to
    // check.
    Bar().SetCaption(first, tool, "x");
    Bar().SetVisible(first, tool, false);
    for (const QString& c : captions.mid(1)) {
        QCOMPARE(Bar().Caption(c.section('=', 0, 0), tool), c.section('=', 1));
        QVERIFY(Bar().IsVisible(c.section('=', 0, 0), tool));
    }
}

void TestMainWindow::childWindowsLiveForTheRun()
{
    // A QPointer becomes null if its object is deleted. QVERIFY(a) after CloseChild therefore
    // proves that closing kept the object.
    QPointer<TestChild> a = new TestChild("frmCustomerAdmin");
    QPointer<TestChild> b = new TestChild("frmStoreAdmin");
    QVERIFY(!Main()->activeChild());
    // The true argument shows the child's frame maximised, as the isMaximized check confirms.
    Main()->ShowChild(a, true);
    QCOMPARE(Main()->activeChild(), a.data());
    QVERIFY(a->parentWidget()->isMaximized());
    Main()->ShowChild(b);
    QCOMPARE(Main()->activeChild(), b.data());
    // No earlier test opens a child window, so the list holds exactly these two frames.
    QCOMPARE(Main()->mdiArea()->subWindowList().size(), 2);

    // Already open: brought to the front, not framed again.
    Main()->ShowChild(a);
    QCOMPARE(Main()->activeChild(), a.data());
    QCOMPARE(Main()->mdiArea()->subWindowList().size(), 2);

    // Closing only takes it off the screen; the next showing shows the same object.
    QVERIFY(Main()->CloseChild(a));
    QVERIFY(a);
    // OpenChild returns null for a closed child, so a hidden child does not count as open even
    // though it still exists.
    QVERIFY(!Main()->OpenChild("frmCustomerAdmin"));
    QCOMPARE(Main()->activeChild(), b.data());
    a->setProperty("kept", 42);
    QVERIFY(Main()->CloseChild(b));
    QVERIFY(!Main()->activeChild());
    Main()->ShowChild(a, true);
    QCOMPARE(Main()->activeChild(), a.data());
    QCOMPARE(a->property("kept").toInt(), 42);
    // The reshown child is found by name again, and the frame count stays at two: showing it
    // reused its old frame.
    QCOMPARE(Main()->OpenChild("frmCustomerAdmin"), a.data());
    QCOMPARE(Main()->mdiArea()->subWindowList().size(), 2);
    // Closed by its own frame (its close box, or a list closing itself): the window behind comes to the front.
    Main()->ShowChild(b);
    QCOMPARE(Main()->activeChild(), b.data());
    // This closes the frame itself rather than going through CloseChild. The frame is only hidden,
    // which is why parentWidget is still valid on the next line.
    b->parentWidget()->close();
    QVERIFY(b->parentWidget()->isHidden());
    // QTRY_COMPARE waits because the window behind becomes active through the event loop, not
    // within close().
    QTRY_COMPARE(Main()->activeChild(), a.data());
    // Closing a child never starts the main window's own closing.
    QVERIFY(!Main()->isClosing());
}

void TestMainWindow::noChildWindowDoesNothing_data()
{
    QTest::addColumn<QString>("tool");
    // The rows cover edit and navigation tools, arrangements, a name in the wrong case, an unknown
    // name and the empty string. Each must be ignored when no child window is open.
    for (const char* t : {"tlAdd", "tlEdit", "tlDel", "tlDelAll", "tlRefresh", "tlFilter", "tlPrintSale", "tlFinish",
                          "tlPrintPreview", "tlPrint", "tlInMoney", "tlOutAllContainer", "tlFirst", "tlPrevious",
                          "tlNext", "tlLast", "tlSaleAdmin", "tlChart", "tlMoneyAdmin",
                          "tlHelp",
                          "tlCascade", "tlTileVertical", "tlArrangeIcons", "TLADD", "tlUnknown", ""})
        QTest::newRow(t) << QString(t);
}

void TestMainWindow::noChildWindowDoesNothing()
{
    QFETCH(QString, tool);
    int modals = 0;
    // The handler counts modal dialogs instead of showing them, so any dialog the dispatcher opens
    // raises modals above 0.
    Modal::setHandler([&](QWidget*) { ++modals; return 0; });
    Main()->acbMain_ToolClick(tool);
    QCOMPARE(modals, 0);
    QVERIFY(MsgBox::recorded().empty());
    QVERIFY(!Main()->isClosing());
}

void TestMainWindow::operationsByName()
{
    auto* child = new TestChild("frmCustomerAdmin", 3);
    Main()->ShowChild(child, true);
    // Offered: called. Not offered: nothing, no warning, no box. Names are exact.
    for (const char* t : {"tlAdd", "tlDel", "tlInMoney", "tlFinish", "tlRefresh", "tlPrintSale", "tlDelAll", "tladd"})
        Main()->acbMain_ToolClick(t);
    // Of the eight names clicked, only tlAdd and tlRefresh match this child's slots, mapping to
    // AddNew and DataRefresh. "tladd" differs only in case and reaches nothing.
    QCOMPARE(child->calls, (QStringList{"AddNew", "DataRefresh"}));
    // Any copy of a command acts the same.
    child->calls.clear();
    // Each Click is asserted true, and the three clicks give AddNew, AddNew, DataRefresh in click
    // order.
    QVERIFY(Bar().Click("popOperate", "tlAdd"));
    QVERIFY(Bar().Click("barTool", "tlAdd"));
    QVERIFY(Bar().Click("popOperate", "tlRefresh"));
    QCOMPARE(child->calls, (QStringList{"AddNew", "AddNew", "DataRefresh"}));
    QVERIFY(MsgBox::recorded().empty());

    // A child without a grid: the row moves do nothing.
    auto* bare = new TestChild("frmHistoryCall", 0, false);
    Main()->ShowChild(bare);
    for (const char* t : {"tlFirst", "tlPrevious", "tlNext", "tlLast"}) Main()->acbMain_ToolClick(t);
    // The active child is unchanged, so the row moves neither switched windows nor closed this
    // one.
    QCOMPARE(Main()->activeChild(), bare);
}

void TestMainWindow::rowMovesAtBothEnds()
{
    auto* child = new TestChild("frmCustomerAdmin", 3);
    Main()->ShowChild(child, true);
    DataGrid* g = child->dbgMain;
    auto click = [](const char* t) { Main()->acbMain_ToolClick(t); };

    // Bookmarks count rows from 0, so with three rows tlLast gives 2.
    click("tlLast");
    QCOMPARE(g->Bookmark(), 2);
    click("tlNext");   // past the last row
    QVERIFY(g->isEOF());
    // At EOF the bookmark reads -1 because there is no current row. The next tlNext returns to row
    // 2 rather than staying past the end.
    QCOMPARE(g->Bookmark(), -1);
    click("tlNext");   // back to the last row
    QCOMPARE(g->Bookmark(), 2);
    click("tlPrevious");
    QCOMPARE(g->Bookmark(), 1);

    click("tlFirst");
    QCOMPARE(g->Bookmark(), 0);
    click("tlPrevious");   // before the first row
    // At BOF the bookmark is not checked; the following tlPrevious must land back on row 0.
    QVERIFY(g->isBOF());
    click("tlPrevious");   // back to the first row
    QCOMPARE(g->Bookmark(), 0);
    click("tlNext");
    QCOMPARE(g->Bookmark(), 1);

    // An empty grid: nothing to move to, nothing breaks.
    auto* empty = new TestChild("frmStoreAdmin", 0);
    Main()->ShowChild(empty, true);
    // With no rows, the bookmark stays -1 through every move, including First and Last.
    for (const char* t : {"tlFirst", "tlNext", "tlNext", "tlPrevious", "tlPrevious", "tlLast"}) click(t);
    QCOMPARE(empty->dbgMain->Bookmark(), -1);
}

void TestMainWindow::saleAdminCommand()
{
    auto* ledger = new TestChild("frmSaleAdmin");
    Main()->ShowChild(ledger, true);
    // The sales ledger in front: nothing.
    Main()->acbMain_ToolClick("tlSaleAdmin");
    QCOMPARE(Main()->activeChild(), ledger);
    QCOMPARE(Main()->OpenChild("frmSaleAdmin"), ledger);
    // Another window in front: it closes and the ledger is in front again.
    auto* other = new TestChild("frmMoneyAdmin");
    Main()->ShowChild(other, true);
    // Clicking the navigator's copy closes the window in front, so OpenChild("frmMoneyAdmin")
    // returns null and the ledger becomes active again.
    QVERIFY(Bar().Click("barNavChild", "tlSaleAdmin"));
    QVERIFY(!Main()->OpenChild("frmMoneyAdmin"));
    QCOMPARE(Main()->activeChild(), ledger);
}

// "手工库存调整" shows the stock document list as a maximised child window.
void TestMainWindow::storeAdminCommand()
{
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    // The pop-up's copy opens the program's own frmStoreAdmin, created by the main window rather
    // than by the test.
    QVERIFY(Bar().Click("popDaily", "tlStoreAdmin"));
    QWidget* list = Main()->activeChild();
    QVERIFY(list);
    QCOMPARE(list->objectName(), QStringLiteral("frmStoreAdmin"));
    QMdiSubWindow* sub = Main()->mdiArea()->activeSubWindow();
    QVERIFY(sub->isMaximized());
    QCOMPARE(list->windowTitle(), QStringLiteral("库存管理"));
    QVERIFY(MsgBox::recorded().empty());
    list->setParent(nullptr);   // the list lives for the run; only its frame goes with the test's windows
}

void TestMainWindow::arrangements()
{
    // The window is shown so MDI tiling has real geometry, and it is hidden again at the end.
    Main()->show();
    auto* a = new TestChild("frmCustomerAdmin");
    auto* b = new TestChild("frmStoreAdmin");
    Main()->ShowChild(a, true);
    Main()->ShowChild(b);
    QWidget* fa = a->parentWidget();
    QWidget* fb = b->parentWidget();

    // After tiling, the frames are no longer maximised, even though a was shown maximised.
    Main()->acbMain_ToolClick("tlTileHorizontal");   // one above the other, full width
    QVERIFY(!fa->isMaximized());
    QCOMPARE(fa->width(), fb->width());
    QVERIFY(fa->y() != fb->y());
    QCOMPARE(fa->x(), fb->x());

    Main()->acbMain_ToolClick("tlTileVertical");   // side by side, full height
    QCOMPARE(fa->height(), fb->height());
    QVERIFY(fa->x() != fb->x());
    QCOMPARE(fa->y(), fb->y());

    Main()->acbMain_ToolClick("tlCascade");
    QVERIFY(fa->pos() != fb->pos());
    // Arrange icons has no assertion; it only has to run without a warning that would fail the
    // test.
    Main()->acbMain_ToolClick("tlArrangeIcons");
    Main()->hide();
}

void TestMainWindow::printSetupFallback_data()
{
    QTest::addColumn<int>("child");        // 0 none, 1 without a grid, 2 with a grid
    QTest::addColumn<bool>("printer");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("no child window") << 0 << true << "cdlMain";
    QTest::newRow("window without a grid") << 1 << true << "cdlMain";
    // A grid exists but the probe reports no printer, so the fallback dialog cdlMain is expected
    // instead of dlgPageSetup.
    QTest::newRow("grid, no printer installed") << 2 << false << "cdlMain";
    QTest::newRow("grid with a printer") << 2 << true << "dlgPageSetup";
}

void TestMainWindow::printSetupFallback()
{
    QFETCH(int, child);
    QFETCH(bool, printer);
    QFETCH(QString, dialog);
    if (child) {
        auto* w = new TestChild("frmCustomerAdmin", 2, child == 2);
        Main()->ShowChild(w, true);
        // Only when there is a grid and a printer does the test give the grid an output file,
        // setup.pdf in the temp directory.
        if (printer && w->dbgMain) w->dbgMain->PrintInfo.OutputFileName = QDir::temp().filePath("setup.pdf");
    }
    // The probe replaces printer detection for this row; cleanup clears it afterwards.
    GridPrinter::setPrinterProbe([printer] { return printer; });
    QStringList shown;
    Modal::setHandler([&](QWidget* w) { shown << w->objectName(); return 0; });
    Main()->acbMain_ToolClick("tlPrintSetup");
    // Exactly one dialog must be shown. The "grid with a printer" row expects {"dlgPageSetup"},
    // and every other row expects {"cdlMain"}.
    QCOMPARE(shown, QStringList{dialog});
    QVERIFY(MsgBox::recorded().empty());
}

void TestMainWindow::dialogs()
{
    QStringList shown;
    Modal::setHandler([&](QWidget* w) {
        // className gives the dialog's class, so the three commands must open frmChangePwd,
        // frmSystemSetup and frmAbout, in that order.
        shown << w->metaObject()->className();
        // Each dialog is rejected as soon as it appears, so nothing it would apply on acceptance
        // happens.
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        return 0;
    });
    Main()->acbMain_ToolClick("tlChangePwd");
    Main()->acbMain_ToolClick("tlSysConfigure");
    Main()->acbMain_ToolClick("tlAbout");
    QCOMPARE(shown, (QStringList{"frmChangePwd", "frmSystemSetup", "frmAbout"}));
    // The reset asks first; No leaves everything as it was.
    MsgBox::startRecording([](const MsgBox::Shown&) { return MsgBox::IdNo; });
    Main()->acbMain_ToolClick("tlSysReset");
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    QCOMPARE(MsgBox::recorded()[0].title, QStringLiteral("初始化"));
    QVERIFY(!Main()->isClosing());
    // The settings dialog is the one the main window keeps (its line object is the main window's).
    QCOMPARE(Main()->SystemSetup()->parentWidget(), Main());
}

// "客户来电记录" shows the run's one call log maximised; choosing it again only brings it to the front.
void TestMainWindow::callLogCommand()
{
    // The first choice opens the call log maximised.
    Main()->acbMain_ToolClick("mnuHistoryCall");
    auto* log = Main()->activeChild();
    QVERIFY(log && log->inherits("frmHistoryCall"));
    QVERIFY(log->parentWidget()->isMaximized());
    Main()->acbMain_ToolClick("mnuHistoryCall");
    QCOMPARE(Main()->activeChild(), log);
    // The log's frame appears exactly once in the list, so the second choice added no frame.
    QCOMPARE(Main()->mdiArea()->subWindowList().count(log->parentWidget()), 1);
    QVERIFY(MsgBox::recorded().empty());
    // Closing only hides the log. DeleteChildren skips frames of this class, so later tests see
    // the same log.
    Main()->CloseChild(log);
}

void TestMainWindow::showNavigator()
{
    // While the navigator band is hidden, its tools are unusable; the menu command makes the band
    // visible and the tools usable again.
    Bar().SetBandVisible("barNavigator", false);
    QVERIFY(!Bar().IsUsable("barNavChild", "tlMoneyAdmin"));
    QVERIFY(Bar().Click("popOperate", "tlShowNavigator"));
    QVERIFY(Bar().IsBandVisible("barNavigator"));
    QVERIFY(Bar().IsUsable("barNavChild", "tlMoneyAdmin"));
}

void TestMainWindow::setPrintInfoSettings()
{
    // With no child window open, the call must return without touching any grid.
    SetPrintInfo();   // no child window: nothing to set, nothing breaks
    auto* child = new TestChild("frmCustomerAdmin", 2);
    Main()->ShowChild(child, true);
    GridPrintInfo& p = child->dbgMain->PrintInfo;
    // Each setting is first set away from the value SetPrintInfo applies, so every check below
    // proves SetPrintInfo wrote it.
    p.PageHeaderFont = QFont("Noto Sans CJK SC", 9);
    p.RepeatColumnHeaders = false;
    p.PreviewMaximize = false;
    p.PreviewInitZoom = 75;

    const QString today = ProgramLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    SetPrintInfo();
    // The footer starts with the \t escape, then the \p and \P placeholders, then today's date in
    // the program locale's short format. The paper test below shows these placeholders printed as
    // page number and page count.
    QVERIFY2(p.PageFooter.startsWith("\\t 第\\p页 共\\P页(" + today + " "), qPrintable(p.PageFooter));
    QVERIFY(p.PageFooter.endsWith("打印) "));
    QVERIFY(QRegularExpression(R"(\d\d:\d\d:\d\d打印\) $)").match(p.PageFooter).hasMatch());
    // The header font keeps its family but becomes bold at 16 points.
    QCOMPARE(p.PageHeaderFont.pointSize(), 16);
    QVERIFY(p.PageHeaderFont.bold());
    QCOMPARE(p.PageHeaderFont.family(), QStringLiteral("Noto Sans CJK SC"));
    QVERIFY(p.RepeatColumnHeaders);
    QCOMPARE(p.PreviewCaption, QStringLiteral("打印预览"));
    QVERIFY(p.PreviewMaximize);
    QCOMPARE(p.PreviewInitZoom, 100);

    // Only the active child's grid is set.
    auto* other = new TestChild("frmStoreAdmin", 2);
    Main()->ShowChild(other);
    other->dbgMain->PrintInfo.PreviewCaption.clear();
    // Given a grid explicitly, SetPrintInfo sets only that grid even while another child is
    // active. The call without an argument then sets the active child's grid.
    SetPrintInfo(child->dbgMain);
    QVERIFY(other->dbgMain->PrintInfo.PreviewCaption.isEmpty());
    SetPrintInfo();
    QCOMPARE(other->dbgMain->PrintInfo.PreviewCaption, QStringLiteral("打印预览"));
}

// A grid of two pages prints "第1页 共2页(... 打印)" centred at the foot of the first page.
void TestMainWindow::setPrintInfoFooterOnPaper()
{
    // The test needs the pdftotext program on the path and is skipped without it.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext missing");
    // Ninety rows are expected to run past one page, which the check below asserts as at least two
    // pages.
    auto* child = new TestChild("frmCustomerAdmin", 90);
    Main()->ShowChild(child, true);
    QTemporaryDir dir;
    GridPrintInfo& p = child->dbgMain->PrintInfo;
    p.OutputFileName = dir.filePath("list.pdf");
    SetPrintInfo();
    // The page header is set after SetPrintInfo, and its text must then appear in the PDF.
    p.PageHeader = "\\t客户资料一览表";
    QVERIFY2(p.PrintData(), qPrintable(p.LastError()));
    const QStringList read = PdfPages(p.OutputFileName);
    // Pages are joined with form feeds so the whole text can be searched at once, while the page
    // count comes from the list size.
    const QString text = read.join(QChar('\f'));
    const int pages = int(read.size());
    QVERIFY2(pages >= 2, qPrintable(text.left(400)));
    // With N pages, page 1 must read "第1页 共N页("; for two pages that is "第1页 共2页(".
    QVERIFY2(text.contains(QString("第1页 共%1页(").arg(pages)), qPrintable(text.left(2000)));
    QVERIFY(text.contains(QString("第2页 共%1页(").arg(pages)));
    QVERIFY(text.contains("打印)"));
    QVERIFY(text.contains("客户资料一览表"));
    // The column heading occurs once per page, so its count equals the page count only if headings
    // repeat on every page.
    QCOMPARE(int(text.count("编号")), pages);   // headings on every page
}

void TestMainWindow::exitAndClose()
{
    int ended = 0;
    // The hook replaces ending the program and counts each time the exit path runs.
    frmMain::setExitHook([&] { ++ended; });
    // The sales ledger refusing to close does not hold the program.
    auto* ledger = new TestChild("frmSaleAdmin");
    Main()->ShowChild(ledger, true);
    int modals = 0;
    Modal::setHandler([&](QWidget*) { ++modals; return 0; });
    // Exit runs the hook once even with the ledger open, and it asks nothing: no modal dialog and
    // no message box.
    QVERIFY(Bar().Click("barTool", "tlExit"));
    QCOMPARE(ended, 1);
    QVERIFY(Main()->isClosing());
    // Closing the main window directly runs the exit path again, which brings the count to 2.
    Main()->close();
    QCOMPARE(ended, 2);
    QCOMPARE(modals, 0);
    QVERIFY(MsgBox::recorded().empty());
    frmMain::setExitHook(nullptr);
}

// "重新启用系统" confirmed twice ends the program through the main window's exit path, once.
void TestMainWindow::resetEndsProgram()
{
    int ended = 0;
    frmMain::setExitHook([&] { ++ended; });
    // A product row is inserted first, so the count below shows that the reset emptied the Product
    // table.
    ExecuteSQL(Sql("insert into Product(name,unit,detail,price) values ('纯净水','桶','',12)"));
    QVERIFY(Bar().Click("popFile", "tlSysReset"));   // recorded boxes answer Yes
    QCOMPARE(ended, 1);
    // Three boxes are recorded, and the third is titled "退出"; the first two are the confirmations
    // the comment above describes.
    QCOMPARE(MsgBox::recorded().size(), size_t(3));
    QCOMPARE(MsgBox::recorded()[2].title, QStringLiteral("退出"));
    RecordSetPtr rs = OpenRecordset(Sql("select count(*) as n from Product"));
    QCOMPARE(rs->toInt("n"), 0);
    frmMain::setExitHook(nullptr);
}

// Runs last: the load happens once per run.
void TestMainWindow::loadSequence()
{
    // The inserted operator's rights must exclude searching, as the checks after the load confirm.
    // The returned id becomes the current user.
    const qint64 id = ExecuteInsert(Sql("INSERT INTO SysUser(name, pwd, rolestring, detail, status, StationID) "
                                        "VALUES('李四', '', '11111110', '', '1', 1)"));
    gCurrentUserID = short(id);
    // MDIForm_Load is called directly. By the time it returns, rights are applied and the sales
    // ledger is open, maximised and active.
    Main()->MDIForm_Load();
    // The operator's rights are in force before the window shows.
    QVERIFY(!Bar().IsVisible("mnuMain", "mnuSearch"));
    QVERIFY(!HasRight(RightSearch));
    QWidget* ledger = Main()->OpenChild("frmSaleAdmin");
    QVERIFY(ledger);
    QCOMPARE(Main()->activeChild(), ledger);
    QVERIFY(ledger->parentWidget()->isMaximized());
    // The settings dialog loads, hidden, once the window is up, and opens the telephone line.
    QTRY_VERIFY(Main()->SystemSetup()->IsLoaded());
    QVERIFY(Main()->Tapiline());
    QVERIFY(!Main()->SystemSetup()->isVisible());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
