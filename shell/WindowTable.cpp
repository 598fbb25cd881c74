#include "WindowTable.h"
#include "frmMain.h"
#include "frmSystemSetup.h"
#include "core/frmChangePwd.h"
#include "platform/MsgBox.h"

namespace {

const WindowCommand kWindowCommands[] = {
    {"tlChangePwd",
     [](frmMain& main) {
         frmChangePwd dlg(&main);
         Modal::Exec(&dlg);
     }},
    {"tlSysConfigure", [](frmMain& main) { Modal::Exec(main.SystemSetup()); }},
};

}  // namespace

const WindowCommand* FindWindowCommand(const QString& command)
{
    for (const WindowCommand& row : kWindowCommands)
        if (command == QLatin1String(row.command)) return &row;
    return nullptr;
}

void InstallHooks() {}
