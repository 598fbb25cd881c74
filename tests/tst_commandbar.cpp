// The command bar: bands and their names, one action per copy of a tool with its own caption, shown and
// enabled state, the click signal carrying the tool's name, menu titles over pop-up bands, the drop-down
// band of a tool, the navigator and the status panes.
#include "CommandBar.h"
#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

// A part of the main window's bar: enough bands to show every kind of copy.
struct Fixture {
    // host is declared before bar, so it exists when bar is built with it as parent; destroying
    // host then deletes the bar and everything it made.
    QMainWindow host;
    CommandBar* bar = new CommandBar(&host);

    Fixture()
    {
        CommandBar& b = *bar;
        // popDel exists before tlDel names it as its drop-down band.
        b.AddPopupBand("popDel", "");
        b.AddTool("popDel", "tlDelAll", "所有未入帐单据");
        b.AddToolBand("barTool", "工具栏");
        // tlExit is added to both barTool and popFile; the two copies are separate actions.
        b.AddTool("barTool", "tlExit", "退出", "退出系统");
        b.AddSeparator("barTool");
        b.AddTool("barTool", "tlAdd", "新建", "增加记录");
        b.AddTool("barTool", "tlEdit", "修改", "修改记录");
        b.AddTool("barTool", "tlDel", "删除", "删除或禁用该记录", "popDel");
        b.AddSeparator("barTool");
        b.AddTool("barTool", "tlInMoney", "收款");

        b.AddMenuBand("mnuMain", "主菜单");
        b.AddPopupBand("popFile", "");
        b.AddTool("popFile", "tlPrintPreview", "打印预览");
        b.AddSeparator("popFile");
        b.AddTool("popFile", "tlExit", "退出");
        b.AddPopupBand("popOperate", "");
        b.AddTool("popOperate", "tlAdd", "增加记录");
        b.AddTool("popOperate", "tlEdit", "修改记录");
        b.AddTool("popOperate", "tlDel", "删除记录");
        b.AddPopupBand("popDaily", "日常操作");
        b.AddTool("popDaily", "tlSaleAdmin", "销售开票管理");
        b.AddPopupBand("popMoney", "");
        b.AddTool("popMoney", "tlInMoney", "对当前选中单据收款");
        b.AddPopupBand("popSearch", "");
        b.AddTool("popSearch", "mnuDayReport", "日销售额汇总表");
        // Each title becomes the menu action of its pop-up band, as namesOfBandsAndTools checks
        // for popFile.
        b.AddMenuTitle("mnuMain", "mnuFile", "文件(&F)", "popFile");
        b.AddMenuTitle("mnuMain", "mnuOperate", "操作(&O)", "popOperate");
        b.AddMenuTitle("mnuMain", "mnuDaily", "日常业务(&R)", "popDaily");
        b.AddMenuTitle("mnuMain", "mnuMoney", "货款管理(&H)", "popMoney");
        b.AddMenuTitle("mnuMain", "mnuSearch", "查询统计(&C)", "popSearch");

        b.AddNavigatorBand("barNavigator", "导航");
        // barNavChild is a group inside the navigator; its tools also answer to the navigator's
        // name, as navigatorAndSeparators checks.
        b.AddNavigatorGroup("barNavigator", "barNavChild", "常用操作");
        b.AddTool("barNavChild", "tlSaleAdmin", "销售开票");
        b.AddTool("barNavChild", "tlMoneyAdmin", "销售收款");

        b.AddStatusBand("barStatus", "状态栏");
        b.AddStatusPane("barStatus", "stbInfo", 1);
        b.AddStatusPane("barStatus", "stbUser");
        host.resize(900, 600);
    }
};

}  // namespace

class tst_CommandBar : public QObject {
    Q_OBJECT
private slots:
    void namesOfBandsAndTools();
    void copiesAreIndependent();
    void everyCopyRaisesItsName_data();
    void everyCopyRaisesItsName();
    void realClicks();
    void menuTitlesGuardTheirPopups();
    void dropDownBand();
    void navigatorAndSeparators();
    void statusPanes();
};

