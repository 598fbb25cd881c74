// The main window's child frames through a working day: a maximised window comes back maximised after the
// windows in front of it close or are replaced, and a window that closes itself leaves no empty frame.
#include "TestDb.h"
#include "core/CommandState.h"
#include "core/Globals.h"
#include "frmMain.h"
#include "mDatabase.h"
#include "masterdata/frmCustomerAdmin.h"
#include "platform/MsgBox.h"
#include "reports/frmReport.h"
#include "reports/frmSetReport.h"
#include "sales/DailyLedgers.h"
#include "sales/frmSaleAdmin.h"
#include "sales/frmStoreAdmin.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>

namespace {
frmMain* Main() { return frmMain::instance(); }

QMdiSubWindow* frameOf(QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }

// Frames on the screen whose window is not: the empty frames an operator would have to close by hand.
QStringList emptyFrames()
{
    QStringList out;
    for (QMdiSubWindow* sub : Main()->mdiArea()->subWindowList())
        if (!sub->isHidden() && (!sub->widget() || sub->widget()->isHidden())) out << sub->windowTitle();
    return out;
}

// Lets queued closings and activations settle.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(10);
    }
}

// The sales ledger fills the MDI area, maximised.
void verifyLedgerMaximised()
{
    QMdiSubWindow* ledger = frameOf(frmSaleAdmin::instance());
    QVERIFY(ledger);
    QTRY_VERIFY(!ledger->isHidden() && ledger->isMaximized());
    QCOMPARE(Main()->activeChild(), static_cast<QWidget*>(frmSaleAdmin::instance()));
    QCOMPARE(ledger->size(), Main()->mdiArea()->viewport()->size());
}

// Opens a period report of a type through its menu command, confirming the parameter dialog.
void openReport(const char* command)
{
    Modal::setHandler([](QWidget* w) {
        if (auto* d = qobject_cast<frmSetReport*>(w)) d->btnOk_Click();
        return 0;
    });
    Main()->acbMain_ToolClick(QString::fromLatin1(command));
    Modal::setHandler(nullptr);
    settle();
}
}  // namespace

class tst_MdiFrames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("DORVEX_MODEM_SCAN", "0");
        DORVEX_USE_DB(TestDb::Engine::SQLite);
        MsgBox::startRecording();
        gCurrentUserID = 1;
        SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
        frmMain::setExitHook([] {});
        Main()->resize(1000, 700);
        Main()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Main()));
        settle();
    }
    void cleanupTestCase()
    {
        Modal::setHandler(nullptr);
        MsgBox::stopRecording();
        Main()->hide();
    }

    void ledgerStaysMaximised();
    void selfClosingWindowsTakeTheirFrames();
};

void tst_MdiFrames::ledgerStaysMaximised()
{
    verifyLedgerMaximised();

    // A period report in front, replaced by another, then closed.
    openReport("mnuDayReport");
    QCOMPARE(Main()->activeChild(), static_cast<QWidget*>(frmReport::instance()));
    openReport("mnuMonthReport");
    QCOMPARE(Main()->activeChild(), static_cast<QWidget*>(frmReport::instance()));
    QVERIFY(frameOf(frmReport::instance())->isMaximized());
    QVERIFY(Main()->CloseChild(frmReport::instance()));
    settle();
    verifyLedgerMaximised();

    // The payment ledger opened from the navigator, then closed by its frame's close box.
    Main()->acbMain_ToolClick(QStringLiteral("tlMoneyAdmin"));
    settle();
    QCOMPARE(Main()->activeChild(), static_cast<QWidget*>(frmMoneyAdmin::instance()));
    frameOf(frmMoneyAdmin::instance())->close();
    settle();
    verifyLedgerMaximised();

    // A report again, and the payment ledger opened over it: both leave the ledger as it was.
    openReport("mnuCustDayReport");
    Main()->acbMain_ToolClick(QStringLiteral("tlMoneyAdmin"));
    settle();
    QVERIFY(Main()->CloseChild(frmMoneyAdmin::instance()));
    settle();
    QVERIFY(Main()->CloseChild(frmReport::instance()));
    settle();
    verifyLedgerMaximised();
    QCOMPARE(emptyFrames(), QStringList{});
    QStringList boxes;
    for (const auto& b : MsgBox::recorded()) boxes << b.text;
    QCOMPARE(boxes, QStringList{});
}

void tst_MdiFrames::selfClosingWindowsTakeTheirFrames()
{
    // The customer list gives way to the payment ledger, which gives way to the stock list: each closes
    // itself when the next comes to the front.
    Main()->acbMain_ToolClick(QStringLiteral("tlCustomerAdmin"));
    settle();
    Main()->acbMain_ToolClick(QStringLiteral("tlMoneyAdmin"));
    settle();
    QVERIFY(frmCustomerAdmin::instance()->isHidden());
    Main()->acbMain_ToolClick(QStringLiteral("tlStoreAdmin"));
    settle();
    QVERIFY(frmMoneyAdmin::instance()->isHidden());
    QCOMPARE(emptyFrames(), QStringList{});

    // A window that closes itself (not through its frame) takes the frame with it, and can open again.
    QVERIFY(frmStoreAdmin::instance()->close());
    settle();
    QCOMPARE(emptyFrames(), QStringList{});
    Main()->acbMain_ToolClick(QStringLiteral("tlCustomerAdmin"));
    settle();
    QVERIFY(!frameOf(frmCustomerAdmin::instance())->isHidden());
    QVERIFY(frmCustomerAdmin::instance()->isVisible());
    QVERIFY(frmCustomerAdmin::instance()->close());
    settle();
    QCOMPARE(emptyFrames(), QStringList{});
    verifyLedgerMaximised();
}

QTEST_MAIN(tst_MdiFrames)
#include "tst_mdi_frames.moc"
