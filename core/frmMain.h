#pragma once
// The main window: a maximised MDI frame with the command bar. (Grows with the command dispatcher.)
#include <QMainWindow>

class QMdiArea;

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    static frmMain* instance();   // created on first use, lives for the whole run

    QMdiArea* mdiArea() const { return mMdi; }
    // The active child window, or nullptr.
    QWidget* activeChild() const;

protected:
    explicit frmMain(QWidget* parent = nullptr);

private:
    QMdiArea* mMdi = nullptr;
};
