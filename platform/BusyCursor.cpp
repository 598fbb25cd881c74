/*
 * Counts the wait cursors it pushed onto Qt's override stack, so that a pause pops just those and
 * pushes them back afterwards.
 */
#include "BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
int gShown = 0;   // busy cursors on the override stack now
}

BusyCursor::BusyCursor()
{
    if (!qGuiApp) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ++gShown;
}

BusyCursor::~BusyCursor()
{
    // Nothing is popped that this code did not push.
    if (!qGuiApp || gShown == 0) return;
    --gShown;
    QGuiApplication::restoreOverrideCursor();
}

BusyCursorPause::BusyCursorPause() : mLifted(qGuiApp ? gShown : 0)
{
    for (int i = 0; i < mLifted; ++i) QGuiApplication::restoreOverrideCursor();
    gShown -= mLifted;
}

BusyCursorPause::~BusyCursorPause()
{
    for (int i = 0; i < mLifted; ++i) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    gShown += mLifted;
}
