// The shared input check and the two pickers.
#include "TestDb.h"
#include "core/Globals.h"
#include "core/InputCheck.h"
#include "core/frmPickDate.h"
#include "core/frmSelCustomer.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"
#include "sale_fixture.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using Engine = TestDb::Engine;

// Test slots for the input check and the two pickers; message boxes are recorded instead of shown,
// and each dialog is driven by the handler installed with Modal::setHandler.
class tst_pickers : public QObject {
    Q_OBJECT
private slots:
    // Recording stays on for the whole run, so every test reads its boxes back from
    // MsgBox::recorded().
    void initTestCase() { MsgBox::startRecording(); }
    void init()
    {
        // Each test row starts with no recorded boxes and no handler left from a previous row; the
        // checks that expect exactly one box depend on this.
        MsgBox::clearRecorded();
        Modal::setHandler(nullptr);
    }
    void cleanupTestCase()
    {
        Modal::setHandler(nullptr);
        // Releases the global connection before recording stops.
        gConnection.reset();
        MsgBox::stopRecording();
    }

    void checkInput_data();
    void checkInput();
    void pickDate();
    void selectCustomer_data();
    void selectCustomer();
};

void tst_pickers::checkInput_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");   // "" when it passes
    // Each failure message is pre, then the text, then a suffix naming the kind; for empty text
    // this gives two spaces, one ending pre and one starting the suffix.
    const QString pre = QStringLiteral("数据输入格式不正确， ");
    QTest::newRow("empty, kind 1") << "" << 1 << pre + " 不是有效的数字！";
    QTest::newRow("empty, kind 2") << "" << 2 << pre + " 不是有效的日期！";
    QTest::newRow("empty, kind 3") << "" << 3 << pre + " 不是有效的整数！";
    QTest::newRow("fraction, kind 1") << "12.5" << 1 << "";
    // Kind 3 accepts surrounding spaces and a fraction, and rejects 40000, which kind 1 accepts.
    QTest::newRow("fraction, kind 3") << " -3.5 " << 3 << "";
    QTest::newRow("40000, kind 1") << "40000" << 1 << "";
    QTest::newRow("40000, kind 3") << "40000" << 3 << pre + "40000 不是有效的整数！";
    // Rounding to even: 32767.5 rounds up to 32768 and fails, while 32766.5 rounds down to 32766
    // and passes.
    QTest::newRow("32767.5 rounds to even, kind 3") << "32767.5" << 3 << pre + "32767.5 不是有效的整数！";
    QTest::newRow("32766.5 rounds to even, kind 3") << "32766.5" << 3 << "";
    // Kind 1 accepts 40000 but rejects 2147483648.
    QTest::newRow("2147483648, kind 1") << "2147483648" << 1 << pre + "2147483648 不是有效的数字！";
    QTest::newRow("letters, kind 1") << "abc" << 1 << pre + "abc 不是有效的数字！";
    QTest::newRow("letters, kind 2") << "abc" << 2 << pre + "abc 不是有效的日期！";
    QTest::newRow("ISO date") << "2026-03-05" << 2 << "";
    QTest::newRow("month-day-year") << "03-05-2026" << 2 << "";
    // The short form from DateToText is accepted, as are the ISO and month-day-year forms.
    QTest::newRow("short date") << DateToText(QDate(2026, 3, 5)) << 2 << "";
    QTest::newRow("no such day") << "2026-02-30" << 2 << pre + "2026-02-30 不是有效的日期！";
    // Kinds 0 and 4 pass any text, the empty text included, and show no box.
    QTest::newRow("kind 0") << "abc" << 0 << "";
    QTest::newRow("kind 4") << "" << 4 << "";
}

void tst_pickers::checkInput()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, message);
    // CheckInput returns true exactly when no message is expected.
    QCOMPARE(CheckInput(text, kind), message.isEmpty());
    if (message.isEmpty()) {
        QVERIFY(MsgBox::recorded().empty());
    } else {
        // A failure shows exactly one box, titled 错误, with the Critical icon.
        QCOMPARE(MsgBox::recorded().size(), size_t(1));
        QCOMPARE(MsgBox::recorded()[0].text, message);
        QCOMPARE(MsgBox::recorded()[0].title, QStringLiteral("错误"));
        QCOMPARE(MsgBox::recorded()[0].icon, MsgBox::Critical);
    }
}

