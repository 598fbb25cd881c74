/*
 * Routes message boxes and modal windows through one place so that a test mode can answer them.
 * Show either records the box and takes its answer from the installed handler (or a default for
 * the button set), or builds a QMessageBox from the MsgBox enums and turns the pressed button back
 * into a Result. startRecording and stopRecording switch the shared recording state, and a counter
 * of open boxes backs isShowing. Modal::Exec likewise hands the shown window to a test handler
 * when one is set; otherwise it runs QDialog::exec, or its own application-modal event loop that
 * ends when the window hides or is destroyed.
 */
#include "MsgBox.h"
#include "BusyCursor.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace MsgBox {

namespace {
// Set by startRecording and cleared by stopRecording; while it is set, Show never builds a real
// box.
bool gRecording = false;
int gOpenBoxes = 0;   // boxes being shown (or answered by a test handler) right now
std::function<Result(const Shown&)> gHandler;
std::vector<Shown> gRecorded;

// The answer a recorded box gets when no handler is installed. It is the same button qtButtons
// makes the default of a real box, e.g. RetryCancel gives IdRetry.
Result defaultAnswer(Buttons buttons)
{
    switch (buttons) {
    case YesNo:
    case YesNoCancel: return IdYes;
    case RetryCancel: return IdRetry;
    case OKOnly:
    case OKCancel:
    default: return IdOK;
    }
}

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Critical: return QMessageBox::Critical;
    case Question: return QMessageBox::Question;
    case Exclamation: return QMessageBox::Warning;
    case Information: return QMessageBox::Information;
    case NoIcon:
    default: return QMessageBox::NoIcon;
    }
}

struct ButtonSet {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton escapeButton;
};

// Pairs each button set with its default (Enter) and escape button; for OKOnly, Ok serves as both.
ButtonSet qtButtons(Buttons buttons)
{
    switch (buttons) {
    case OKCancel: return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Cancel};
    case YesNoCancel:
        return {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::Cancel};
    case YesNo: return {QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No};
    case RetryCancel: return {QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry, QMessageBox::Cancel};
    case OKOnly:
    default: return {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok};
    }
}

// Any return value that is not one of the five buttons falls to the escape answer of the set:
// YesNo gives IdNo, OKOnly IdOK, every other set IdCancel. This matches the escape buttons in
// qtButtons.
Result fromQt(int button, Buttons buttons)
{
    switch (button) {
    case QMessageBox::Ok: return IdOK;
    case QMessageBox::Cancel: return IdCancel;
    case QMessageBox::Yes: return IdYes;
    case QMessageBox::No: return IdNo;
    case QMessageBox::Retry: return IdRetry;
    default:
        // The box was closed without a button: the escape answer.
        return buttons == OKOnly ? IdOK : (buttons == YesNo ? IdNo : IdCancel);
    }
}
}  // namespace

Result Show(const QString& text, Buttons buttons, Icon icon, const QString& title)
{
    // Counts this box for isShowing while Show runs, including a test handler's answer, and
    // uncounts it on every return path through the destructor.
    struct OpenBox {
        OpenBox() { ++gOpenBoxes; }
        ~OpenBox() { --gOpenBoxes; }
    } open;
    const BusyCursorPause ordinaryCursor;   // the box waits for the operator, not for work
    if (gRecording) {
        Shown shown{text, buttons, icon, title};
        // Pushed before the handler runs, so the handler already finds this box in recorded().
        gRecorded.push_back(shown);
        return gHandler ? gHandler(shown) : defaultAnswer(buttons);
    }
    const ButtonSet set = qtButtons(buttons);
    // Parented to whichever window is active at this moment, which may be none.
    QMessageBox box(qtIcon(icon), title, text, set.buttons, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MsgBox"));
    box.setDefaultButton(set.defaultButton);
    box.setEscapeButton(set.escapeButton);
    return fromQt(box.exec(), buttons);
}

// Clears earlier recordings, so recorded() starts empty each time recording starts.
void startRecording(std::function<Result(const Shown&)> handler)
{
    gRecording = true;
    gHandler = std::move(handler);
    gRecorded.clear();
}

// Leaves recorded() as it is, so a test can still inspect it after stopping.
void stopRecording()
{
    gRecording = false;
    gHandler = nullptr;
}

bool isRecording() { return gRecording; }
bool isShowing() { return gOpenBoxes > 0; }
std::vector<Shown>& recorded() { return gRecorded; }
void clearRecorded() { gRecorded.clear(); }

}  // namespace MsgBox

namespace Modal {

namespace {
std::function<int(QWidget*)> gHandler;

// Ends a modal loop when its window is hidden or closed.
class HideWatcher : public QObject {
public:
    explicit HideWatcher(QEventLoop* loop) : mLoop(loop) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Only a hide that leaves the widget hidden (hide() or close()) ends the loop. A hide
        // event after which isHidden() is still false, such as one from minimising, keeps it
        // running.
        if (e->type() == QEvent::Hide && o->isWidgetType() && static_cast<QWidget*>(o)->isHidden())
            mLoop->quit();
        // The event is always passed on, never consumed.
        return QObject::eventFilter(o, e);
    }

private:
    QEventLoop* mLoop;
};
}  // namespace

int Exec(QWidget* window)
{
    // A null window returns 0 without showing anything.
    if (!window) return 0;
    const BusyCursorPause ordinaryCursor;
    if (gHandler) {
        // The handler may delete the window; the guard then turns null, so the window is not
        // touched afterwards.
        QPointer<QWidget> guard(window);
        window->show();
        const int result = gHandler(window);
        // A window the handler left open is put away, as its modal loop would have ended with it.
        if (guard && guard->isVisible()) guard->hide();
        return result;
    }
    // A dialog keeps its own exec and its result. Only other widgets use the loop below, which
    // always returns 0.
    if (auto* dialog = qobject_cast<QDialog*>(window)) return dialog->exec();

    QPointer<QWidget> guard(window);
    // Saved so that the window's own modality comes back after the loop.
    const Qt::WindowModality oldModality = window->windowModality();
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    HideWatcher watcher(&loop);
    window->installEventFilter(&watcher);
    // The loop also ends if the window is deleted while shown.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    // Skipped when show() did not make the window visible, since no hide would then ever end the
    // loop.
    if (window->isVisible()) loop.exec(QEventLoop::DialogExec);
    // The window may be gone after the loop; only a surviving one has its filter removed and its
    // modality restored.
    if (guard) {
        guard->removeEventFilter(&watcher);
        guard->setWindowModality(oldModality);
    }
    return 0;
}

void setHandler(std::function<int(QWidget*)> handler) { gHandler = std::move(handler); }
bool hasHandler() { return static_cast<bool>(gHandler); }

}  // namespace Modal
