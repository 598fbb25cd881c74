// A program that ends with its database connection still open (as DorvexNet does) exits cleanly: the
// connection is released while the application object still exists. ctest fails this executable if the
// process crashes on the way out.
#include "TestDb.h"
#include "mDatabase.h"

#include <QtTest>

class tst_net_exit : public QObject {
    Q_OBJECT
private slots:
    void connectionStillOpenAtExit()
    {
        DORVEX_USE_DB(TestDb::Engine::PostgreSQL);
        RecordSetPtr rs = OpenRecordset(Sql("select * from SysUser"));
        QVERIFY(rs);
        QCOMPARE(rs->RecordCount(), 1);
        QVERIFY(gConnection && gConnection->isOpen());   // left open on purpose
    }
};

QTEST_MAIN(tst_net_exit)
#include "tst_net_exit.moc"