void tst_CommandBar::namesOfBandsAndTools()
{
    Fixture f;
    // The bar's object name comes from CommandBar itself; none is passed in here.
    QCOMPARE(f.bar->objectName(), QStringLiteral("acbMain"));
    QVERIFY(f.host.findChild<QToolBar*>("barTool"));
    QCOMPARE(f.host.findChild<QToolBar*>("barTool")->windowTitle(), QStringLiteral("工具栏"));
    QCOMPARE(f.host.menuBar()->objectName(), QStringLiteral("mnuMain"));
    QVERIFY(f.host.findChild<QMenu*>("popFile"));
    QVERIFY(f.host.findChild<QMenu*>("popDel"));
    QVERIFY(f.host.findChild<QDockWidget*>("barNavigator"));
    QCOMPARE(f.host.statusBar()->objectName(), QStringLiteral("barStatus"));
    QVERIFY(f.host.findChild<QLabel*>("stbUser"));

    // Each copy is its own action named after the tool.
    const QList<QAction*> exits = f.bar->Copies("tlExit");
    // Two copies, barTool's first and popFile's second, in the order they were added.
    QCOMPARE(exits.size(), 2);
    QVERIFY(exits[0] != exits[1]);
    for (QAction* a : exits) QCOMPARE(a->objectName(), QStringLiteral("tlExit"));
    QCOMPARE(f.bar->Tool("barTool", "tlExit"), exits[0]);
    QCOMPARE(f.bar->Tool("popFile", "tlExit"), exits[1]);
    // An unknown tool or band gives a null action.
    QVERIFY(!f.bar->Tool("barTool", "tlNoSuch"));
    QVERIFY(!f.bar->Tool("noBand", "tlExit"));

    // Captions with access keys; descriptions as tool tip and status tip.
    QCOMPARE(f.bar->Caption("mnuMain", "mnuFile"), QStringLiteral("文件(&F)"));
    // A menu title's action is the pop-up's own menu action, not a separate one.
    QCOMPARE(f.host.findChild<QMenu*>("popFile")->menuAction(), f.bar->Tool("mnuMain", "mnuFile"));
    QAction* add = f.bar->Tool("barTool", "tlAdd");
    // AddTool's fourth argument becomes both tips, while the third stays the caption.
    QCOMPARE(add->toolTip(), QStringLiteral("增加记录"));
    QCOMPARE(add->statusTip(), QStringLiteral("增加记录"));
    QCOMPARE(f.bar->Caption("barTool", "tlAdd"), QStringLiteral("新建"));
}

void tst_CommandBar::copiesAreIndependent()
{
    Fixture f;
    CommandBar& b = *f.bar;
    // Hiding one copy leaves the popOperate copy visible and usable; IsUsable follows each copy's
    // own visibility.
    b.SetVisible("barTool", "tlAdd", false);
    QVERIFY(!b.IsVisible("barTool", "tlAdd"));
    QVERIFY(b.IsVisible("popOperate", "tlAdd"));
    QVERIFY(b.IsUsable("popOperate", "tlAdd"));
    QVERIFY(!b.IsUsable("barTool", "tlAdd"));

    b.SetCaption("barTool", "tlEdit", "打开");
    QCOMPARE(b.Caption("barTool", "tlEdit"), QStringLiteral("打开"));
    QCOMPARE(b.Caption("popOperate", "tlEdit"), QStringLiteral("修改记录"));

    b.SetEnabled("barTool", "tlInMoney", false);
    QVERIFY(!b.IsEnabled("barTool", "tlInMoney"));
    QVERIFY(b.IsVisible("barTool", "tlInMoney"));   // disabled stays in view
    QVERIFY(b.IsEnabled("popMoney", "tlInMoney"));

    // Hiding the menu copy does not touch the navigator copy of the same tool.
    b.SetVisible("popDaily", "tlSaleAdmin", false);
    QVERIFY(b.IsVisible("barNavigator", "tlSaleAdmin"));
    QVERIFY(b.IsUsable("barNavigator", "tlSaleAdmin"));

    // Showing a band again shows every copy in it, and only there.
    b.SetVisible("popOperate", "tlDel", false);
    b.SetVisible("barTool", "tlDel", false);
    b.ShowAll("barTool");
    QVERIFY(b.IsVisible("barTool", "tlAdd"));
    QVERIFY(b.IsVisible("barTool", "tlDel"));
    QVERIFY(!b.IsVisible("popOperate", "tlDel"));
    QVERIFY(!b.IsEnabled("barTool", "tlInMoney"));   // showing does not enable

    // Unknown addresses are ignored.
    b.SetVisible("barTool", "tlNoSuch", false);
    b.SetCaption("noBand", "tlAdd", "x");
    QVERIFY(!b.IsVisible("noBand", "tlAdd"));
    QCOMPARE(b.Caption("barTool", "tlNoSuch"), QString());
}

