#include "WindowTable.h"
#include "frmMain.h"
#include "frmSystemSetup.h"
#include "core/frmChangePwd.h"
#include "platform/MsgBox.h"
#include "sales/DailyLedgers.h"
#include "sales/LedgerWindow.h"
#include "sales/frmSaleFilter.h"

namespace {

const WindowCommand kWindowCommands[] = {
    {"tlChangePwd",
     [](frmMain& main) {
         frmChangePwd dlg(&main);
         Modal::Exec(&dlg);
     }},
    {"tlSysConfigure", [](frmMain& main) { Modal::Exec(main.SystemSetup()); }},
    {"tlMoneyAdmin", [](frmMain& main) { main.ShowChild(frmMoneyAdmin::instance(), true); }},
    {"tlAmountAdmin", [](frmMain& main) { main.ShowChild(frmAmountAdmin::instance(), true); }},
    {"tlContainerAdmin", [](frmMain& main) { main.ShowChild(frmContainerAdmin::instance(), true); }},
};

}  // namespace

const WindowCommand* FindWindowCommand(const QString& command)
{
    for (const WindowCommand& row : kWindowCommands)
        if (command == QLatin1String(row.command)) return &row;
    return nullptr;
}

void InstallHooks()
{
    LedgerWindow::ShowSaleFilterHook = ShowSaleFilter;
}
