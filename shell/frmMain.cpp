/*
 * Builds and runs the main window: an MDI area that holds the program's list windows, a command
 * bar of tools, menus, navigator and status panes, and the dispatch of every tool click. A click
 * is first checked against the operator's rights. It is then invoked by name as a method of the
 * active child, handled here (navigation, print set-up, arrangement, exit), or passed to the
 * window table. Child windows sit in frames that hide instead of being deleted. An event filter
 * and deferred timers keep each frame and its window hidden together, remember which frames were
 * maximised, and activate the frontmost visible frame when one goes. The settings dialog is
 * created on first use, and the telephone lines it creates feed caller-ID events to IncomingCall.
 */
#include "frmMain.h"
#include "core/CommandState.h"
#include "core/Globals.h"
#include "platform/MsgBox.h"
#include "WindowTable.h"
#include "frmSystemSetup.h"
#include "IncomingCall.h"
#include "telephony/cTAPILine.h"
#include "platform/CommandBar.h"
#include "platform/DataGrid.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QMetaObject>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QUrl>

#include "sales/frmSaleAdmin.h"

namespace {

const char* const kHomePage = "https://www.dorvex.cn/";

// An empty function until setExitHook sets one. While it is set, EndProgram calls it instead of
// asking the event loop to end.
std::function<void()>& ExitHook()
{
    static std::function<void()> hook;
    return hook;
}

// Commands that call the operation of the same meaning on the active child window.
struct OperationCommand {
    const char* tool;
    const char* operation;
};
// acbMain_ToolClick looks in this table before anything else, so a tool listed here is always sent
// to the active child. The child must have a method of that name, taking no arguments, that its
// meta-object knows; without one, the click does nothing.
const OperationCommand kOperations[] = {
    {"tlAdd", "AddNew"},
    {"tlEdit", "EditData"},
    {"tlDel", "DeleteData"},
    {"tlDelAll", "DeleteAll"},
    {"tlRefresh", "DataRefresh"},
    {"tlFilter", "ShowFilter"},
    {"tlPrintSale", "PrintSale"},
    {"tlFinish", "FinishToday"},
    {"tlPrintPreview", "PrintPreview"},
    {"tlPrint", "PrintReport"},
    {"tlInMoney", "InMoney"},
    {"tlInAllMoney", "InAllMoney"},
    {"tlOutMoney", "OutMoney"},
    {"tlOutAllMoney", "OutAllMoney"},
    {"tlOutAmount", "OutAmount"},
    {"tlOutAllAmount", "OutAllAmount"},
    {"tlInAmount", "InAmount"},
    {"tlInAllAmount", "InAllAmount"},
    {"tlInContainer", "InContainer"},
    {"tlInAllContainer", "InAllContainer"},
    {"tlOutContainer", "OutContainer"},
    {"tlOutAllContainer", "OutAllContainer"},
};

// A linear, exact match that returns nullptr for tools that are not child operations.
const char* OperationOf(const QString& tool)
{
    for (const OperationCommand& c : kOperations)
        if (tool == QLatin1String(c.tool)) return c.operation;
    return nullptr;
}

// A frame the program or the operator maximised: it is maximised again whenever it becomes the active one.
const char* const kKeepMaximized = "keepMaximized";

// Once setWidget has run, the frame is the window's direct parent; a widget that was never placed
// in a frame yields nullptr.
QMdiSubWindow* SubWindowOf(QWidget* w)
{
    return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
}

// Searches every level below the child for the grid named dbgMain; in windows without one, the
// navigation tools do nothing.
DataGrid* GridOf(QWidget* child)
{
    return child ? child->findChild<DataGrid*>(QStringLiteral("dbgMain")) : nullptr;
}

}  // namespace

// Created on the first call and not deleted here, so every later call returns the same window. The
// QApplication must already exist at that first call.
frmMain* frmMain::instance()
{
    static frmMain* w = new frmMain;
    return w;
}

