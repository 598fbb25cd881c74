#pragma once
// The table from a window command of the command bar to the code that opens its window, and the hooks
// through which windows of lower subsystems reach windows of others. A new window is wired by adding its
// row (or hook) in WindowTable.cpp; nothing below the shell knows the table.
#include <QString>

class frmMain;

struct WindowCommand {
    const char* command;              // the tool's name, e.g. "tlChangePwd"
    void (*open)(frmMain& main);      // shows the window: a child of the main window, or a modal dialog
};

// The row of a command, or nullptr when the command opens no window.
const WindowCommand* FindWindowCommand(const QString& command);

// Sets the hooks between subsystems; called once, when the main window is built.
void InstallHooks();