// The rows cover each kind of band: the tool band, pop-up menus, the drop-down band, and the
// navigator, reached both by its own name and by its group's.
void tst_CommandBar::everyCopyRaisesItsName_data()
{
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("tool");
    QTest::newRow("tool band") << "barTool" << "tlAdd";
    QTest::newRow("file menu") << "popFile" << "tlExit";
    QTest::newRow("tool band exit") << "barTool" << "tlExit";
    QTest::newRow("drop-down") << "popDel" << "tlDelAll";
    QTest::newRow("daily menu") << "popDaily" << "tlSaleAdmin";
    QTest::newRow("navigator") << "barNavigator" << "tlSaleAdmin";
    QTest::newRow("navigator group") << "barNavChild" << "tlMoneyAdmin";
    QTest::newRow("report menu") << "popSearch" << "mnuDayReport";
}

void tst_CommandBar::everyCopyRaisesItsName()
{
    QFETCH(QString, band);
    QFETCH(QString, tool);
    Fixture f;
    QSignalSpy spy(f.bar, &CommandBar::ToolClick);
    // Click returns true and emits ToolClick once, carrying the tool's name.
    QVERIFY(f.bar->Click(band, tool));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), tool);
    f.bar->Tool(band, tool)->trigger();   // as the band's own widget does
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toString(), tool);
}

void tst_CommandBar::realClicks()
{
    Fixture f;
    // A real mouse click needs the window shown and exposed.
    f.host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.host));
    QSignalSpy spy(f.bar, &CommandBar::ToolClick);
    auto* tb = f.host.findChild<QToolBar*>("barTool");
    // widgetForAction gives the button the toolbar made for that copy.
    QWidget* btn = tb->widgetForAction(f.bar->Tool("barTool", "tlEdit"));
    QVERIFY(btn);
    QTest::mouseClick(btn, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("tlEdit"));

    // A disabled copy on the tool band does not click; the menu copy still does.
    f.bar->SetEnabled("barTool", "tlEdit", false);
    // The disabled button swallows the click and Click reports false. The enabled popOperate copy
    // still fires, taking the count from 1 to 2.
    QTest::mouseClick(btn, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QVERIFY(!f.bar->Click("barTool", "tlEdit"));
    QCOMPARE(spy.count(), 1);
    QVERIFY(f.bar->Click("popOperate", "tlEdit"));
    QCOMPARE(spy.count(), 2);
}

void tst_CommandBar::menuTitlesGuardTheirPopups()
{
    Fixture f;
    CommandBar& b = *f.bar;
    QSignalSpy spy(&b, &CommandBar::ToolClick);
    b.Tool("mnuMain", "mnuMoney")->trigger();   // a title carries no command
    QCOMPARE(spy.count(), 0);

    // Disabling a title disables its pop-up's menu action but leaves the title visible. The copies
    // inside keep their own enabled flag, yet IsUsable is false and Click refuses them because the
    // title above is off.
    b.SetEnabled("mnuMain", "mnuMoney", false);
    QVERIFY(b.IsVisible("mnuMain", "mnuMoney"));
    QVERIFY(!f.host.findChild<QMenu*>("popMoney")->menuAction()->isEnabled());
    QVERIFY(b.IsEnabled("popMoney", "tlInMoney"));
    QVERIFY(!b.IsUsable("popMoney", "tlInMoney"));
    QVERIFY(!b.Click("popMoney", "tlInMoney"));
    QCOMPARE(spy.count(), 0);
    QVERIFY(b.IsUsable("barTool", "tlInMoney"));   // the tool band copy is not under that title

    // Hiding a title likewise hides the pop-up's menu action and makes its tools unusable.
    b.SetVisible("mnuMain", "mnuSearch", false);
    QVERIFY(!f.host.findChild<QMenu*>("popSearch")->menuAction()->isVisible());
    QVERIFY(!b.IsUsable("popSearch", "mnuDayReport"));

    // Turning both titles back on restores use, and the click fires exactly once.
    b.SetVisible("mnuMain", "mnuSearch", true);
    b.SetEnabled("mnuMain", "mnuMoney", true);
    QVERIFY(b.IsUsable("popSearch", "mnuDayReport"));
    QVERIFY(b.Click("popMoney", "tlInMoney"));
    QCOMPARE(spy.count(), 1);
}