void frmMain::setExitHook(std::function<void()> hook) { ExitHook() = std::move(hook); }

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("沃岚-纯净水配送行业软件管理系统"));
    mMdi = new QMdiArea(this);
    mMdi->setObjectName(QStringLiteral("mdiMain"));
    mMdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mMdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mMdi);
    // subWindowActivated also fires with nullptr when no frame is left active, which is why both
    // steps test sub first.
    connect(mMdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        // A window that was maximised comes back maximised, whatever was in front of it meanwhile.
        if (sub && sub->property(kKeepMaximized).toBool() && !sub->isHidden() && !sub->isMaximized()
            && !sub->isMinimized())
            sub->showMaximized();
        // Listeners receive the inner window, not its frame.
        if (sub && sub->widget()) emit ChildActivated(sub->widget());
    });

    imgUp = DataGrid::arrowPicture(true);
    imgDown = DataGrid::arrowPicture(false);

    CreateCommandBar();
    SetMainWindow(this);
    InstallHooks();
}

// The command bar as designed: bands, tools, captions, descriptions and separators.
void frmMain::CreateCommandBar()
{
    acbMain = new CommandBar(this, this);
    CommandBar& b = *acbMain;
    auto tool = [&b](const char* band, const char* name, const char* caption, const char* description = "",
                     const char* dropDown = "") {
        QAction* a = b.AddTool(QString::fromUtf8(band), QString::fromUtf8(name), QString::fromUtf8(caption),
                               QString::fromUtf8(description), QString::fromUtf8(dropDown));
        // The caption as designed is stored in the designCaption property, so a copy of it remains
        // however the action's text changes later.
        if (a) a->setProperty("designCaption", a->text());
    };
    auto sep = [&b](const char* band) { b.AddSeparator(QString::fromUtf8(band)); };

    // Pop-up bands first, so that the tool band and the menu titles can open them.
    b.AddPopupBand(QStringLiteral("popDel"), QStringLiteral("删除"));
    tool("popDel", "tlDelAll", "所有未入帐单据");

    b.AddToolBand(QStringLiteral("barTool"), QStringLiteral("工具栏"));
    // A tool name can appear in several bands, as tlExit does here and in popFile. Each copy
    // arrives in acbMain_ToolClick under the same name, so one branch serves all of them.
    tool("barTool", "tlExit", "退出", "退出系统");
    sep("barTool");
    tool("barTool", "tlAdd", "新建", "增加记录");
    tool("barTool", "tlEdit", "修改", "修改记录");
    // The fifth argument makes popDel this tool's drop-down, so the delete tool also offers
    // tlDelAll, which exists only in that pop-up.
    tool("barTool", "tlDel", "删除", "删除或禁用该记录", "popDel");
    tool("barTool", "tlPrintSale", "打印单据");
    sep("barTool");
    tool("barTool", "tlFinish", "单据入帐");
    tool("barTool", "tlFilter", "查询", "过滤选择");
    tool("barTool", "tlRefresh", "刷新", "刷新显示");
    tool("barTool", "tlChart", "图形分析", "图表显示");
    sep("barTool");
    tool("barTool", "tlOutAmount", "发货");
    tool("barTool", "tlInAmount", "退货");
    tool("barTool", "tlInMoney", "收款");
    tool("barTool", "tlOutMoney", "退款");
    sep("barTool");
    tool("barTool", "tlFirst", "最前一条", "最前一条");
    tool("barTool", "tlPrevious", "上一条", "上一条记录");
    tool("barTool", "tlNext", "下一条", "下一条记录");
    tool("barTool", "tlLast", "最后一条", "最后一条");

    b.AddPopupBand(QStringLiteral("popFile"), QStringLiteral("文件"));
    tool("popFile", "tlUserAdmin", "系统用户管理");
    tool("popFile", "tlChangePwd", "修改登录密码");
    tool("popFile", "tlSysConfigure", "系统参数设置");
    tool("popFile", "tlSysReset", "重新启用系统");
    sep("popFile");
    tool("popFile", "tlSalePrintSetup", "定义单据打印格式");
    tool("popFile", "tlPrintSetup", "打印设置");
    tool("popFile", "tlPrintPreview", "打印预览");
    tool("popFile", "tlPrint", "打印报表");
    sep("popFile");
    tool("popFile", "tlExit", "退出");

    b.AddPopupBand(QStringLiteral("popOperate"), QStringLiteral("操作"));
    tool("popOperate", "tlAdd", "增加记录");
    tool("popOperate", "tlEdit", "修改记录");
    tool("popOperate", "tlDel", "删除记录");
    sep("popOperate");
    tool("popOperate", "tlFirst", "第一条记录");
    tool("popOperate", "tlPrevious", "上一条记录");
    tool("popOperate", "tlNext", "下一条记录");
    tool("popOperate", "tlLast", "最后一条记录");
    sep("popOperate");
    tool("popOperate", "tlRefresh", "刷新显示");
    tool("popOperate", "tlFilter", "查询过滤");
    sep("popOperate");
    tool("popOperate", "tlShowNavigator", "导航条复位");

    b.AddPopupBand(QStringLiteral("popDaily"), QStringLiteral("日常操作"));
    tool("popDaily", "tlSaleAdmin", "销售开票管理");
    tool("popDaily", "tlMoneyAdmin", "销售收款管理");
    tool("popDaily", "tlAmountAdmin", "销售出库管理");
    tool("popDaily", "tlContainerAdmin", "空瓶回收管理");
    tool("popDaily", "tlStoreAdmin", "手工库存调整");
    sep("popDaily");
    tool("popDaily", "tlSenderAdmin", "送水工管理");
    tool("popDaily", "tlCustomerAdmin", "客户资料管理");
    tool("popDaily", "tlProductAdmin", "产品目录管理");
    sep("popDaily");
    tool("popDaily", "tlTodayReport", "今日盘点");

    b.AddPopupBand(QStringLiteral("popMoney"), QStringLiteral("货款管理"));
    tool("popMoney", "tlInMoney", "对当前选中单据收款");
    tool("popMoney", "tlInAllMoney", "对所有未入帐单据收款");
    sep("popMoney");
    tool("popMoney", "tlOutMoney", "对当前选中单据退款");
    tool("popMoney", "tlOutAllMoney", "对所有未入帐单据退款");

    b.AddPopupBand(QStringLiteral("popAmount"), QStringLiteral("发货管理"));
    tool("popAmount", "tlOutAmount", "对当前单据发货");
    tool("popAmount", "tlOutAllAmount", "对所有未入帐单据发货");
    sep("popAmount");
    tool("popAmount", "tlInAmount", "对当前单据退货");
    tool("popAmount", "tlInAllAmount", "对所有未入帐单据退货");

    b.AddPopupBand(QStringLiteral("popContainer"), QStringLiteral("空瓶管理"));
    tool("popContainer", "tlInContainer", "回收当前单据空瓶");
    tool("popContainer", "tlInAllContainer", "回收所有未入帐单据的空瓶");
    sep("popContainer");
    tool("popContainer", "tlOutContainer", "标志当前单据为欠瓶");
    tool("popContainer", "tlOutAllContainer", "标志所有未入帐单据为欠瓶");

    b.AddPopupBand(QStringLiteral("popSearch"), QStringLiteral("查询统计"));
    tool("popSearch", "mnuDayReport", "日销售额汇总表");
    tool("popSearch", "mnuMonthReport", "月销售额汇总表");
    tool("popSearch", "mnuCustDayReport", "客户日购水统计表");
    tool("popSearch", "mnuCustMonthReport", "客户月购水统计表");
    tool("popSearch", "mnuSenderDayReport", "送水工日业绩考核表");
    tool("popSearch", "mnuSenderMonthReport", "送水工月业绩考核表");
    sep("popSearch");
    tool("popSearch", "mnuHistoryCall", "客户来电记录");

    b.AddPopupBand(QStringLiteral("popWindows"), QStringLiteral("窗口"));
    tool("popWindows", "tlTileVertical", "纵向平铺");
    tool("popWindows", "tlTileHorizontal", "横向平铺");
    tool("popWindows", "tlCascade", "窗口层叠");
    tool("popWindows", "tlArrangeIcons", "排列图标");

    b.AddPopupBand(QStringLiteral("popHelp"), QStringLiteral("帮助"));
    tool("popHelp", "tlHelp", "目录");
    tool("popHelp", "tlHomePage", "访问网站");
    tool("popHelp", "tlAbout", "关于.......");

    b.AddMenuBand(QStringLiteral("mnuMain"), QStringLiteral("主菜单"));
    // Each title opens the pop-up band named in its third field, which is why all pop-ups were
    // added above before these titles.
    const struct { const char* title; const char* caption; const char* popup; } titles[] = {
        {"mnuFile", "文件(&F)", "popFile"},          {"mnuOperate", "操作(&O)", "popOperate"},
        {"mnuDaily", "日常业务(&R)", "popDaily"},    {"mnuMoney", "货款管理(&H)", "popMoney"},
        {"mnuAmount", "发货管理(&F)", "popAmount"},  {"mnuContainer", "空瓶管理(&K)", "popContainer"},
        {"mnuSearch", "查询统计(&C)", "popSearch"},  {"mnuWindows", "窗口(&W)", "popWindows"},
        {"mnuHelp", "帮助(&H)", "popHelp"},
    };
    for (const auto& t : titles) {
        QAction* a = b.AddMenuTitle(QStringLiteral("mnuMain"), QString::fromUtf8(t.title),
                                    QString::fromUtf8(t.caption), QString::fromUtf8(t.popup));
        if (a) a->setProperty("designCaption", a->text());
    }

    // tlShowNavigator makes this band visible again through SetBandVisible.
    b.AddNavigatorBand(QStringLiteral("barNavigator"), QStringLiteral("导航条"));
    b.AddNavigatorGroup(QStringLiteral("barNavigator"), QStringLiteral("barNavChild"), QStringLiteral("常用操作"));
    tool("barNavChild", "tlSaleAdmin", "销售开票");
    tool("barNavChild", "tlMoneyAdmin", "销售收款");
    tool("barNavChild", "tlAmountAdmin", "销售发货");
    tool("barNavChild", "tlContainerAdmin", "空瓶回收");
    tool("barNavChild", "tlStoreAdmin", "库存管理");
    tool("barNavChild", "tlTodayReport", "今日盘点");

    b.AddStatusBand(QStringLiteral("barStatus"), QStringLiteral("状态栏"));
    b.AddStatusPane(QStringLiteral("barStatus"), QStringLiteral("stbInfo"), 1);
    b.AddStatusPane(QStringLiteral("barStatus"), QStringLiteral("stbUser"));

    // Every tool click, from any band, arrives here under the tool's name.
    connect(acbMain, &CommandBar::ToolClick, this, &frmMain::acbMain_ToolClick);
}

