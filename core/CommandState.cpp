/*
 * Keeps the operator's rights for the run and mirrors them on the main window's command bar.
 * ApplyUserRights reads the operator's rights string and passes each refused right to Withdraw,
 * which records it and hides or disables its commands through kRightEffects. SetToolBar adapts the
 * bar to the active child window from kWindowTools. CommandAllowed and HasRight answer from the
 * recorded rights alone, so they work with no main window. ResetCommandState clears the rights and
 * puts every bar action back as designed; it must run before a second ApplyUserRights can give any
 * right back.
 */
#include "CommandState.h"
#include "platform/MsgBox.h"
#include "Globals.h"
#include "MainWindow.h"
#include "mDatabase.h"
#include "platform/CommandBar.h"

#include <QAction>
#include <QWidget>
#include <array>

namespace {

// Band names as the command bar knows them; kMenu holds the menus that the per-window rows and the
// money, amount and container rights hide or disable.
const QString kBarTool = QStringLiteral("barTool");
const QString kPopDel = QStringLiteral("popDel");
const QString kMenu = QStringLiteral("mnuMain");
const QString kNavigator = QStringLiteral("barNavChild");

// Rights taken away so far in this run; nothing gives one back.
std::array<bool, 9>& Withdrawn()
{
    // Indexed directly by Right. HasRight rejects values outside RightSystem..RightSearch before
    // reading it, and Withdraw is only called with positions in that range.
    static std::array<bool, 9> w{};
    return w;
}

// The main window's command bar; nullptr while there is no main window (then only the rights are kept).
CommandBar* Bar()
{
    IMainWindow* main = MainWindow();
    return main ? main->commandBar() : nullptr;
}

// ---- SetToolBar ----------------------------------------------------------------------------------------

struct WindowTools {
    const char* window;
    std::initializer_list<const char*> hiddenTools;   // in barTool; "tlDelAll" means the copy in popDel
    std::initializer_list<const char*> hiddenMenus;   // titles in mnuMain
    std::initializer_list<std::pair<const char*, const char*>> captions;   // in barTool
};

// One row for each window whose bar differs from the full one. SetToolBar applies only the first
// row whose name matches; a window with no row keeps every tool and menu shown, with the default
// captions.
const WindowTools kWindowTools[] = {
    {"frmSaleAdmin", {"tlChart", "tlFinish"}, {}, {}},
    {"frmMoneyAdmin", {"tlAdd", "tlDel", "tlChart", "tlFinish", "tlInAmount", "tlOutAmount"},
     {"mnuAmount", "mnuContainer"}, {{"tlEdit", "打开"}}},
    {"frmAmountAdmin", {"tlAdd", "tlDel", "tlChart", "tlFinish", "tlInMoney", "tlOutMoney"},
     {"mnuContainer", "mnuMoney"}, {{"tlEdit", "打开"}}},
    {"frmContainerAdmin",
     {"tlAdd", "tlDel", "tlChart", "tlFinish", "tlInMoney", "tlOutMoney", "tlInAmount", "tlOutAmount"},
     {"mnuAmount", "mnuMoney"}, {{"tlEdit", "打开"}}},
    {"frmStoreAdmin", {"tlChart", "tlFinish", "tlPrintSale", "tlInMoney", "tlOutMoney", "tlInAmount", "tlOutAmount"},
     {"mnuAmount", "mnuContainer", "mnuMoney"}, {}},
    {"frmCustomerAdmin",
     {"tlChart", "tlPrintSale", "tlFinish", "tlInMoney", "tlOutMoney", "tlInAmount", "tlOutAmount", "tlDelAll"},
     {"mnuAmount", "mnuContainer", "mnuMoney"}, {}},
    {"frmHistoryCall",
     {"tlAdd", "tlEdit", "tlFilter", "tlChart", "tlPrintSale", "tlFinish", "tlInMoney", "tlOutMoney", "tlInAmount",
      "tlOutAmount"},
     {"mnuAmount", "mnuContainer", "mnuMoney"}, {}},
    {"frmTodayReport", {"tlAdd", "tlEdit", "tlDel", "tlChart", "tlInMoney", "tlOutMoney", "tlInAmount", "tlOutAmount"},
     {"mnuAmount", "mnuContainer", "mnuMoney"}, {{"tlPrintSale", "打印报表"}, {"tlFilter", "设定日期"}}},
    {"frmReport",
     {"tlFilter", "tlAdd", "tlEdit", "tlDel", "tlFinish", "tlInMoney", "tlOutMoney", "tlInAmount", "tlOutAmount"},
     {"mnuAmount", "mnuContainer", "mnuMoney"}, {{"tlPrintSale", "打印报表"}}},
};

// ---- ApplyUserRights -----------------------------------------------------------------------------------

struct Copy {
    const char* band;
    const char* tool;
};
// A right's commands as (band, command) pairs: those in hide vanish from their band, those in
// disable stay visible but cannot be used.
struct RightEffect {
    Right right;
    std::initializer_list<Copy> hide;
    std::initializer_list<Copy> disable;
};

// The navigator's copies of the window commands are disabled with their right too: a withdrawn right is
// not reachable through the navigator either.
const RightEffect kRightEffects[] = {
    {RightSystem,
     {{"popFile", "tlUserAdmin"}, {"popFile", "tlSysConfigure"}, {"popFile", "tlSysReset"},
      {"popFile", "tlSalePrintSetup"}, {"popDaily", "tlSenderAdmin"}, {"popDaily", "tlProductAdmin"},
      {"popDaily", "tlCustomerAdmin"}},
     {}},
    {RightSale, {{"popDaily", "tlSaleAdmin"}}, {}},
    {RightMoney, {{"popDaily", "tlMoneyAdmin"}},
     {{"mnuMain", "mnuMoney"}, {"barTool", "tlOutMoney"}, {"barTool", "tlInMoney"}, {"barNavChild", "tlMoneyAdmin"}}},
    {RightAmount, {{"popDaily", "tlAmountAdmin"}},
     {{"mnuMain", "mnuAmount"}, {"barTool", "tlOutAmount"}, {"barTool", "tlInAmount"},
      {"barNavChild", "tlAmountAdmin"}}},
    {RightContainer, {{"popDaily", "tlContainerAdmin"}},
     {{"mnuMain", "mnuContainer"}, {"barNavChild", "tlContainerAdmin"}}},
    {RightStore, {{"popDaily", "tlStoreAdmin"}}, {{"barNavChild", "tlStoreAdmin"}}},
    {RightFinish, {{"popDaily", "tlTodayReport"}}, {{"barNavChild", "tlTodayReport"}}},
    {RightSearch, {{"mnuMain", "mnuSearch"}}, {}},
};

// Records the right even when there is no command bar, so HasRight and CommandAllowed refuse it
// either way; with a bar, every table row for this right is applied.
void Withdraw(Right right)
{
    Withdrawn()[right] = true;
    CommandBar* bar = Bar();
    for (const RightEffect& e : kRightEffects) {
        if (!bar) break;
        if (e.right != right) continue;
        for (const Copy& c : e.hide) bar->SetVisible(QString::fromUtf8(c.band), QString::fromUtf8(c.tool), false);
        for (const Copy& c : e.disable)
            bar->SetEnabled(QString::fromUtf8(c.band), QString::fromUtf8(c.tool), false);
    }
    // Losing the sale right also closes the sale list window: gSaleAdminClosable is raised before
    // CloseChild and stays raised until ResetCommandState. This step needs only a main window, not
    // a bar.
    if (right == RightSale) {
        gSaleAdminClosable = true;
        if (IMainWindow* main = MainWindow()) main->CloseChild(main->OpenChild(QStringLiteral("frmSaleAdmin")));
    }
}

// ---- Rights of the commands ----------------------------------------------------------------------------

struct CommandRight {
    const char* command;
    Right right;
};
// A command listed here is refused whenever its right is withdrawn, whichever window is active; a
// command not listed needs no right of its own.
const CommandRight kCommandRights[] = {
    {"tlUserAdmin", RightSystem},        {"tlSysConfigure", RightSystem},      {"tlSysReset", RightSystem},
    {"tlSalePrintSetup", RightSystem},   {"tlSenderAdmin", RightSystem},       {"tlProductAdmin", RightSystem},
    {"tlCustomerAdmin", RightSystem},    {"tlMoneyAdmin", RightMoney},         {"tlAmountAdmin", RightAmount},
    {"tlContainerAdmin", RightContainer}, {"tlStoreAdmin", RightStore},        {"tlTodayReport", RightFinish},
    {"tlFinish", RightFinish},           {"tlChart", RightSearch},             {"mnuDayReport", RightSearch},
    {"mnuMonthReport", RightSearch},     {"mnuCustDayReport", RightSearch},    {"mnuCustMonthReport", RightSearch},
    {"mnuSenderDayReport", RightSearch}, {"mnuSenderMonthReport", RightSearch}, {"mnuHistoryCall", RightSearch},
    {"tlInMoney", RightMoney},           {"tlInAllMoney", RightMoney},         {"tlOutMoney", RightMoney},
    {"tlOutAllMoney", RightMoney},       {"tlOutAmount", RightAmount},         {"tlOutAllAmount", RightAmount},
    {"tlInAmount", RightAmount},         {"tlInAllAmount", RightAmount},       {"tlInContainer", RightContainer},
    {"tlInAllContainer", RightContainer}, {"tlOutContainer", RightContainer},  {"tlOutAllContainer", RightContainer},
};

// The right that a list window's own operations need.
const CommandRight kWindowRights[] = {
    {"frmSaleAdmin", RightSale},       {"frmMoneyAdmin", RightMoney},     {"frmAmountAdmin", RightAmount},
    {"frmContainerAdmin", RightContainer}, {"frmStoreAdmin", RightStore}, {"frmCustomerAdmin", RightSystem},
    {"frmHistoryCall", RightSearch},   {"frmReport", RightSearch},        {"frmTodayReport", RightFinish},
};

// Commands that call an operation of the active list window.
const char* const kWindowOperations[] = {
    "tlAdd", "tlEdit", "tlDel", "tlDelAll", "tlRefresh", "tlFilter", "tlPrintSale", "tlFinish", "tlPrintPreview",
    "tlPrint", "tlChart", "tlInMoney", "tlInAllMoney", "tlOutMoney", "tlOutAllMoney", "tlOutAmount",
    "tlOutAllAmount", "tlInAmount", "tlInAllAmount", "tlInContainer", "tlInAllContainer", "tlOutContainer",
    "tlOutAllContainer",
};

// Windows whose new record is a new order on the sale form.
const char* const kNewOrderWindows[] = {"frmSaleAdmin", "frmMoneyAdmin", "frmAmountAdmin", "frmContainerAdmin"};

// Linear search by exact, case-sensitive name.
template <typename List>
bool Contains(const List& list, const QString& name)
{
    for (const char* item : list)
        if (name == QLatin1String(item)) return true;
    return false;
}

}  // namespace

