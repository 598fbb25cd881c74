/*
 * Main window holding one MDI area as its central widget. instance() creates it on the first call
 * and returns that same object on every later call.
 */
#include "frmMain.h"
#include <QMdiArea>
#include <QMdiSubWindow>

frmMain* frmMain::instance()
{
    static frmMain* w = new frmMain;
    return w;
}

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    mMdi = new QMdiArea(this);
    mMdi->setObjectName(QStringLiteral("mdiMain"));
    setCentralWidget(mMdi);
}

QWidget* frmMain::activeChild() const
{
    QMdiSubWindow* sub = mMdi->activeSubWindow();
    return sub ? sub->widget() : nullptr;
}