QWidget* frmMain::activeChild() const
{
    // The current sub-window stays current while a dialog of the program is the active window.
    QMdiSubWindow* sub = mMdi->currentSubWindow();
    // A frame counts only while both the frame and its window are visible, because a hidden frame
    // can remain the area's current one after it closes.
    return sub && !sub->isHidden() && sub->widget() && !sub->widget()->isHidden() ? sub->widget() : nullptr;
}

void frmMain::ShowChild(QWidget* w, bool maximized)
{
    if (!w) return;
    QMdiSubWindow* sub = SubWindowOf(w);
    // A window that is already on the screen is only activated and keeps its size and state; the
    // maximized argument matters only when the window has to be shown.
    bool show = !sub || sub->isHidden() || w->isHidden();
    // A window with no frame, or with a frame in another area, gets a new frame here. Later calls
    // reuse that frame.
    if (!sub || sub->mdiArea() != mMdi) {
        show = true;
        // The frame keeps the window when it closes; the window is never deleted by closing.
        sub = new QMdiSubWindow;
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        sub->setObjectName(w->objectName() + QStringLiteral("Frame"));
        sub->setWidget(w);
        if (!w->windowIcon().isNull()) sub->setWindowIcon(w->windowIcon());
        mMdi->addSubWindow(sub);
        // Both are filtered: the frame's hide and show events drive reactivation and the clean-up
        // of stray frames, and the window's hide event closes its frame.
        sub->installEventFilter(this);
        w->installEventFilter(this);
        // Keeps the re-maximise flag: maximising sets it at once, minimising leaves it unchanged,
        // and a restore clears it only after the deferred check below.
        connect(sub, &QMdiSubWindow::windowStateChanged, this, [this, sub](Qt::WindowStates, Qt::WindowStates now) {
            if (now & Qt::WindowMaximized) {
                sub->setProperty(kKeepMaximized, true);
                return;
            }
            if (now & Qt::WindowMinimized) return;
            // Restored: by the operator, or by the area because another window was maximised in front of it.
            // Only the first undoes the maximised state for good.
            QTimer::singleShot(0, sub, [this, sub] {
                // This runs on the next pass of the event loop, after the area has finished. If
                // another visible frame is maximised by then, the area caused the restore and the
                // flag stays set.
                if (sub->isHidden() || sub->isMaximized() || sub->isMinimized()) return;
                for (QMdiSubWindow* other : mMdi->subWindowList())
                    if (other != sub && !other->isHidden() && other->isMaximized()) return;
                sub->setProperty(kKeepMaximized, false);
            });
        });
    }
    if (show) {
        w->show();
        if (maximized) {
            sub->setProperty(kKeepMaximized, true);
            sub->showMaximized();
        }
        else
            sub->show();
    }
    // Runs whether or not the window had to be shown, so an open window is brought to the front.
    mMdi->setActiveSubWindow(sub);
}

