// The message-box and modal-window seam: real boxes and loops when no test handler is installed.
#include "MsgBox.h"
#include "BusyCursor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

namespace {

// Presses the button of the open message box once it is shown.
void PressLater(QMessageBox::StandardButton button, QString* seenText = nullptr, QString* seenTitle = nullptr)
{
    // The 50 ms timer fires inside the nested event loop of the box that is open by then. It scans
    // the top-level widgets for a visible QMessageBox, copies its text and title if asked, and
    // clicks the requested button.
    QTimer::singleShot(50, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // Hidden boxes are skipped, so only the box currently open is read and pressed.
            if (!box || !box->isVisible()) continue;
            if (seenText) *seenText = box->text();
            if (seenTitle) *seenTitle = box->windowTitle();
            box->button(button)->click();
        }
    });
}

}  // namespace

class TestMsgBox : public QObject {
    Q_OBJECT
private slots:
    void realBoxAnswers_data();
    void realBoxAnswers();
    void recordingDefaultsAndHandler();
    void modalLoopForWidgetsAndDialogs();
    void busyCursorLiftedWhileWaiting();
};

// Each row holds the button set to show, the QMessageBox button to press, and the MsgBox answer
// expected back.
void TestMsgBox::realBoxAnswers_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("result");
    QTest::newRow("ok") << int(MsgBox::OKOnly) << int(QMessageBox::Ok) << int(MsgBox::IdOK);
    QTest::newRow("cancel") << int(MsgBox::OKCancel) << int(QMessageBox::Cancel) << int(MsgBox::IdCancel);
    QTest::newRow("yes") << int(MsgBox::YesNo) << int(QMessageBox::Yes) << int(MsgBox::IdYes);
    QTest::newRow("no") << int(MsgBox::YesNo) << int(QMessageBox::No) << int(MsgBox::IdNo);
    QTest::newRow("retry") << int(MsgBox::RetryCancel) << int(QMessageBox::Retry) << int(MsgBox::IdRetry);
}

void TestMsgBox::realBoxAnswers()
{
    QFETCH(int, buttons);
    QFETCH(int, press);
    QFETCH(int, result);
    QString text, title;
    // The timer has to be armed before Show, because Show blocks until a button is pressed.
    PressLater(QMessageBox::StandardButton(press), &text, &title);
    QCOMPARE(int(MsgBox::Show(QStringLiteral("确定吗？"), MsgBox::Buttons(buttons), MsgBox::Question,
                              QStringLiteral("提示"))),
             result);
    QCOMPARE(text, QStringLiteral("确定吗？"));
    QCOMPARE(title, QStringLiteral("提示"));
}

void TestMsgBox::recordingDefaultsAndHandler()
{
    // Recording without a handler shows no box. The test expects the first button's answer, IdOK
    // for OKCancel and IdYes for YesNo, and one record per call.
    MsgBox::startRecording();
    QCOMPARE(MsgBox::Show("a", MsgBox::OKCancel, MsgBox::Critical, "t"), MsgBox::IdOK);
    QCOMPARE(MsgBox::Show("b", MsgBox::YesNo, MsgBox::Question, "t"), MsgBox::IdYes);
    QCOMPARE(int(MsgBox::recorded().size()), 2);
    QCOMPARE(MsgBox::recorded()[1].buttons, MsgBox::YesNo);
    // Starting again with a handler clears the earlier records, as the next check shows, and lets
    // the handler choose each answer from the recorded text.
    MsgBox::startRecording([](const MsgBox::Shown& s) { return s.text == "no" ? MsgBox::IdNo : MsgBox::IdYes; });
    QVERIFY(MsgBox::recorded().empty());
    QCOMPARE(MsgBox::Show("no", MsgBox::YesNo, MsgBox::Question, "t"), MsgBox::IdNo);
    MsgBox::stopRecording();
    QVERIFY(!MsgBox::isRecording());
}

void TestMsgBox::modalLoopForWidgetsAndDialogs()
{
    // For a plain widget, Exec is expected to show it application-modal and return 0 once it
    // closes. Afterwards it is hidden and back to NonModal.
    QWidget plain;
    QTimer::singleShot(50, &plain, [&] {
        QVERIFY(plain.isVisible());
        QCOMPARE(plain.windowModality(), Qt::ApplicationModal);
        plain.close();
    });
    QCOMPARE(Modal::Exec(&plain), 0);   // returns once the window is closed
    QVERIFY(!plain.isVisible());
    QCOMPARE(plain.windowModality(), Qt::NonModal);

    QDialog dialog;
    // For a QDialog the result is the code given to done().
    QTimer::singleShot(50, &dialog, [&] { dialog.done(5); });
    QCOMPARE(Modal::Exec(&dialog), 5);

    // With a handler installed, the handler receives the window already shown and its value is
    // returned; -1 would mean it got a hidden window.
    Modal::setHandler([](QWidget* w) {
        const bool shown = w->isVisible();
        return shown ? 7 : -1;   // the handler gets the window shown
    });
    QCOMPARE(Modal::Exec(&dialog), 7);
    QVERIFY(!dialog.isVisible());   // and it is put away after the handler
    Modal::setHandler(nullptr);
    QVERIFY(!Modal::hasHandler());
}

// Long work shows the wait cursor; a box or modal window in the middle of it waits under the ordinary
// cursor, and the wait cursor comes back until the work is over.
void TestMsgBox::busyCursorLiftedWhileWaiting()
{
    // True only while the active override cursor is the wait cursor.
    auto waiting = [] { return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor; };
    QVERIFY(!QGuiApplication::overrideCursor());
    {
        const BusyCursor outer;
        QVERIFY(waiting());
        {
            const BusyCursor inner;   // nested work
            bool seenInBox = true;
            // Starts as true so that a handler that is never called also fails the check. The
            // handler notes whether any override cursor is active while the box waits for its
            // answer.
            MsgBox::startRecording([&](const MsgBox::Shown&) {
                seenInBox = QGuiApplication::overrideCursor() != nullptr;
                return MsgBox::IdOK;
            });
            MsgBox::Show(QStringLiteral("x"), MsgBox::Critical, QStringLiteral("错误"));
            MsgBox::stopRecording();
            QVERIFY(!seenInBox);
            // After the box the wait cursor is back, even with two BusyCursor scopes open.
            QVERIFY(waiting());

            QDialog dialog;
            bool seenInDialog = true;
            Modal::setHandler([&](QWidget*) {
                seenInDialog = QGuiApplication::overrideCursor() != nullptr;
                return 1;
            });
            Modal::Exec(&dialog);
            Modal::setHandler(nullptr);
            QVERIFY(!seenInDialog);
            QVERIFY(waiting());
        }
        // Ending the inner scope keeps the wait cursor while the outer scope lives; only after
        // both end is there no override cursor.
        QVERIFY(waiting());
    }
    QVERIFY(!QGuiApplication::overrideCursor());
}

QTEST_MAIN(TestMsgBox)
#include "tst_msgbox.moc"