// Takes the active child window's name; with no command bar it does nothing.
void SetToolBar(const QString& windowName)
{
    CommandBar* bar = Bar();
    if (!bar) return;
    bar->SetPaneText(QStringLiteral("stbUser"), GetFieldByID(gCurrentUserID, QStringLiteral("SysUser"),
                                                            QStringLiteral("Name")));
    // Restores the full bar before the window's row is applied, so tools hidden for the previous
    // window come back. Only barTool, popDel and three mnuMain menus are shown again: the items
    // Withdraw hides (in popFile, popDaily, and mnuSearch in mnuMain) stay hidden, and nothing is
    // enabled here, so commands disabled by a withdrawn right stay disabled.
    bar->ShowAll(kBarTool);
    bar->ShowAll(kPopDel);
    for (const char* menu : {"mnuAmount", "mnuContainer", "mnuMoney"}) bar->SetVisible(kMenu, QString::fromUtf8(menu), true);
    // The four captions that some windows change are set back first; for frmTodayReport, for
    // example, the row then turns tlPrintSale into 打印报表 and tlFilter into 设定日期.
    bar->SetCaption(kBarTool, QStringLiteral("tlDel"), QStringLiteral("删除"));
    bar->SetCaption(kBarTool, QStringLiteral("tlEdit"), QStringLiteral("修改"));
    bar->SetCaption(kBarTool, QStringLiteral("tlPrintSale"), QStringLiteral("打印单据"));
    bar->SetCaption(kBarTool, QStringLiteral("tlFilter"), QStringLiteral("查询"));

    for (const WindowTools& w : kWindowTools) {
        if (windowName != QLatin1String(w.window)) continue;
        for (const char* tool : w.hiddenTools) {
            const QString name = QString::fromUtf8(tool);
            // tlDelAll is hidden in popDel instead of barTool; frmCustomerAdmin's row is the only
            // one that names it.
            bar->SetVisible(name == QLatin1String("tlDelAll") ? kPopDel : kBarTool, name, false);
        }
        for (const char* menu : w.hiddenMenus) bar->SetVisible(kMenu, QString::fromUtf8(menu), false);
        for (const auto& c : w.captions)
            bar->SetCaption(kBarTool, QString::fromUtf8(c.first), QString::fromUtf8(c.second));
        break;
    }
}