bool frmMain::CloseChild(QWidget* w)
{
    if (!w) return true;
    QMdiSubWindow* sub = SubWindowOf(w);
    // A close that returns false but leaves the frame hidden still counts as closed; a window
    // without a frame is closed directly, and nullptr counts as closed.
    const bool closed = sub ? (sub->close() || sub->isHidden()) : (w->close() || w->isHidden());
    if (closed) ActivateTopChild();
    return closed;
}

bool frmMain::eventFilter(QObject* watched, QEvent* e)
{
    // A child window went off the screen (closed or hidden): once that has settled, the one in front of
    // the rest becomes active. (The frame also hides for a moment while it changes its state.)
    if (e->type() == QEvent::HideToParent && qobject_cast<QMdiSubWindow*>(watched))
        QTimer::singleShot(0, this, &frmMain::ActivateTopChild);
    // The area restores a maximised frame when another one is maximised, and restoring shows it: a closed
    // frame that comes back that way, without its window, goes again.
    if (e->type() == QEvent::ShowToParent) {
        if (QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(watched))
            QTimer::singleShot(0, this, [sub] {
                // A minimised or shaded frame normally shows without its window, so it is left as
                // it is.
                if (sub && !sub->isHidden() && sub->widget() && sub->widget()->isHidden() && !sub->isMinimized()
                    && !sub->isShaded())
                    sub->hide();
            });
    }
    // A child window that closed or hid itself takes its frame with it (a minimised frame hides its window
    // itself, and keeps it).
    if (e->type() == QEvent::HideToParent && !qobject_cast<QMdiSubWindow*>(watched)) {
        auto* w = qobject_cast<QWidget*>(watched);
        QPointer<QMdiSubWindow> sub = SubWindowOf(w);
        // Only a window still set in its frame triggers this. The check inside the timer skips a
        // window shown again by then, and a frame already hidden or deleted (QPointer becomes
        // null).
        if (sub && sub->widget() == w)
            QTimer::singleShot(0, this, [sub, w] {
                // Closed as its close box closes it, so that the area lets go of it as of any closed frame.
                if (sub && sub->widget() == w && w->isHidden() && !sub->isHidden() && !sub->isMinimized()
                    && !sub->isShaded())
                    sub->close();
            });
    }
    // No event is consumed: each case only schedules work and then passes the event on.
    return QMainWindow::eventFilter(watched, e);
}