void tst_CommandBar::dropDownBand()
{
    Fixture f;
    CommandBar& b = *f.bar;
    auto* tb = f.host.findChild<QToolBar*>("barTool");
    // tlDel was added with popDel as its drop-down band, so its button carries that menu in
    // MenuButtonPopup mode.
    auto* btn = qobject_cast<QToolButton*>(tb->widgetForAction(b.Tool("barTool", "tlDel")));
    QVERIFY(btn);
    QCOMPARE(btn->menu(), f.host.findChild<QMenu*>("popDel"));
    QCOMPARE(btn->popupMode(), QToolButton::MenuButtonPopup);

    QVERIFY(b.IsUsable("popDel", "tlDelAll"));
    b.SetVisible("popDel", "tlDelAll", false);      // hidden for one window: the button stays
    QVERIFY(!b.IsUsable("popDel", "tlDelAll"));
    QVERIFY(b.IsUsable("barTool", "tlDel"));
    // ShowAll on popDel brings tlDelAll back.
    b.ShowAll("popDel");
    QVERIFY(b.IsUsable("popDel", "tlDelAll"));
    b.SetVisible("barTool", "tlDel", false);        // the drop-down goes with its tool
    QVERIFY(!b.IsUsable("popDel", "tlDelAll"));
    // Hiding the tool band's tlDel leaves the popOperate copy usable.
    QVERIFY(b.IsUsable("popOperate", "tlDel"));
}

void tst_CommandBar::navigatorAndSeparators()
{
    Fixture f;
    CommandBar& b = *f.bar;
    f.host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.host));
    // The navigator dock counts as visible once the window is exposed.
    QVERIFY(b.IsBandVisible("barNavigator"));
    b.SetBandVisible("barNavigator", false);   // the user closes the navigator
    QVERIFY(!b.IsBandVisible("barNavigator"));
    // A closed navigator makes its copies unusable, while the menu copy of the same tool stays
    // usable.
    QVERIFY(!b.IsUsable("barNavigator", "tlSaleAdmin"));
    QVERIFY(b.IsUsable("popDaily", "tlSaleAdmin"));
    b.SetBandVisible("barNavigator", true);    // navigator reset
    // After the band is turned back on, RecalcLayout runs before the dock's own visibility is
    // checked.
    b.RecalcLayout();
    QVERIFY(f.host.findChild<QDockWidget*>("barNavigator")->isVisible());
    QVERIFY(b.IsUsable("barNavigator", "tlSaleAdmin"));
    // A tool in the navigator group is the same action whether it is addressed through the group
    // or through the navigator.
    QCOMPARE(b.Tool("barNavigator", "tlMoneyAdmin"), b.Tool("barNavChild", "tlMoneyAdmin"));

    // Separators carry no command and come back with ShowAll.
    QList<QAction*> seps;
    // barTool holds exactly the two separators added in the Fixture.
    for (QAction* a : f.host.findChild<QToolBar*>("barTool")->actions())
        if (a->isSeparator()) seps << a;
    QCOMPARE(seps.size(), 2);
    // The separators are hidden directly on their actions, not through SetVisible, so ShowAll must
    // find them by itself.
    for (QAction* s : seps) s->setVisible(false);
    b.ShowAll("barTool");
    for (QAction* s : seps) QVERIFY(s->isVisible());
}

void tst_CommandBar::statusPanes()
{
    Fixture f;
    // The text goes into the QLabel named after the pane.
    f.bar->SetPaneText("stbUser", "张三");
    QCOMPARE(f.bar->PaneText("stbUser"), QStringLiteral("张三"));
    QCOMPARE(f.host.findChild<QLabel*>("stbUser")->text(), QStringLiteral("张三"));
    // A pane that was never set reads as an empty string.
    QCOMPARE(f.bar->PaneText("stbInfo"), QString());
    f.bar->SetPaneText("stbNoSuch", "x");   // ignored
    // An unknown pane name gives a null pointer.
    QVERIFY(!f.bar->Pane("stbNoSuch"));
}

// QTEST_MAIN creates the application object the widgets need and runs each private slot in order.
QTEST_MAIN(tst_CommandBar)
#include "tst_commandbar.moc"
