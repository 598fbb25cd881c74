#pragma once
// What a window below the application shell may ask of the main window. The shell's main window implements
// it and registers itself when it is built; until then (and in tests that build no main window) MainWindow()
// is nullptr and callers do without it.
#include <QString>

class CommandBar;
class QWidget;

class IMainWindow {
public:
    // The active child window, or nullptr.
    virtual QWidget* activeChild() const = 0;
    // Shows w as a child window (maximised when asked) and makes it the active one; an open window is
    // brought to the front.
    virtual void ShowChild(QWidget* w, bool maximized = false) = 0;
    // Asks a child window to close (it may refuse); true when it is off the screen afterwards.
    virtual bool CloseChild(QWidget* w) = 0;
    // The open child window with this object name, or nullptr.
    virtual QWidget* OpenChild(const QString& name) const = 0;
    // True while the main window itself is closing.
    virtual bool isClosing() const = 0;
    // The command bar acbMain.
    virtual CommandBar* commandBar() const = 0;
    // Ends the program at once, as the exit command does; nothing is written.
    virtual void EndProgram() = 0;

protected:
    ~IMainWindow() = default;
};

IMainWindow* MainWindow();
void SetMainWindow(IMainWindow* window);
