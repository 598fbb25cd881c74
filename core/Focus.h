#pragma once
// The keyboard order every editor and dialog follows: Tab goes through the inputs in the order they were laid
// out, then the window's own buttons, then its tab bars; the window opens with the focus in its first input.
#include <functional>

class QEvent;
class QWidget;

// Moves the window's own push buttons (its direct children, and those of its row of buttons) and its tab bars
// behind every input in the Tab chain, keeping the order of the rest. A tab bar with a single page takes no
// focus at all.
void InputsBeforeButtons(QWidget* window);

// The first input of the window's Tab chain: enabled, not hidden, taking Tab focus, and neither a tab bar nor
// one of the window's own push buttons. nullptr when there is none.
QWidget* FirstInput(QWidget* window);

// Focuses FirstInput (also on a window not shown yet: the window then opens with the focus there).
void FocusFirstInput(QWidget* window);

// Both of the above: what a window calls before it is shown.
void PrepareKeyboard(QWidget* window);

// --- Boxes checked when the focus leaves them -----------------------------------------------------------
// What a window's event filter asks of a box's FocusOut. A message box, a picker or a context menu opening over
// the window does not leave the box: its check or lookup must not run a second time under that box.

// Whether event is the focus going from a box to another control (any FocusOut but those above).
bool FocusLeaves(const QEvent* event);

// FocusLeaves, while the box's window is shown and the box enabled: the moment a box's input is checked.
bool LeavesBox(const QWidget* box, const QEvent* event);

// A box whose input was refused keeps the focus: it takes it back once the focus change under way is over; then
// done runs, when given.
void TakeFocusBack(QWidget* box, std::function<void()> done = {});

// The two together: when event leaves box, runs check, and the box takes the focus back when check refuses.
// False only then.
bool CheckOnLeave(QWidget* box, const QEvent* event, const std::function<bool()>& check);