// Does nothing while the current frame is still visible. Otherwise it walks the stacking order
// from its end, the top, and activates the first frame whose window is visible; if there is none,
// no frame is activated.
void frmMain::ActivateTopChild()
{
    QMdiSubWindow* current = mMdi->currentSubWindow();
    if (current && !current->isHidden()) return;
    const QList<QMdiSubWindow*> order = mMdi->subWindowList(QMdiArea::StackingOrder);
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        if (!(*it)->isHidden() && (*it)->widget() && !(*it)->widget()->isHidden()) {
            mMdi->setActiveSubWindow(*it);
            return;
        }
    }
}

// Only a window on the screen counts, so this returns nullptr for a window that still exists
// hidden in its frame.
QWidget* frmMain::OpenChild(const QString& name) const
{
    for (QMdiSubWindow* sub : mMdi->subWindowList())
        if (!sub->isHidden() && sub->widget() && !sub->widget()->isHidden() && sub->widget()->objectName() == name)
            return sub->widget();
    return nullptr;
}

// Created on the first request and kept as this window's child; the connection to TapilineChanged
// is made once, together with the dialog.
frmSystemSetup* frmMain::SystemSetup()
{
    if (!mSystemSetup) {
        mSystemSetup = new frmSystemSetup(this);
        // Each loading of the dialog makes a new line object; its caller-ID event comes here.
        connect(mSystemSetup, &frmSystemSetup::TapilineChanged, this, [this](cTAPILine* line) {
            // Each new line object is connected as it is reported; a nullptr line connects
            // nothing.
            if (line) connect(line, &cTAPILine::InfoCallerID, this, &frmMain::Tapiline_InfoCallerID);
        });
    }
    return mSystemSetup;
}

