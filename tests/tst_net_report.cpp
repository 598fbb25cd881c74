// The period reports in the network edition, from the main window's commands: each report command opens the
// parameter dialog of its type and shows the report maximised as the active child; the station condition;
// the chart command, shown only while the report is the active child.
#include "core/CommandState.h"
#include "core/Globals.h"
#include "platform/CommandBar.h"
#include "platform/MsgBox.h"
#include "report_fixture.h"
#include "reports/frmChart.h"
#include "reports/frmSetReport.h"
#include "sales/frmSaleAdmin.h"
#include "shell/frmMain.h"
#include <QChart>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

using Engine = TestDb::Engine;

namespace {

frmMain* Main() { return frmMain::instance(); }

const QDate kFrom(2024, 12, 1), kTo(2025, 12, 31);

// Answers the parameter dialog with the range (and account 101), recording the type it was opened with.
void answerDialog(int* typeSeen)
{
    Modal::setHandler([typeSeen](QWidget* w) {
        auto* d = qobject_cast<frmSetReport*>(w);
        if (!d) return 0;
        *typeSeen = d->curReportType;
        d->txtStartDate->setText(DateToText(kFrom));
        d->txtEndDate->setText(DateToText(kTo));
        if (d->txtAccount->isEnabled()) d->txtAccount->setText(QStringLiteral("101"));
        if (d->cmbSender->isEnabled()) d->cmbSender->setCurrentIndex(0);
        d->btnOk->click();
        return d->result();
    });
}

}  // namespace

class tst_NetReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("DORVEX_MODEM_SCAN", "0");
        MsgBox::startRecording();
        Main()->resize(1000, 700);
    }
    void init()
    {
        DORVEX_USE_DB(Engine::PostgreSQL);
        MsgBox::startRecording();
        ResetCommandState();
        gCurrentUserID = 1;
        // Child windows load when they are shown, which needs the main window on the screen.
        if (!Main()->isVisible()) {
            Main()->show();
            QVERIFY(QTest::qWaitForWindowExposed(Main()));
        }
    }
    void cleanup()
    {
        if (frmReport::instance()->isLoaded()) Main()->CloseChild(frmReport::instance());
        Modal::setHandler(nullptr);
        MsgBox::stopRecording();
    }
    void cleanupTestCase() { gConnection.reset(); }

    void commands_data();
    void commands();
    void stationCondition();
    void chartCommand();
};

void tst_NetReport::commands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("rows");
    QTest::newRow("mnuDayReport") << "mnuDayReport" << 0 << 5;
    QTest::newRow("mnuCustDayReport") << "mnuCustDayReport" << 1 << 3;
    QTest::newRow("mnuSenderDayReport") << "mnuSenderDayReport" << 2 << 4;
    QTest::newRow("mnuMonthReport") << "mnuMonthReport" << 3 << 4;
    QTest::newRow("mnuCustMonthReport") << "mnuCustMonthReport" << 4 << 3;
    QTest::newRow("mnuSenderMonthReport") << "mnuSenderMonthReport" << 5 << 3;
}

void tst_NetReport::commands()
{
    QFETCH(QString, command);
    QFETCH(int, type);
    report::seed();
    int seen = -1;
    answerDialog(&seen);
    QVERIFY(Main()->acbMain->Click(QStringLiteral("popSearch"), command));
    QCOMPARE(seen, type);
    frmReport* w = frmReport::instance();
    QCOMPARE(Main()->activeChild(), static_cast<QWidget*>(w));
    QVERIFY(w->subWindow()->isMaximized());
    QCOMPARE(w->curReportType, type);
    QFETCH(int, rows);
    QCOMPARE(w->dbgMain->rowCount(), rows);
    QCOMPARE(Main()->acbMain->Caption(QStringLiteral("barTool"), QStringLiteral("tlPrintSale")), QStringLiteral("打印报表"));
    // Month labels without a blank before 月, as on every engine.
    if (type >= 3) QVERIFY(report::rows(w).value(0).startsWith(QStringLiteral("2025年")));
    QVERIFY(MsgBox::recorded().empty());
}

void tst_NetReport::stationCondition()
{
    report::seed();
    frmReport* w = frmReport::instance();
    report::open(w, 0, kFrom, kTo, 0, 2);
    QCOMPARE(report::rows(w), (QStringList{"2025-12-01 62.5 5 32.5 0 3", "2025-01-05 37.5 3 37.5 2 0"}));
    report::open(w, 3, kFrom, kTo, 0, 1);
    QCOMPARE(report::rows(w).size(), 4);
    QVERIFY(!w->curFullSQL.text().contains(QStringLiteral("StationID")));
}

void tst_NetReport::chartCommand()
{
    report::seed();
    const QString bar = QStringLiteral("barTool"), chart = QStringLiteral("tlChart");
    int seen = -1;
    answerDialog(&seen);
    Main()->acbMain_ToolClick(QStringLiteral("mnuMonthReport"));
    frmReport* w = frmReport::instance();
    QTRY_COMPARE(Main()->activeChild(), static_cast<QWidget*>(w));
    QVERIFY(Main()->acbMain->IsVisible(bar, chart));

    QString header;
    QStringList labels;
    Modal::setHandler([&](QWidget* win) {
        auto* c = qobject_cast<frmChart*>(win);
        if (!c) return 0;
        header = c->chart()->title();
        labels = c->axisLabels();
        return 0;
    });
    QVERIFY(Main()->acbMain->Click(bar, chart));
    QCOMPARE(header, w->curReportCaption);
    QCOMPARE(labels, (QStringList{"2025年12月", "2025年9月", "2025年1月", "2024年12月"}));

    // Another child in front: the report stays open, the chart tool is hidden and does nothing.
    Main()->ShowChild(frmSaleAdmin::instance(), true);
    QTRY_COMPARE(Main()->activeChild(), static_cast<QWidget*>(frmSaleAdmin::instance()));
    QVERIFY(w->isLoaded());
    QVERIFY(!Main()->acbMain->IsVisible(bar, chart));
    header.clear();
    Main()->acbMain_ToolClick(chart);
    QVERIFY(header.isEmpty());
}

QTEST_MAIN(tst_NetReport)
#include "tst_net_report.moc"
