#pragma once
// The main window: a maximised MDI frame with the command bar acbMain (tool band, menu bar with its pop-up
// menus, side navigator, status bar) and the command dispatcher acbMain_ToolClick.
//
// Child windows: ShowChild puts a window into the MDI area (or brings it to the front). A child window
// lives for the whole run: closing it only takes it off the screen, and the next ShowChild shows the same
// object again. Operations are called by name on the active child window (Qt slots or Q_INVOKABLE
// methods without arguments); a name the window does not offer does nothing.
#include "core/MainWindow.h"
#include <QMainWindow>
#include <QPixmap>
#include <functional>

class CommandBar;
class QMdiArea;
class QMdiSubWindow;
class cTAPILine;
class frmSystemSetup;
class IncomingCall;

class frmMain : public QMainWindow, public IMainWindow {
    Q_OBJECT
public:
    static frmMain* instance();   // created on first use, lives for the whole run

    QMdiArea* mdiArea() const { return mMdi; }
    // The active child window, or nullptr.
    QWidget* activeChild() const override;

    // Shows w as a child window of the MDI area, maximised when asked, and makes it the active child;
    // a window that is already open is brought to the front.
    void ShowChild(QWidget* w, bool maximized = false) override;
    // Asks a child window to close (it may refuse); true when it is off the screen afterwards.
    bool CloseChild(QWidget* w) override;
    // The open (shown) child window with this name, or nullptr.
    QWidget* OpenChild(const QString& name) const override;
    // True while the main window itself is closing (the sales ledger lets itself be closed then).
    bool isClosing() const override { return mClosing; }
    CommandBar* commandBar() const override { return acbMain; }

    // The telephone line object of the settings dialog's last loading; nullptr before it.
    cTAPILine* Tapiline() const;
    // The settings dialog (created on first use, hidden until the settings command shows it).
    frmSystemSetup* SystemSetup();
    // The telephone line's caller-ID event: logs the call and fills the sale form (network edition).
    void Tapiline_InfoCallerID(const QString& number);

    CommandBar* acbMain = nullptr;
    // Sort marks for the list windows' column headings: ascending and descending.
    QPixmap imgUp;
    QPixmap imgDown;

    // Tests: what ending the program does (default: leave the event loop with exit code 0).
    static void setExitHook(std::function<void()> hook);

public slots:
    void acbMain_ToolClick(const QString& tool);
    // The load sequence: the sales ledger, the operator's rights, then (once the window is up) the
    // settings dialog, hidden, which opens the telephone line. Runs once, before the window first shows.
    void MDIForm_Load();
    void FirstRow();
    void PreviousRow();
    void NextRow();
    void LastRow();

signals:
    // A child window became the active one.
    void ChildActivated(QWidget* child);

protected:
    explicit frmMain(QWidget* parent = nullptr);
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CreateCommandBar();
    bool CallOperation(const char* operation);
    void PrintSetup();
    void Arrange(int arrangement);
    // Opens the window of a window command through the shell's window table.
    void OpenWindow(const QString& command);
public:
    // Ends the program at once (the exit command, the close box); nothing is written.
    void EndProgram() override;
private:
    // Makes the front-most child window on the screen the active one (after the active one closed).
    void ActivateTopChild();

    QMdiArea* mMdi = nullptr;
    frmSystemSetup* mSystemSetup = nullptr;
    IncomingCall* mIncomingCall = nullptr;
    bool mLoaded = false;
    bool mClosing = false;
};
