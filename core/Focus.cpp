/*
 * Arranges a window's Tab chain and first focus, and helps event filters keep focus in a box whose
 * input was refused. forChain walks the window's circular focus chain over its descendants only;
 * InputsBeforeButtons and FirstInput both use it with the same isWindowButton test, so the input
 * FirstInput picks is one left in front of the buttons. PrepareKeyboard reorders before focusing;
 * the leave helpers build on one another, CheckOnLeave using LeavesBox and deferring the refocus
 * to TakeFocusBack.
 */
#include "Focus.h"

#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

namespace {
// A push button of the window itself, or of its row of buttons.
bool isWindowButton(const QWidget* window, const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    // A button inside a QDialogButtonBox counts as the window's when that box is a direct child.
    if (parent && qobject_cast<const QDialogButtonBox*>(parent)) parent = parent->parentWidget();
    return parent == window && qobject_cast<const QPushButton*>(w);
}

template <class F> void forChain(QWidget* window, F f)
{
    // The chain is circular through the window itself.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if (window->isAncestorOf(w) && !f(w)) break;
}
}  // namespace

void InputsBeforeButtons(QWidget* window)
{
    QList<QWidget*> buttons, tabBars;
    forChain(window, [&](QWidget* w) {
        if (isWindowButton(window, w)) buttons << w;
        else if (auto* bar = qobject_cast<QTabBar*>(w)) tabBars << bar;
        return true;
    });
    for (QWidget* bar : tabBars)
        if (static_cast<QTabBar*>(bar)->count() <= 1) bar->setFocusPolicy(Qt::NoFocus);
    // Each is moved in turn behind the chain's current last widget, so buttons keep their order
    // and tab bars follow them; a widget already last is not moved after itself.
    for (QWidget* w : buttons + tabBars) {
        QWidget* last = window->previousInFocusChain();
        if (last != w && last != window) QWidget::setTabOrder(last, w);
    }
}

QWidget* FirstInput(QWidget* window)
{
    QWidget* first = nullptr;
    forChain(window, [&](QWidget* w) {
        // isVisibleTo works before the window is shown; widgets handing focus to a proxy are
        // passed over.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window) && !w->focusProxy()
            && !qobject_cast<QTabBar*>(w) && !isWindowButton(window, w)) {
            first = w;
            return false;
        }
        return true;
    });
    return first;
}

void FocusFirstInput(QWidget* window)
{
    if (QWidget* w = FirstInput(window)) w->setFocus(Qt::TabFocusReason);
}

void PrepareKeyboard(QWidget* window)
{
    InputsBeforeButtons(window);
    FocusFirstInput(window);
}

bool FocusLeaves(const QEvent* event)
{
    if (event->type() != QEvent::FocusOut) return false;
    const Qt::FocusReason r = static_cast<const QFocusEvent*>(event)->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

bool LeavesBox(const QWidget* box, const QEvent* event)
{
    return FocusLeaves(event) && box->window()->isVisible() && box->isEnabled();
}

void TakeFocusBack(QWidget* box, std::function<void()> done)
{
    // Deferred until the current focus change has finished; with box as context the call is
    // dropped if the box is destroyed first.
    QTimer::singleShot(0, box, [box, done = std::move(done)] {
        box->setFocus();
        if (done) done();
    });
}

bool CheckOnLeave(QWidget* box, const QEvent* event, const std::function<bool()>& check)
{
    // When the focus does not leave the box, check is not run at all.
    if (!LeavesBox(box, event) || check()) return true;
    TakeFocusBack(box);
    return false;
}