void frmMain::Tapiline_InfoCallerID(const QString& number)
{
    // Built on the first caller-ID event and owned by this window, so its pending number and retry
    // timer carry over between calls.
    if (!mIncomingCall) mIncomingCall = new IncomingCall(this);
    mIncomingCall->Receive(number);
}

// nullptr until the settings dialog exists; after that, whatever line the dialog currently
// reports.
cTAPILine* frmMain::Tapiline() const { return mSystemSetup ? mSystemSetup->Tapiline() : nullptr; }

void frmMain::MDIForm_Load()
{
    // showEvent runs on every showing, for example after a restore from minimised; this flag makes
    // the first-show work happen only once.
    if (mLoaded) return;
    mLoaded = true;
    // The sales ledger is the first child, opened maximised; the operator's rights are applied
    // after it exists.
    ShowChild(frmSaleAdmin::instance(), true);
    ApplyUserRights(gCurrentUserID);
    // The settings dialog probes the telephone lines, which can take a moment: it loads as soon as the
    // main window is on the screen rather than holding the window back.
    QTimer::singleShot(0, this, [this] { SystemSetup()->EnsureLoaded(); });
}

void frmMain::showEvent(QShowEvent* e)
{
    // Called before the base class handles the show, so the first child and the rights are set up
    // on the first showing.
    MDIForm_Load();
    QMainWindow::showEvent(e);
}

// The close is always accepted, and EndProgram decides through the exit hook how the program ends.
void frmMain::closeEvent(QCloseEvent* e)
{
    // No child window is asked and nothing is written.
    e->accept();
    EndProgram();
}

void frmMain::EndProgram()
{
    mClosing = true;
    // QCoreApplication::exit only asks the event loop to return 0; every window still exists when
    // the call returns.
    if (ExitHook())
        ExitHook()();
    else
        QCoreApplication::exit(0);
}

// Invokes a no-argument method of the active child by name, looked up through its meta-object. It
// returns false when there is no active child, no such method, or the call fails. Example:
// tlFilter maps to ShowFilter, so ShowFilter() must be found on the child.
bool frmMain::CallOperation(const char* operation)
{
    QWidget* child = activeChild();
    if (!child) return false;
    const QByteArray signature = QByteArray(operation) + "()";
    // Checking the signature first lets a child without the operation be skipped without
    // invokeMethod's warning for a missing method.
    if (child->metaObject()->indexOfMethod(signature.constData()) < 0) return false;
    // A direct connection runs the method now, on this thread, before the click handler returns.
    return QMetaObject::invokeMethod(child, operation, Qt::DirectConnection);
}

void frmMain::FirstRow()
{
    if (DataGrid* g = GridOf(activeChild())) g->MoveFirst();
}

void frmMain::LastRow()
{
    if (DataGrid* g = GridOf(activeChild())) g->MoveLast();
}

void frmMain::NextRow()
{
    DataGrid* g = GridOf(activeChild());
    if (!g) return;
    // When the grid reports end of file, the click moves back to the last row instead of going
    // further.
    if (!g->isEOF())
        g->MoveNext();
    else
        g->MoveLast();
}

void frmMain::PreviousRow()
{
    DataGrid* g = GridOf(activeChild());
    if (!g) return;
    // When the grid reports beginning of file, the click selects the first row instead.
    if (!g->isBOF())
        g->MovePrevious();
    else
        g->MoveFirst();
}

void frmMain::PrintSetup()
{
    DataGrid* g = GridOf(activeChild());
    // A grid whose page set-up returns true ends the command. With no grid, or when it returns
    // false, the generic printer dialog opens.
    if (g && g->PrintInfo.PageSetup()) return;
    // The printer set-up dialog; what is chosen there is not read back.
    QPrinter printer;
    QPrintDialog dlg(&printer, this);
    dlg.setObjectName(QStringLiteral("cdlMain"));
    dlg.setWindowTitle(QStringLiteral("打印设置"));
    Modal::Exec(&dlg);
}