void tst_pickers::pickDate()
{
    // Closed with the close box: the empty date, also after an earlier pick.
    gPickedDate = QDate(2020, 1, 1);
    // gPickedDate is set first, so this shows that a rejected picker does not return an earlier
    // pick.
    Modal::setHandler([](QWidget* w) {
        static_cast<QDialog*>(w)->reject();
        return 0;
    });
    QVERIFY(!PickDate().isValid());

    // OK without a click: the calendar's date (today).
    Modal::setHandler([](QWidget* w) {
        auto* p = qobject_cast<frmPickDate*>(w);
        // OK is pressed only when the dialog shows this title, so the title is checked as well as
        // the date.
        if (p->windowTitle() != QStringLiteral("请选择日期")) return 0;
        p->btnOk_Click();
        return 1;
    });
    QCOMPARE(PickDate(), QDate::currentDate());

    // A click writes the text; editing it by hand wins.
    Modal::setHandler([](QWidget* w) {
        auto* p = qobject_cast<frmPickDate*>(w);
        // Selecting the date and then calling the click slot stands in for a user's click; the
        // text must then parse back to that date, or OK is never pressed.
        p->mvwMain->setSelectedDate(QDate(2026, 7, 8));
        p->mvwMain_DateClick(QDate(2026, 7, 8));
        if (ParseInputDate(p->txtValue->text()) != QDate(2026, 7, 8)) return 0;
        // The typed text wins over the calendar selection, so the result is the 9th, not the 8th.
        p->txtValue->setText(QStringLiteral("2026-07-09"));
        p->btnOk_Click();
        return 1;
    });
    QCOMPARE(PickDate(), QDate(2026, 7, 9));

    // A text that is no date: the date message, the picker stays open; then closed without a choice.
    bool stayed = false;
    Modal::setHandler([&](QWidget* w) {
        auto* p = qobject_cast<frmPickDate*>(w);
        p->txtValue->setText(QStringLiteral("abc"));
        p->btnOk_Click();
        // Visibility is read straight after the failing OK and before reject closes the dialog.
        stayed = p->isVisible();
        p->reject();
        return 0;
    });
    QVERIFY(!PickDate().isValid());
    QVERIFY(stayed);
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    QCOMPARE(MsgBox::recorded()[0].text, QStringLiteral("数据输入格式不正确， abc 不是有效的日期！"));
}

void tst_pickers::selectCustomer_data()
{
    QTest::addColumn<QString>("action");   // ok1, dblclick1, cancel, close, okEmpty, badQuery
    QTest::addColumn<bool>("second");      // the expected result is the second customer's ID (else 0)
    QTest::newRow("OK on the second row") << "ok1" << true;
    QTest::newRow("double-click acts as OK") << "dblclick1" << true;
    QTest::newRow("cancel") << "cancel" << false;
    QTest::newRow("close box") << "close" << false;
    QTest::newRow("OK on an empty list") << "okEmpty" << false;
    QTest::newRow("failed query: empty list") << "badQuery" << false;
}

void tst_pickers::selectCustomer()
{
    QFETCH(QString, action);
    QFETCH(bool, second);
    DORVEX_USE_DB(Engine::SQLite);
    addTestCustomer(QStringLiteral("甲"), QStringLiteral("555"), 1);
    // b is the second customer's ID and the expected result for ok1 and dblclick1.
    const qint64 b = addTestCustomer(QStringLiteral("乙"), QStringLiteral("555"), 2);
    int rowsShown = -1;
    QStringList headings;
    // The row count and headings are captured before the handler acts, for the checks after
    // SelectCustomer returns.
    Modal::setHandler([&](QWidget* w) {
        auto* p = qobject_cast<frmSelCustomer*>(w);
        rowsShown = p->dbgMain->rowCount();
        for (int c = 0; c < p->dbgMain->columnCount(); ++c) headings << p->dbgMain->horizontalHeaderItem(c)->text();
        if (action == QLatin1String("ok1")) {
            // Row 1 is made current through column 2, so any column of a row selects that row.
            p->dbgMain->setCurrentCell(1, 2);
            p->btnOk->click();
        } else if (action == QLatin1String("dblclick1")) {
            // Emitting the signal directly stands in for a double-click on row 1.
            emit p->dbgMain->cellDoubleClicked(1, 0);
        } else if (action == QLatin1String("cancel")) {
            p->btnCancel->click();
        } else if (action == QLatin1String("close")) {
            p->reject();
        } else {
            p->btnOk->click();
        }
        return 0;
    });
    // The query orders by ID, so row 1 holds customer b.
    Sql sql("Select * from Customer where Status='1' AND Phone=? order by ID", {QStringLiteral("555")});
    if (action == QLatin1String("okEmpty")) sql = Sql("Select * from Customer where Phone=?", {QStringLiteral("none")});
    // A missing table leaves the list empty; the result is 0 and one message box is shown.
    if (action == QLatin1String("badQuery")) sql = Sql("Select * from NoSuchTable");
    const long result = SelectCustomer(sql);
    QCOMPARE(qint64(result), second ? b : qint64(0));
    if (action == QLatin1String("badQuery")) {
        QCOMPARE(rowsShown, 0);
        QCOMPARE(MsgBox::recorded().size(), size_t(1));
    } else if (action != QLatin1String("okEmpty")) {
        QCOMPARE(rowsShown, 2);
        QCOMPARE(headings, (QStringList{"客户编号", "联系电话", "联系人", "开户日期", "客户地址"}));
    }
}

QTEST_MAIN(tst_pickers)
#include "tst_pickers.moc"