// This only withdraws, so rights withdrawn by an earlier call stay withdrawn. Example: the string
// "101" withdraws only the second right, and the rights from the fourth on are left as they were.
void ApplyUserRights(long userID)
{
    // A failed read or a missing operator row leaves nothing to trust: every right is withdrawn. A stored
    // rights string withdraws the positions that hold "0"; an empty or shorter string withdraws nothing
    // beyond its end.
    QString rights;
    bool readable = false;
    if (RecordSetPtr rs = OpenRecordset(Sql("SELECT rolestring FROM SysUser WHERE ID=?", {qint64(userID)}))) {
        if (!rs->isEOF()) {
            readable = true;
            rights = rs->value(QStringLiteral("rolestring")).toString();
        }
    }
    for (int position = RightSystem; position <= RightSearch; ++position) {
        // The check position <= rights.size() keeps at(position - 1) inside the string, so a short
        // string stops the withdrawals at its last character.
        if (!readable || (position <= rights.size() && rights.at(position - 1) == QLatin1Char('0')))
            Withdraw(Right(position));
    }
}

bool HasRight(Right right)
{
    // A value outside the range counts as refused rather than reading past the array.
    if (right < RightSystem || right > RightSearch) return false;
    return !Withdrawn()[right];
}

// Three checks in order: the command's own right; then, for a window operation with an active
// window, that window's right; then, for tlAdd on the order lists, the sale right as well.
// Example: tlAdd with frmMoneyAdmin active needs RightMoney and RightSale, while with no active
// window any command missing from kCommandRights is allowed.
bool CommandAllowed(const QString& command, const QString& activeWindow)
{
    for (const CommandRight& c : kCommandRights)
        if (command == QLatin1String(c.command) && !HasRight(c.right)) return false;
    if (activeWindow.isEmpty() || !Contains(kWindowOperations, command)) return true;
    for (const CommandRight& w : kWindowRights)
        if (activeWindow == QLatin1String(w.command) && !HasRight(w.right)) return false;
    if (command == QLatin1String("tlAdd") && Contains(kNewOrderWindows, activeWindow) && !HasRight(RightSale))
        return false;
    return true;
}

void ResetCommandState()
{
    // Gives back every right and clears gSaleAdminClosable even without a bar; the bar part then
    // undoes Withdraw and SetToolBar on every action of every band.
    Withdrawn().fill(false);
    gSaleAdminClosable = false;
    CommandBar* bar = Bar();
    if (!bar) return;
    for (const QString& band : bar->bandNames()) {
        QWidget* w = bar->Band(band);
        if (!w) continue;
        for (QAction* a : w->actions()) {
            a->setVisible(true);
            a->setEnabled(true);
            // Actions without a designCaption property keep the caption they have now.
            const QVariant caption = a->property("designCaption");
            if (caption.isValid()) a->setText(caption.toString());
        }
    }
    // The navigator band is shown again here, whatever hid it before.
    bar->SetBandVisible(QStringLiteral("barNavigator"), true);
    bar->SetPaneText(QStringLiteral("stbUser"), QString());
}

void ShowNoRight()
{
    MsgBox::Show(QStringLiteral("您没有执行此项操作的权限！"), MsgBox::Critical, QStringLiteral("错误"));
}