// 0 cascade, 1 tile horizontally (one above the other), 2 tile vertically (side by side), 3 arrange icons.
void frmMain::Arrange(int arrangement)
{
    QList<QMdiSubWindow*> normal, minimized;
    // Hidden frames, which are closed windows, take no part. The rest are kept in stacking order,
    // so the backmost frame gets the first tile (at the top or on the left).
    for (QMdiSubWindow* sub : mMdi->subWindowList(QMdiArea::StackingOrder)) {
        if (sub->isHidden()) continue;
        (sub->isMinimized() ? minimized : normal) << sub;
    }
    // Cascading is left entirely to the area: minimised frames are not moved and the re-maximise
    // flags are not cleared.
    if (arrangement == 0) {
        mMdi->cascadeSubWindows();
        return;
    }
    const QRect area = mMdi->viewport()->rect();
    if (arrangement == 3 || arrangement == 1 || arrangement == 2) {
        // Minimised windows line up along the bottom edge.
        int x = 0;
        for (QMdiSubWindow* sub : minimized) {
            const QSize s = sub->size();
            // Minimised frames go side by side from the left, their bottom edge on the area's last
            // row. For example, frames 160 wide go to x 0, 160 and 320.
            sub->move(x, area.bottom() - s.height() + 1);
            x += s.width();
        }
    }
    // Arranging icons ends after the minimised frames are placed; with no normal frames, tiling
    // ends here too.
    if (arrangement == 3 || normal.isEmpty()) return;
    const int n = int(normal.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = normal[i];
        // Clearing the flag keeps a tiled frame from being maximised again when it is next
        // activated.
        sub->setProperty(kKeepMaximized, false);
        if (sub->isMaximized()) sub->showNormal();
        QRect r;
        if (arrangement == 1) {
            // Full-width strips, one above another; the last one takes what the division leaves.
            // For example, a height of 600 and 7 frames give 85 each and 90 for the last.
            const int h = area.height() / n;
            r = QRect(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        } else {
            // Any value other than 1 that reaches here tiles side by side. For example, a width of
            // 1000 and 3 frames give 333, 333 and 334.
            const int w = area.width() / n;
            r = QRect(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height());
        }
        sub->setGeometry(r);
    }
}

void frmMain::OpenWindow(const QString& command)
{
    // A command that is not in the window table does nothing.
    if (const WindowCommand* row = FindWindowCommand(command)) row->open(*this);
}

void frmMain::acbMain_ToolClick(const QString& tool)
{
    QWidget* child = activeChild();
    // The rights check comes first and uses the active child's object name, which is empty when
    // there is no child. A refused tool only shows the message.
    if (!CommandAllowed(tool, child ? child->objectName() : QString())) {
        ShowNoRight();
        return;
    }
    // Child operations come before every branch below; no name in kOperations is also handled by
    // those branches.
    if (const char* operation = OperationOf(tool)) {
        // If the child lacks the operation, the click has no effect, and the result is not
        // reported.
        CallOperation(operation);
        return;
    }

    if (tool == QLatin1String("tlExit")) {
        EndProgram();
    } else if (tool == QLatin1String("tlFirst")) {
        FirstRow();
    } else if (tool == QLatin1String("tlPrevious")) {
        PreviousRow();
    } else if (tool == QLatin1String("tlNext")) {
        NextRow();
    } else if (tool == QLatin1String("tlLast")) {
        LastRow();
    } else if (tool == QLatin1String("tlShowNavigator")) {
        acbMain->SetBandVisible(QStringLiteral("barNavigator"), true);
        acbMain->RecalcLayout();
    } else if (tool == QLatin1String("tlPrintSetup")) {
        PrintSetup();
    } else if (tool == QLatin1String("tlSaleAdmin")) {
        // Brings the sales ledger, open beneath, to the front by closing the window above it; it never
        // opens the sales ledger.
        if (child && child->objectName() != QLatin1String("frmSaleAdmin")) CloseChild(child);
    } else if (tool == QLatin1String("tlCascade")) {
        Arrange(0);
    } else if (tool == QLatin1String("tlTileHorizontal")) {
        Arrange(1);
    } else if (tool == QLatin1String("tlTileVertical")) {
        Arrange(2);
    } else if (tool == QLatin1String("tlArrangeIcons")) {
        Arrange(3);
    } else if (tool == QLatin1String("tlHomePage")) {
        // Opens the program's web page in the default browser; a failure is not reported.
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(kHomePage)));
    } else if (tool == QLatin1String("tlHelp")) {
        // Nothing.
    } else {
        // Every remaining tool goes to the window table, which ignores names it does not hold.
        OpenWindow(tool);
    }
}
