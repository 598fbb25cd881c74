#pragma once
// The program's start-up: one running copy per workstation, the database, the splash, the login and the
// main window.
#include "core/Connection.h"
#include "core/Edition.h"
#include <QIcon>
#include <QString>

// The whole program with the edition's database opening: returns the process's exit code.
int RunProgram(int argc, char** argv, void (*openDatabase)());

// The whole program. Inline, so that main's own object refers to the edition's OpenDatabase and the
// linker takes the edition's object before the core library, which also uses it, is scanned.
inline int RunDorvex(int argc, char** argv) { return RunProgram(argc, argv, &OpenDatabase); }

// The program's own icon, a drop of water, in the sizes drawn for it (from the resources): every window's and
// the task bar's.
QIcon ProgramIcon();

// Start-up after the single-instance check, inside a running QApplication: gives the application its icon,
// opens the database, shows the splash and the login, sets gCurrentUserID and shows the main window
// maximised. True when the program goes on into its event loop; false when it ends, with *exitCode (0 after
// a cancelled login, 1 after the failure box).
bool StartUp(int* exitCode, void (*openDatabase)() = &OpenDatabase);

// The failure box of start-up: critical icon, OK, titled "失败".
QString StartupErrorText(const DbError& error);
void ShowStartupError(const DbError& error);

// The operator's ID, as the login's bound text, as a 16-bit integer. Throws DbError (overflow) when it
// does not fit, or (type mismatch) when it is not a number.
short ToUserID(const QString& boundText);

// Claims this workstation's one running copy of the edition for the life of the process.
// False when another copy holds it.
bool ClaimSingleInstance();
