#pragma once
// Message boxes and modal windows go through this seam, so that tests can answer and record them
// instead of blocking on a modal loop.
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace MsgBox {

enum Buttons { OKOnly = 0, OKCancel = 1, YesNoCancel = 3, YesNo = 4, RetryCancel = 5 };
enum Icon { NoIcon = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };
enum Result { IdOK = 1, IdCancel = 2, IdYes = 6, IdNo = 7, IdRetry = 4 };

struct Shown {
    QString text;
    Buttons buttons;
    Icon icon;
    QString title;
};

// Shows a modal message box and returns the button pressed.
Result Show(const QString& text, Buttons buttons, Icon icon, const QString& title);
inline Result Show(const QString& text, Icon icon, const QString& title) { return Show(text, OKOnly, icon, title); }

// Tests: every box is recorded and answered by the handler instead of being shown.
// Without a handler a recorded box answers OK for OKOnly/OKCancel, Yes for YesNo/YesNoCancel.
void startRecording(std::function<Result(const Shown&)> handler = nullptr);
void stopRecording();
bool isRecording();
// True while a box is open (shown, or being answered by a test handler).
bool isShowing();
std::vector<Shown>& recorded();   // every box since startRecording (or the last clear)
void clearRecorded();

}  // namespace MsgBox

namespace Modal {

// Shows a window modally (QDialog::exec, or a modal event loop for other widgets) and returns its result.
// Tests install a handler that gets the window instead: it may set its controls, call its handlers and
// close it; its return value is what Exec returns. The handler is called with the window shown.
int Exec(QWidget* window);
void setHandler(std::function<int(QWidget*)> handler);   // nullptr restores real modal loops
bool hasHandler();

}  // namespace Modal
