// An incoming call while the sale form is open: logged in Call, form cleared, number filled in, customer
// looked up by telephone; ignored when the form is closed, shows a stored order or the number is blank;
// held back while the operator is busy with a box.
#include "FakeModem.h"
#include "TestDb.h"
#include "shell/frmMain.h"
#include "shell/frmSystemSetup.h"
#include "core/Globals.h"
#include "mDatabase.h"
#include "platform/LinesGrid.h"
#include "platform/MsgBox.h"
#include "sale_fixture.h"
#include "sales/SaleOrder.h"
#include "sales/frmSale.h"
#include "shell/IncomingCall.h"
#include "telephony/cTAPILine.h"

#include <QLineEdit>
#include <QtTest>

class tst_net_callerid : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        MsgBox::startRecording();
        gCurrentUserID = 1;
    }
    void init()
    {
        DORVEX_USE_DB(TestDb::Engine::SQLite);
        F = seedSaleFixture();
        MsgBox::clearRecorded();
        Modal::setHandler(nullptr);
    }
    void cleanupTestCase()
    {
        Modal::setHandler(nullptr);
        gConnection.reset();
        MsgBox::stopRecording();
    }

    void call_data();
    void call();
    void formClosed();
    void waitsWhileBusy();
    void modemRingsThroughMainWindow();

private:
    // Shows the sale form in the mode and runs body while it is open.
    void withForm(int mode, long id, const std::function<void(frmSale*)>& body)
    {
        frmSale* f = frmSale::instance();
        f->mActionType = mode;
        f->mCurID = id;
        Modal::setHandler([&](QWidget*) {
            body(f);
            f->hide();
            return 0;
        });
        f->ShowForm();
        Modal::setHandler(nullptr);
    }
    static qint64 calls() { return countRows(Sql("select * from Call")); }

    SaleFixture F;
};

void tst_net_callerid::call_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("logged");
    QTest::addColumn<QString>("address");   // address box afterwards ("-": untouched)
    QTest::addColumn<bool>("focusToLines");

    QTest::newRow("known caller") << 1 << "5550001" << true << "幸福路1号" << true;
    QTest::newRow("number kept as received") << 1 << " 5550001" << true << "幸福路1号" << true;
    QTest::newRow("unknown caller") << 1 << "5559999" << true << "" << false;
    QTest::newRow("disabled customer's phone") << 1 << "5550002" << true << "" << false;
    QTest::newRow("blank number") << 1 << "   " << false << "-" << false;
    QTest::newRow("empty number") << 1 << "" << false << "-" << false;
    QTest::newRow("form showing an order") << 0 << "5550001" << false << "-" << false;
    QTest::newRow("form changing an order") << 2 << "5550001" << false << "-" << false;
}

void tst_net_callerid::call()
{
    QFETCH(int, mode);
    QFETCH(QString, number);
    QFETCH(bool, logged);
    QFETCH(QString, address);
    QFETCH(bool, focusToLines);

    long id = 0;
    if (mode != 1) {
        SaleOrder order;
        order.address = QStringLiteral("幸福路1号");
        order.createDate = QDate::currentDate();
        order.totalAmount = order.outAmount = Currency::fromInt(1);
        order.totalMoney = Currency::fromInt(8);
        order.lines.push_back({F.mineral, Currency::fromInt(8), Currency::fromInt(1), Currency::fromInt(8)});
        id = long(SaleStore::SaveNew(order, 1));
        QVERIFY(id > 0);
    }
    const QDateTime beforeCall = QDateTime::currentDateTime();
    IncomingCall handler;
    withForm(mode, id, [&](frmSale* f) {
        f->txtCustAddress->setText(QStringLiteral("typed before the call"));
        const QString before = f->txtCustAddress->text();
        f->txtCustAddress->setFocus();
        handler.Receive(number);
        QVERIFY(!handler.hasPending());
        QCOMPARE(f->txtCustAddress->text(), address == QLatin1String("-") ? before : address);
        if (address != QLatin1String("-")) QCOMPARE(f->txtCustPhone->text().trimmed(), number.trimmed());
        QCOMPARE(f->focusWidget() == f->dbgDetail || f->dbgDetail->isAncestorOf(f->focusWidget()), focusToLines);
    });
    QCOMPARE(calls(), logged ? 1 : 0);
    if (logged) {
        RecordSetPtr rs = OpenRecordset(Sql("select * from Call"));
        QCOMPARE(rs->text("PhoneNumber"), number);
        // Stamped with the time of the call: between the moments before it came and now (whole seconds).
        const QDateTime at = rs->value("CreateDate").toDateTime();
        QVERIFY2(at >= beforeCall.addSecs(-1) && at <= QDateTime::currentDateTime().addSecs(1),
                 qPrintable(at.toString(Qt::ISODate)));
    }
}

void tst_net_callerid::formClosed()
{
    frmSale::instance()->hide();
    IncomingCall handler;
    handler.Receive(QStringLiteral("5550001"));
    QCOMPARE(calls(), 0);
    QVERIFY(MsgBox::recorded().empty());
}

void tst_net_callerid::waitsWhileBusy()
{
    IncomingCall handler;
    withForm(1, 0, [&](frmSale* f) {
        f->txtCustAddress->setText(QStringLiteral("operator's own typing"));
        // The call arrives while a box is open over the form: logged at once, the form left alone.
        MsgBox::startRecording([&](const MsgBox::Shown&) {
            handler.Receive(QStringLiteral("5550001"));
            return MsgBox::IdOK;
        });
        MsgBox::Show(QStringLiteral("提示文字"), MsgBox::Information, QStringLiteral("提示"));
        QCOMPARE(calls(), 1);
        QVERIFY(handler.hasPending());
        QCOMPARE(f->txtCustAddress->text(), QStringLiteral("operator's own typing"));
        // Once the box is closed the form is filled.
        QTRY_VERIFY(!handler.hasPending());
        QCOMPARE(f->txtCustPhone->text(), QStringLiteral("5550001"));
        QCOMPARE(f->txtCustAddress->text(), QStringLiteral("幸福路1号"));
    });
    MsgBox::startRecording();
}

// The whole road: the settings dialog opens the stored line, the modem reports a caller, the main window's
// handler fills the open sale form.
void tst_net_callerid::modemRingsThroughMainWindow()
{
    FakeModem modem;
    QVERIFY(modem.ok());
    useModems({modem.path()});
    frmSystemSetup* setup = frmMain::instance()->SystemSetup();
    setup->EnsureLoaded();
    QVERIFY(frmMain::instance()->Tapiline());
    QCOMPARE(frmMain::instance()->Tapiline()->GetID(0, QStringLiteral("comm/datamodem/portname")), modem.path());

    QString phone, address;
    withForm(1, 0, [&](frmSale* f) {
        modem.send("RING");
        modem.send("NMBR = 5550001");
        QTRY_COMPARE(calls(), qint64(1));
        QTRY_COMPARE(f->txtCustAddress->text(), QStringLiteral("幸福路1号"));
        phone = f->txtCustPhone->text();
    });
    QCOMPARE(phone, QStringLiteral("5550001"));
    useModems({});
}

QTEST_MAIN(tst_net_callerid)
#include "tst_net_callerid.moc"
