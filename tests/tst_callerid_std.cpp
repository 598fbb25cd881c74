// The standard edition ignores incoming calls: nothing is logged and the sale form is left alone.
#include "TestDb.h"
#include "core/Globals.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"
#include "sales/frmSale.h"
#include "shell/IncomingCall.h"

#include <QLineEdit>
#include <QtTest>

class tst_callerid_std : public QObject {
    Q_OBJECT
private slots:
    void ignored()
    {
        // ShowForm goes through Modal's handler, which here runs the whole scenario while the form
        // is up and returns 0. The user id is set before the form is made.
        MsgBox::startRecording();
        gCurrentUserID = 1;
        DORVEX_USE_DB(TestDb::Engine::SQLite);
        frmSale* f = frmSale::instance();
        f->mActionType = 1;
        IncomingCall handler;
        QString address, phone;
        Modal::setHandler([&](QWidget*) {
            // The address is typed first so the test can tell whether the incoming call would
            // overwrite it.
            f->txtCustAddress->setText(QStringLiteral("幸福路9号"));
            handler.Receive(QStringLiteral("5550001"));
            address = f->txtCustAddress->text();
            phone = f->txtCustPhone->text();
            // Hiding the form ends ShowForm.
            f->hide();
            return 0;
        });
        f->ShowForm();
        Modal::setHandler(nullptr);
        QCOMPARE(address, QStringLiteral("幸福路9号"));
        QVERIFY(phone.isEmpty());
        // An empty Call table and no pending call show that the number was dropped, not queued.
        RecordSetPtr rs = OpenRecordset(Sql("select * from Call"));
        QVERIFY(rs);
        QCOMPARE(rs->RecordCount(), 0);
        QVERIFY(!handler.hasPending());
        // Releases the fixture database.
        gConnection.reset();
        MsgBox::stopRecording();
    }
};

QTEST_MAIN(tst_callerid_std)
#include "tst_callerid_std.moc"
