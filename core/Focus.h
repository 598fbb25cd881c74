#pragma once
// The keyboard order every editor and dialog follows: Tab goes through the inputs in the order they were laid
// out, then the window's own buttons, then its tab bars; the window opens with the focus in its first input.
class QWidget;

// Moves the window's own push buttons (its direct children) and its tab bars behind every input in the Tab
// chain, keeping the order of the rest. A tab bar with a single page takes no focus at all.
void InputsBeforeButtons(QWidget* window);

// The first input of the window's Tab chain: enabled, not hidden, taking Tab focus, and neither a tab bar nor
// one of the window's own push buttons. nullptr when there is none.
QWidget* FirstInput(QWidget* window);

// Focuses FirstInput (also on a window not shown yet: the window then opens with the focus there).
void FocusFirstInput(QWidget* window);

// Both of the above: what a window calls before it is shown.
void PrepareKeyboard(QWidget* window);
