// The about box of the network edition names its edition.
#include "core/frmAbout.h"

#include <QLabel>
#include <QtTest>

class tst_NetAbout : public QObject {
    Q_OBJECT
private slots:
    void editionLabel()
    {
        frmAbout dlg;
        QCOMPARE(dlg.lblVersion->text(), QStringLiteral("版本： V2.0 （网络版）"));
        QVERIFY(dlg.lblBuild->text().startsWith(QStringLiteral("Build 2.0.")));
    }
};

QTEST_MAIN(tst_NetAbout)
#include "tst_net_about.moc"
