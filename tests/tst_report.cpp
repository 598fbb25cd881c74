// The period reports: the six types on both engines (rows, sums, totals, captions), month order, heading
// sorts, empty and failed reports, printing; the parameter dialog (states, leave checks, Enter, OK and Cancel
// beside an open report, the hand-over); the chart (points in the report's order, reset, pressed tools, print).
#include "PdfText.h"
#include "core/Globals.h"
#include "core/MainWindow.h"
#include "platform/CommandBar.h"
#include "platform/GridPrinter.h"
#include "platform/MsgBox.h"
#include "report_fixture.h"
#include "reports/frmChart.h"
#include "reports/frmSetReport.h"
#include "sales/frmSaleFilter.h"
#include <QCheckBox>
#include <QRadioButton>
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QLegend>
#include <QValueAxis>
#include <QCategoryAxis>
#include <QGraphicsTextItem>
#include <QLineSeries>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>

using Engine = TestDb::Engine;

namespace {

// Every seeded report runs over this range. It starts in one December and ends with the next year,
// so month reports span two years.
const QDate kFrom(2024, 12, 1), kTo(2025, 12, 31);

// The caption each report type must carry, built from the same DateToText dates. who is the
// customer's id for types 1 and 4 and the delivery man's name for types 2 and 5. The joins differ
// by type: type 1 puts dashes between the dates, type 4 an ASCII colon after its label, and type 5
// no blank between name and start date.
QString caption(int type, const QString& who)
{
    const QString s = DateToText(kFrom), e = DateToText(kTo);
    switch (type) {
    case 0: return s + "至" + e + " 日业务状况汇总表";
    case 1: return "客户：" + who + " " + s + "----" + e + " 日购水状况汇总表";
    case 2: return "送水工：" + who + " " + s + "至" + e + " 日购水状况汇总表";
    case 3: return s + "至" + e + " 月度销售额汇总表";
    case 4: return "客户:" + who + " " + s + "至" + e + " 月度销售额汇总表";
    default: return "送水工：" + who + s + "至" + e + " 月度销售额汇总表";
    }
}

// A main window stand-in: child windows in an MDI area, as the main window shows them.
struct Mdi : IMainWindow {
    // The area is shown so that sub-windows become visible and current, which activeChild depends
    // on.
    QMdiArea area;
    Mdi()
    {
        area.resize(800, 600);
        area.show();
        SetMainWindow(this);
    }
    // Unregisters first, then takes each widget out of its frame. Deleting the area then deletes
    // only the frames and not the shared report instance.
    ~Mdi()
    {
        SetMainWindow(nullptr);
        // The report outlives this stand-in, as it outlives the main window.
        for (QMdiSubWindow* s : area.subWindowList()) s->setWidget(nullptr);
    }
    // Linear search over the frames; returns null when the widget was never shown here.
    QMdiSubWindow* subOf(QWidget* w) const
    {
        for (QMdiSubWindow* s : area.subWindowList())
            if (s->widget() == w) return s;
        return nullptr;
    }
    QWidget* activeChild() const override
    {
        QMdiSubWindow* s = area.currentSubWindow();
        // A hidden current frame counts as no active child, so a closed report is not taken for
        // the active one.
        return s && !s->isHidden() ? s->widget() : nullptr;
    }
    void ShowChild(QWidget* w, bool maximized) override
    {
        // Reuses the widget's frame if it has one, so showing the report again does not stack
        // frames.
        QMdiSubWindow* sub = subOf(w);
        if (!sub) {
            sub = new QMdiSubWindow;
            // Closing then only hides the frame, keeping it and its widget for the next ShowChild.
            sub->setAttribute(Qt::WA_DeleteOnClose, false);
            sub->setWidget(w);
            area.addSubWindow(sub);
        }
        w->show();
        if (maximized) sub->showMaximized(); else sub->show();
        area.setActiveSubWindow(sub);
    }
    bool CloseChild(QWidget* w) override
    {
        QMdiSubWindow* sub = subOf(w);
        // Closes through the frame when there is one, so the child gets its close as in the main
        // window; otherwise it closes the widget itself.
        return sub ? sub->close() : w->close();
    }
    // The remaining members are inert: nothing opens by name, there is no command bar, and the
    // program never ends.
    QWidget* OpenChild(const QString&) const override { return nullptr; }
    bool isClosing() const override { return false; }
    CommandBar* commandBar() const override { return nullptr; }
    void EndProgram() override {}
};

// Takes one space-separated field of each row; for example, field 1 of a row whose money cell is
// 50 gives "50". value() yields an empty string for a row that is too short.
QStringList orderOf(const QStringList& rows, int field)
{
    QStringList out;
    for (const QString& r : rows) out << r.split(QLatin1Char(' ')).value(field);
    return out;
}

}  // namespace

// The report window is one shared instance, so tests reset its sort direction wherever row order
// matters.
class tst_Report : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Reports and dialogs run as user 1.
        gCurrentUserID = 1;
        // Message boxes are recorded instead of shown, so no test blocks on one, and each test can
        // count and read them.
        MsgBox::startRecording();
        // With no modal handler, dialogs run normally until a test installs one.
        Modal::setHandler(nullptr);
    }
    void init()
    {
        MsgBox::clearRecorded();
        Modal::setHandler(nullptr);
        // The probe reports that no printer exists, so printing without an output file fails with
        // a recorded message.
        GridPrinter::setPrinterProbe([] { return false; });
    }
    // Drops the database connection after the last test.
    void cleanupTestCase() { gConnection.reset(); }

    void sixTypes_data();
    void sixTypes();
    void noRows_data();
    void noRows();
    void monthOrderAndHeadingSorts_data();
    void monthOrderAndHeadingSorts();
    void refreshKeepsRowAndStationIgnored();
    void failedQuery();
    void printing();

    void dialogStates_data();
    void dialogStates();
    void dialogLeaveChecks();
    void dialogEnterRunsChecks();
    void dialogTabGoesRound();
    void accountTypedWhole_data();
    void accountTypedWhole();
    void dialogPickerWithoutChoice();
    void dialogOkAndCancelBesideOpenReport();
    void filter_data();
    void filter();

    void chartFollowsReport();
    void chartOneAndNoRows();
    void chartLabelsAndPointsReadable_data();
    void chartLabelsAndPointsReadable();
    void chartMouseResetAndPressedTools();
    void chartPrintsHeader();
};

// ---- The report -------------------------------------------------------------------------------------------

void tst_Report::sixTypes_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("subject");   // 1/2: customer or delivery man 1/2
    QTest::addColumn<QString>("who");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("totals");
    // Every case runs on both SQLite and PostgreSQL with the same expected rows.
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const char* en = e == Engine::SQLite ? "sqlite" : "pg";
        // Every order of the range counts, booked or open; the 2023 order lies outside.
        QTest::addRow("%s day all", en) << e << 0 << 0 << QString()
            << QStringList{"2025-12-20 25.25 2 25.25 2 0", "2025-12-01 62.5 5 32.5 0 3", "2025-09-10 50 4 0 0 0",
                           "2025-01-05 50 4 37.5 3 2", "2024-12-31 25 2 0 0 1"}
            << QStringList{"合     计:", "212.75", "17", "95.25", "5", "6"};
        // Only subject 1's orders count here: money 62.5 + 37.5 + 25 = 125 and count 5 + 3 + 2 =
        // 10. The all-orders case above sums to 212.75 and 17.
        QTest::addRow("%s day customer", en) << e << 1 << 1 << QString()
            << QStringList{"2025-12-01 62.5 5 32.5 0 3", "2025-01-05 37.5 3 37.5 2 0", "2024-12-31 25 2 0 0 1"}
            << QStringList{"合     计:", "125", "10", "70", "2", "4"};
        // Delivery-man cases give the name as who, because their caption carries the name and not
        // the id.
        QTest::addRow("%s day sender", en) << e << 2 << 1 << QStringLiteral("张三")
            << QStringList{"2025-12-20 25.25 2 25.25 2 0", "2025-12-01 62.5 5 32.5 0 3", "2025-01-05 12.5 1 0 1 2",
                           "2024-12-31 25 2 0 0 1"}
            << QStringList{"合     计:", "125.25", "10", "57.75", "3", "6"};
        // Months in calendar order, latest first (by their label text 2025年9月 would come first).
        QTest::addRow("%s month all", en) << e << 3 << 0 << QString()
            << QStringList{"2025年12月 87.75 7 57.75 2 3", "2025年9月 50 4 0 0 0", "2025年1月 50 4 37.5 3 2",
                           "2024年12月 25 2 0 0 1"}
            << QStringList{"合     计:", "212.75", "17", "95.25", "5", "6"};
        // The December row of the all-orders month case merges its two December days: 25.25 + 62.5
        // = 87.75 money and 2 + 5 = 7 count.
        QTest::addRow("%s month customer", en) << e << 4 << 2 << QString()
            << QStringList{"2025年12月 25.25 2 25.25 2 0", "2025年9月 50 4 0 0 0", "2025年1月 12.5 1 0 1 2"}
            << QStringList{"合     计:", "87.75", "7", "25.25", "3", "2"};
        // The second delivery man has orders in only two months of the range.
        QTest::addRow("%s month sender", en) << e << 5 << 2 << QStringLiteral("李四")
            << QStringList{"2025年9月 50 4 0 0 0", "2025年1月 37.5 3 37.5 2 0"}
            << QStringList{"合     计:", "87.5", "7", "37.5", "2", "0"};
    }
}

void tst_Report::sixTypes()
{
    QFETCH(Engine, engine);
    QFETCH(int, type);
    QFETCH(int, subject);
    QFETCH(QString, who);
    DORVEX_USE_DB(engine);
    const report::Fixture f = report::seed();
    qint64 id = 0;
    // Type modulo 3 picks the subject: 1 and 4 are customer reports, 2 and 5 are delivery-man
    // reports, and 0 and 3 cover everything with id 0.
    if (type % 3 == 1) id = subject == 1 ? f.cust1 : f.cust2;
    if (type % 3 == 2) id = subject == 1 ? f.sender1 : f.sender2;
    // Customer captions carry the id, so who becomes that number when no name is given.
    if (who.isEmpty()) who = QString::number(id);

    frmReport* w = frmReport::instance();
    report::open(w, type, kFrom, kTo, int(id));
    QFETCH(QStringList, rows);
    QFETCH(QStringList, totals);
    // Rows and footer come as space-joined cells, compared in the report's own order.
    QCOMPARE(report::rows(w), rows);
    QCOMPARE(report::footer(w), totals);
    QCOMPARE(w->curReportCaption, caption(type, who));
    QCOMPARE(w->dbgMain->caption(), w->curReportCaption);
    QCOMPARE(w->windowTitle(), QStringLiteral("查询结果"));
    QStringList headings;
    // All six columns are centered, and each carries the heading expected below.
    for (int c = 0; c < w->dbgMain->columnCount(); ++c) {
        headings << w->dbgMain->column(c).caption;
        QCOMPARE(w->dbgMain->column(c).alignment, Qt::Alignment(Qt::AlignHCenter));
    }
    QCOMPARE(headings, (QStringList{"日 期", "金额", "数量", "欠钱数", "欠瓶数", "送水费数"}));
    // A correct report raises no message box.
    QVERIFY(MsgBox::recorded().empty());
}

void tst_Report::noRows_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<int>("type");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("captionStart");
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const char* en = e == Engine::SQLite ? "sqlite" : "pg";
        // A range that holds no orders at all.
        QTest::addRow("%s empty range", en) << e << 0 << QDate(2025, 2, 1) << QDate(2025, 8, 31) << QString();
        // A start after its end gives no rows and no error.
        QTest::addRow("%s start after end", en) << e << 3 << kTo << kFrom << QString();
        // An account of no customer runs for customer 0.
        QTest::addRow("%s no customer day", en) << e << 1 << kFrom << kTo << QStringLiteral("客户：0 ");
        QTest::addRow("%s no customer month", en) << e << 4 << kFrom << kTo << QStringLiteral("客户:0 ");
        // A delivery man who no longer exists: an empty name.
        QTest::addRow("%s no delivery man day", en) << e << 2 << kFrom << kTo << "送水工： " + DateToText(kFrom);
        QTest::addRow("%s no delivery man month", en) << e << 5 << kFrom << kTo << "送水工：" + DateToText(kFrom);
    }
}

void tst_Report::noRows()
{
    QFETCH(Engine, engine);
    QFETCH(int, type);
    DORVEX_USE_DB(engine);
    report::seed();
    frmReport* w = frmReport::instance();
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QString, captionStart);
    // Every case passes id 0, so customer and delivery-man reports look for a subject that does
    // not exist.
    report::open(w, type, start, end, 0);
    QCOMPARE(w->dbgMain->rowCount(), 0);
    // With no rows, the footer still shows zero in all five sums.
    QCOMPARE(report::footer(w), (QStringList{"合     计:", "0", "0", "0", "0", "0"}));
    // Only the caption's start is checked, and an empty captionStart matches any caption.
    QVERIFY(w->curReportCaption.startsWith(captionStart));
    QVERIFY(MsgBox::recorded().empty());
}

void tst_Report::monthOrderAndHeadingSorts_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("sqlite") << Engine::SQLite;
    QTest::newRow("pg") << Engine::PostgreSQL;
}

void tst_Report::monthOrderAndHeadingSorts()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    report::seed();
    frmReport* w = frmReport::instance();
    // Reset first, because the shared window keeps the direction between tests.
    w->curSortDirection = 0;
    report::open(w, 3, kFrom, kTo);
    const QStringList latestFirst{"2025年12月", "2025年9月", "2025年1月", "2024年12月"};
    QCOMPARE(orderOf(report::rows(w), 0), latestFirst);

    // A click on "日 期" sorts the months by the calendar, a second click reverses them.
    emit w->dbgMain->HeadClick(0);
    // The click flips the direction from 0 to 1, and 1 sorts ascending.
    QCOMPARE(w->curSortDirection, 1);
    QCOMPARE(orderOf(report::rows(w), 0), (QStringList{"2024年12月", "2025年1月", "2025年9月", "2025年12月"}));
    // The sorted column gets a picture in its heading.
    QVERIFY(!w->dbgMain->headingPicture(0).isNull());
    emit w->dbgMain->HeadClick(0);
    QCOMPARE(orderOf(report::rows(w), 0), latestFirst);

    // The direction belongs to the window: 数量 ascending, then 金额 descending.
    w->curSortDirection = 0;
    report::open(w, 0, kFrom, kTo);
    // From direction 0 this click sorts count ascending. The next click, on money, flips the
    // direction again, so money comes out descending although it is another column.
    emit w->dbgMain->HeadClick(2);
    QCOMPARE(orderOf(report::rows(w), 2), (QStringList{"2", "2", "4", "4", "5"}));
    emit w->dbgMain->HeadClick(1);
    QCOMPARE(orderOf(report::rows(w), 1), (QStringList{"62.5", "50", "50", "25.25", "25"}));
    QVERIFY(!w->dbgMain->headingPicture(1).isNull());
    // Only the last sorted column keeps its picture.
    QVERIFY(w->dbgMain->headingPicture(2).isNull());
    // Sorting moves rows but leaves the totals unchanged.
    QCOMPARE(report::footer(w).value(1), QStringLiteral("212.75"));

    // A new report starts from its own order, while the direction goes on.
    report::open(w, 0, kFrom, kTo);
    QCOMPARE(orderOf(report::rows(w), 0).value(0), QStringLiteral("2025-12-20"));
    // Two clicks took the direction 0 → 1 → 0, and opening a report kept that value. The next
    // click therefore sorts ascending, and the earliest day comes first.
    QCOMPARE(w->curSortDirection, 0);
    emit w->dbgMain->HeadClick(0);
    QCOMPARE(orderOf(report::rows(w), 0).value(0), QStringLiteral("2024-12-31"));
}

void tst_Report::refreshKeepsRowAndStationIgnored()
{
    DORVEX_USE_DB(Engine::SQLite);
    report::seed();
    frmReport* w = frmReport::instance();
    report::open(w, 0, kFrom, kTo);
    const QStringList all = report::rows(w);
    // Places the grid on the third row (index 2) before the refresh.
    QVERIFY(w->dbgMain->setBookmark(2));
    // Changes one day's money behind the report's back, so the refresh must read again: the total
    // rises from 212.75 to 213.75.
    ExecuteSQL(Sql("update Sale set TotalMoney=TotalMoney+1 where CreateDate=?", {QDate(2025, 12, 20)}));
    w->DataRefresh();
    QCOMPARE(w->dbgMain->Bookmark(), 2);
    QCOMPARE(report::footer(w).value(1), QStringLiteral("213.75"));

    // The standard edition keeps no stations apart: station 2 changes nothing in the query.
    report::open(w, 0, kFrom, kTo, 0, 2);
    QCOMPARE(report::rows(w).size(), all.size());
    // curFullSQL holds the query the report ran, searched here for any station column.
    QVERIFY(!w->curFullSQL.text().contains(QStringLiteral("StationID")));
}

void tst_Report::failedQuery()
{
    DORVEX_USE_DB(Engine::SQLite);
    report::seed();
    // Renaming the sales table makes every report query fail.
    QVERIFY(ExecuteSQL(Sql("ALTER TABLE Sale RENAME TO SaleGone")));
    frmReport* w = frmReport::instance();
    report::open(w, 3, kFrom, kTo);
    // Exactly one message is raised, the database error.
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    QVERIFY(MsgBox::recorded()[0].text.startsWith(QStringLiteral("读取数据库时出现系统错误")));
    QCOMPARE(w->dbgMain->rowCount(), 0);
    // With no rows, the grid keeps its six columns and its caption, so the failure leaves an empty
    // report.
    QCOMPARE(w->dbgMain->columnCount(), 6);
    QCOMPARE(w->dbgMain->caption(), w->curReportCaption);
    QVERIFY(!w->curReportCaption.isEmpty());
}

void tst_Report::printing()
{
    DORVEX_USE_DB(Engine::SQLite);
    report::seed();
    frmReport* w = frmReport::instance();
    // A month report for the customer with account 101; its totals are the ones the printout must
    // show at the end.
    report::open(w, 4, kFrom, kTo, int(GetCustomerIDByAccount(QStringLiteral("101"))));

    // No printer: the printout names the error, titled "打印"; the preview keeps its own box.
    w->PrintSale();
    w->PrintPreview();
    QCOMPARE(MsgBox::recorded().size(), size_t(2));
    // The message is the grid printer's LastError behind a fixed prefix, and that error is not
    // empty.
    QCOMPARE(MsgBox::recorded()[0].text, QStringLiteral("打印错误：") + w->dbgMain->PrintInfo.LastError());
    QVERIFY(!w->dbgMain->PrintInfo.LastError().isEmpty());
    QCOMPARE(MsgBox::recorded()[0].title, QStringLiteral("打印"));
    QCOMPARE(MsgBox::recorded()[0].icon, MsgBox::Critical);
    QCOMPARE(MsgBox::recorded()[1].title, QStringLiteral("预览"));

    QTemporaryDir dir;
    // With an output file the print goes to a PDF, so the printer probe plays no part.
    w->dbgMain->PrintInfo.OutputFileName = dir.filePath(QStringLiteral("report.pdf"));
    MsgBox::clearRecorded();
    w->PrintReport();
    QVERIFY(MsgBox::recorded().empty());
    // The page header begins with the two characters backslash and t, then the caption.
    QCOMPARE(w->dbgMain->PrintInfo.PageHeader, QStringLiteral("\\t") + w->curReportCaption);
    const QStringList pages = PdfPages(w->dbgMain->PrintInfo.OutputFileName);
    QCOMPARE(pages.size(), 1);
    QVERIFY2(pages[0].contains(QStringLiteral("月度销售额汇总表")), qPrintable(pages[0]));
    // Blanks of any width may stand between the cells in the text taken from the PDF.
    QVERIFY(pages[0].contains(QRegularExpression(QStringLiteral("合\\s+计:\\s+125\\s+10\\s+70\\s+2\\s+4"))));
}

// ---- The parameter dialog ---------------------------------------------------------------------------------

void tst_Report::dialogStates_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("account");
    QTest::addColumn<bool>("sender");
    // OK starts enabled only for types that need no subject. The other types enable just the
    // account or the delivery-man field and keep OK off until it is filled.
    QTest::newRow("0") << 0 << true << false << false;
    QTest::newRow("1") << 1 << false << true << false;
    QTest::newRow("2") << 2 << false << false << true;
    QTest::newRow("3") << 3 << true << false << false;
    QTest::newRow("4") << 4 << false << true << false;
    QTest::newRow("5") << 5 << false << false << true;
}

void tst_Report::dialogStates()
{
    QFETCH(int, type);
    DORVEX_USE_DB(Engine::SQLite);
    const report::Fixture f = report::seed();
    frmSetReport d;
    // The type is set before Form_Load, which sets up the fields from it.
    d.curReportType = type;
    d.Form_Load();
    QCOMPARE(d.windowTitle(), QStringLiteral("报表参数设置"));
    QCOMPARE(d.fraParam->title(), QStringLiteral("&C、参数设置"));
    QFETCH(bool, ok);
    QFETCH(bool, account);
    QFETCH(bool, sender);
    QCOMPARE(d.btnOk->isEnabled(), ok);
    QCOMPARE(d.txtAccount->isEnabled(), account);
    QCOMPARE(d.cmbSender->isEnabled(), sender);
    // Both dates start at today.
    QCOMPARE(ParseInputDate(d.txtStartDate->text()), QDate::currentDate());
    QCOMPARE(ParseInputDate(d.txtEndDate->text()), QDate::currentDate());
    // The station picker stays hidden yet holds station 1, which HandOver passes on.
    QVERIFY(d.cmbStation->isHidden() && d.lblStation->isHidden());
    QCOMPARE(d.cmbStation->currentData().toInt(), 1);
    QCOMPARE(d.cmbSender->count(), 2);
    // Two delivery men are offered, and none is picked yet.
    QCOMPARE(d.cmbSender->currentIndex(), -1);
    QVERIFY(!d.mResult);
    QStringList labels;
    for (QLabel* l : d.fraParam->findChildren<QLabel*>()) labels << l->text();
    QVERIFY(labels.contains(QStringLiteral("结速日期：")) && labels.contains(QStringLiteral("送水工编号：")));

    // What the report gets: the account's customer, the chosen delivery man, or mCurID unchanged.
    if (d.txtAccount->isEnabled()) d.txtAccount->setText(QStringLiteral("102"));
    if (d.cmbSender->isEnabled()) d.cmbSender->setCurrentIndex(d.cmbSender->findData(f.sender2));
    // Filling the subject's field is enough to enable OK.
    QVERIFY(d.btnOk->isEnabled());
    d.txtStartDate->setText(DateToText(kFrom));
    frmReport* r = frmReport::instance();
    // A marker id, so the case where the id is left unchanged can be seen.
    r->mCurID = 77;
    // HandOver copies type, dates, station and subject into the report. The end date is still
    // today, as the dialog opened with it.
    d.HandOver(r);
    QCOMPARE(r->curReportType, type);
    QCOMPARE(r->curReportStart, kFrom);
    QCOMPARE(r->curReportEnd, QDate::currentDate());
    QCOMPARE(r->curStationID, 1);
    // Account 102 belongs to the second customer.
    const qint64 expected = type % 3 == 1 ? f.cust2 : type % 3 == 2 ? f.sender2 : 77;
    QCOMPARE(qint64(r->mCurID), expected);
}

void tst_Report::dialogLeaveChecks()
{
    DORVEX_USE_DB(Engine::SQLite);
    report::seed();
    frmSetReport d;
    d.curReportType = 1;
    d.Form_Load();
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // The start date holds the focus when the dialog opens.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.txtStartDate));
    QVERIFY(!d.btnOk->isEnabled());

    // An empty account box becomes "0" when left, which fills it.
    d.txtAccount->setFocus();
    // Tab leaves the account box, which runs its check.
    QTest::keyClick(&d, Qt::Key_Tab);
    QCOMPARE(d.txtAccount->text(), QStringLiteral("0"));
    QVERIFY(d.btnOk->isEnabled());

    // Blanks count as filled; an emptied date box disables OK until it is left, which puts today into it.
    d.txtAccount->setText(QStringLiteral("  "));
    QVERIFY(d.btnOk->isEnabled());
    d.txtStartDate->setFocus();
    d.txtStartDate->clear();
    QVERIFY(!d.btnOk->isEnabled());
    QTest::keyClick(&d, Qt::Key_Tab);
    QCOMPARE(ParseInputDate(d.txtStartDate->text()), QDate::currentDate());
    QVERIFY(d.btnOk->isEnabled());

    // 40000 is no 16-bit number: the message, and the focus stays.
    d.txtAccount->setFocus();
    d.txtAccount->setText(QStringLiteral("40000"));
    // 40000 exceeds 32767, the largest signed 16-bit number, so the check refuses it; the message
    // quotes the typed text.
    QTest::keyClick(&d, Qt::Key_Tab);
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    QVERIFY(MsgBox::recorded()[0].text.contains(QStringLiteral("40000")));
    // QTRY waits, because the focus may come back to the box only after events are processed.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.txtAccount));

    // A date that is none.
    d.txtAccount->setText(QStringLiteral("101"));
    MsgBox::clearRecorded();
    d.txtEndDate->setFocus();
    // A day past the end of its month does not parse as a date.
    d.txtEndDate->setText(QStringLiteral("2025-02-30"));
    QTest::keyClick(&d, Qt::Key_Tab);
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.txtEndDate));
}

// The customer report's dialog over the seeded database, shown and active.
static void showCustomerDialog(frmSetReport& d)
{
    // A QVERIFY here returns only from this helper, so each caller checks QTest::currentTestFailed
    // and stops.
    report::seed();
    // Type 4 is a customer month report, so only the account needs filling.
    d.curReportType = 4;
    d.Form_Load();
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
}

void tst_Report::accountTypedWhole_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // Any non-zero fraction is refused, even one that would round to a neighbouring account.
    QTest::newRow("a fraction is no account") << "101.6" << false;
    QTest::newRow("a half is no account") << "100.5" << false;
    // Zeros after the point still make a whole number, accepted as account 101.
    QTest::newRow("zeros after the point") << "101.00" << true;
    QTest::newRow("whole") << "101" << true;
}

// An account with a fraction is refused with the whole-number message, never rounded to another account.
void tst_Report::accountTypedWhole()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    DORVEX_USE_DB(Engine::SQLite);
    frmSetReport d;
    showCustomerDialog(d);
    if (QTest::currentTestFailed()) return;
    d.txtAccount->setFocus();
    // Selecting all makes the typed text replace whatever the box held.
    d.txtAccount->selectAll();
    QTest::keyClicks(d.txtAccount, typed);
    // Return takes OK, which runs the checks; mResult tells whether the dialog was accepted.
    QTest::keyClick(d.txtAccount, Qt::Key_Return);
    QCOMPARE(d.mResult, accepted);
    if (accepted) {
        QVERIFY(MsgBox::recorded().empty());
        return;
    }
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    // The message quotes the text exactly as typed.
    QCOMPARE(MsgBox::recorded()[0].text,
             QStringLiteral("数据输入格式不正确， ") + typed + QStringLiteral(" 不是有效的整数！"));
    QVERIFY(d.isVisible());
    // After the refusal the dialog stays open with the focus in the account box.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.txtAccount));
}

// Tab goes through the inputs, then 确定 and 取消 in their row, and from there back to the first input; Esc
// closes the dialog.
void tst_Report::dialogTabGoesRound()
{
    DORVEX_USE_DB(Engine::SQLite);
    frmSetReport d;
    showCustomerDialog(d);
    if (QTest::currentTestFailed()) return;
    d.txtAccount->setText(QStringLiteral("101"));   // enables 确定
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.txtStartDate));
    QStringList seen;
    // Eight Tabs from the start date: six make the whole round, and two more show that it wraps to
    // the start date and its picker.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(seen, QStringList({"btnPickStart", "txtEndDate", "btnPickEnd", "txtAccount", "btnOk", "btnCancel",
                                "txtStartDate", "btnPickStart"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!d.isVisible());
    QVERIFY(!d.mResult);
    QVERIFY(MsgBox::recorded().empty());
}

void tst_Report::dialogEnterRunsChecks()
{
    DORVEX_USE_DB(Engine::SQLite);
    frmSetReport d;
    showCustomerDialog(d);
    if (QTest::currentTestFailed()) return;

    // Enter over a bad box takes OK, which checks the boxes again and stays.
    d.txtAccount->setFocus();
    // The box starts empty, so the typed text is the whole account.
    QTest::keyClicks(d.txtAccount, QStringLiteral("40000"));
    QTest::keyClick(d.txtAccount, Qt::Key_Return);
    // OK is refused: the dialog stays, with one message.
    QVERIFY(!d.mResult);
    QVERIFY(d.isVisible());
    QCOMPARE(MsgBox::recorded().size(), size_t(1));

    MsgBox::clearRecorded();
    d.txtAccount->setText(QStringLiteral("101"));
    d.txtStartDate->setFocus();
    // A text that no date format can read.
    d.txtStartDate->setText(QStringLiteral("13/45/2025x"));
    QTest::keyClick(d.txtStartDate, Qt::Key_Return);
    QVERIFY(!d.mResult);
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    QVERIFY(MsgBox::recorded()[0].text.contains(QStringLiteral("不是有效的日期")));

    // Blanks in a box: Enter fills today and OK goes through with valid entries.
    MsgBox::clearRecorded();
    d.txtStartDate->setText(QStringLiteral("  "));
    // All other entries are valid now, so once today is filled in, the dialog accepts and hides.
    QTest::keyClick(d.txtStartDate, Qt::Key_Return);
    QVERIFY(d.mResult);
    QVERIFY(!d.isVisible());
    QVERIFY(MsgBox::recorded().empty());
    QCOMPARE(ParseInputDate(d.txtStartDate->text()), QDate::currentDate());

    // Escape cancels.
    frmSetReport c;
    // Type 0 has OK enabled from the start, so this shows that Escape cancels even when OK could
    // be taken.
    c.curReportType = 0;
    c.Form_Load();
    c.show();
    QVERIFY(QTest::qWaitForWindowActive(&c));
    QTest::keyClick(&c, Qt::Key_Escape);
    QVERIFY(!c.isVisible());
    QVERIFY(!c.mResult);
}

void tst_Report::dialogPickerWithoutChoice()
{
    DORVEX_USE_DB(Engine::SQLite);
    frmSetReport d;
    d.Form_Load();
    d.txtStartDate->setText(DateToText(kFrom));
    // The handler stands in for the date picker: it rejects and returns 0, as if the picker were
    // closed without a choice.
    Modal::setHandler([](QWidget* w) {
        static_cast<QDialog*>(w)->reject();
        return 0;
    });
    d.btnPickStart_Click();
    // With no choice made, the box keeps the date it had.
    QCOMPARE(ParseInputDate(d.txtStartDate->text()), kFrom);
}

void tst_Report::dialogOkAndCancelBesideOpenReport()
{
    DORVEX_USE_DB(Engine::SQLite);
    report::seed();
    Mdi mdi;
    frmReport* w = frmReport::instance();
    // Installs a handler that fills the parameter dialog and clicks OK or Cancel; only types 1 and
    // 4 need an account. Any other modal window passes with 0.
    const auto answer = [](int type, QDate start, bool ok) {
        Modal::setHandler([=](QWidget* win) {
            auto* d = qobject_cast<frmSetReport*>(win);
            if (!d) return 0;
            d->txtStartDate->setText(DateToText(start));
            d->txtEndDate->setText(DateToText(kTo));
            if (type % 3 == 1) d->txtAccount->setText(QStringLiteral("101"));
            if (ok)
                d->btnOk->click();
            else
                d->btnCancel->click();
            // The dialog's own result goes back as the modal result.
            return d->result();
        });
    };
    answer(3, kFrom, true);
    RunPeriodReport(3);
    QVERIFY(w->isLoaded() && w->isVisible());
    QCOMPARE(mdi.activeChild(), static_cast<QWidget*>(w));
    // The report opens maximized and becomes the active child.
    QVERIFY(w->subWindow()->isMaximized());
    // Four month rows cover the whole range.
    QCOMPARE(w->dbgMain->rowCount(), 4);

    // Cancel leaves the open report as it is.
    answer(1, QDate(2025, 6, 1), false);
    // The handler cancels, so the report keeps type 3 and its rows.
    RunPeriodReport(1);
    QCOMPARE(w->curReportType, 3);
    QCOMPARE(w->dbgMain->rowCount(), 4);
    QVERIFY(w->isVisible());

    // OK closes it; the report opens again with the new parameters.
    bool closed = false;
    // When OK has been clicked, and before RunPeriodReport reopens anything, this handler notes
    // whether the old report is already closed and hidden.
    Modal::setHandler([&](QWidget* win) {
        auto* d = qobject_cast<frmSetReport*>(win);
        d->txtStartDate->setText(DateToText(QDate(2025, 6, 1)));
        d->txtEndDate->setText(DateToText(kTo));
        d->txtAccount->setText(QStringLiteral("101"));
        d->btnOk->click();
        closed = !w->isLoaded() && !w->isVisible();
        return d->result();
    });
    RunPeriodReport(1);
    QVERIFY(closed);
    QCOMPARE(w->curReportType, 1);
    // The account typed in the dialog became the report's customer id.
    QCOMPARE(w->mCurID, int(GetCustomerIDByAccount(QStringLiteral("101"))));
    QCOMPARE(report::rows(w), (QStringList{"2025-12-01 62.5 5 32.5 0 3"}));
    QVERIFY(w->curReportCaption.startsWith(QStringLiteral("客户：")));
    QVERIFY(w->isVisible() && w->subWindow()->isMaximized());
    w->subWindow()->close();
}

// ---- The sale filter on the report ------------------------------------------------------------------------

void tst_Report::filter_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("sqlite") << Engine::SQLite;
    QTest::newRow("pg") << Engine::PostgreSQL;
}

void tst_Report::filter()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    const report::Fixture f = report::seed();
    frmReport* w = frmReport::instance();
    w->curSortDirection = 0;
    report::open(w, 3, kFrom, kTo);
    // Sets the filter's criteria, then OK, or Cancel when set is empty.
    const auto search = [&](bool newSearch, const std::function<void(frmSaleFilter*)>& set) {
        // The handler captures set and newSearch by reference, which holds only because ShowFilter
        // runs it before search returns.
        Modal::setHandler([&](QWidget* win) {
            auto* d = qobject_cast<frmSaleFilter*>(win);
            if (!d) return 0;
            if (!set) {
                QTest::mouseClick(d->btnCancel, Qt::LeftButton);
                return d->result();
            }
            // Option 1 starts a new search; option 0 refines the report's current rows.
            d->optSearchType[newSearch ? 1 : 0]->setChecked(true);
            set(d);
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
            return d->result();
        });
        // ShowFilter opens the filter dialog through the handler and runs the report again with
        // its answer.
        w->ShowFilter();
    };
    const auto bySender = [&](qint64 sender) {
        // sender is copied into the returned lambda, which outlives the call to bySender.
        return [&, sender](frmSaleFilter* d) {
            d->chkSenderID->click();
            d->cmbSenderID->setCurrentIndex(d->cmbSenderID->findData(sender));
        };
    };

    // Refining by delivery man: only his orders of the range are summed.
    search(false, bySender(f.sender2));
    // The refined rows equal the month report for the second delivery man, with total 87.5.
    QCOMPARE(report::rows(w), (QStringList{"2025年9月 50 4 0 0 0", "2025年1月 37.5 3 37.5 2 0"}));
    QCOMPARE(report::footer(w).value(1), QStringLiteral("87.5"));

    // Cancel changes nothing and refreshes.
    ExecuteSQL(Sql("update Sale set TotalMoney=TotalMoney+1 where CreateDate=?", {QDate(2025, 9, 10)}));
    search(false, nullptr);
    // Money rose by one, from 50 to 51, and so did the owed money, from 0 to 1, which shows that
    // Cancel still reads the data again.
    QCOMPARE(report::rows(w).value(0), QStringLiteral("2025年9月 51 4 1 0 0"));
    // Undoes the change so that later sums match the seed.
    ExecuteSQL(Sql("update Sale set TotalMoney=TotalMoney-1 where CreateDate=?", {QDate(2025, 9, 10)}));

    // A new search replaces the delivery man by booked orders; the range stays (the 2023 order is not summed).
    search(true, [](frmSaleFilter* d) { d->optFinish[1]->setChecked(true); });
    // Only booked orders count: three months, and still no order from outside the range.
    QCOMPARE(report::rows(w), (QStringList{"2025年12月 25.25 2 25.25 2 0", "2025年9月 50 4 0 0 0",
                                           "2024年12月 25 2 0 0 1"}));

    // An empty new search gives the whole report again.
    search(true, [](frmSaleFilter*) {});
    // All four months and the full 212.75 come back.
    QCOMPARE(report::rows(w).size(), 4);
    QCOMPARE(report::footer(w).value(1), QStringLiteral("212.75"));

    // The customer's address and account reach Customer.
    search(false, [](frmSaleFilter* d) {
        d->chkAddress->click();
        // The address is typed with blanks around it; the rows found are the second customer's.
        d->txtAddress->setText(QStringLiteral(" 路2 "));
    });
    QCOMPARE(report::rows(w), (QStringList{"2025年12月 25.25 2 25.25 2 0", "2025年9月 50 4 0 0 0",
                                           "2025年1月 12.5 1 0 1 2"}));
    search(true, [](frmSaleFilter* d) {
        d->chkAccount->click();
        // An equality test on the account, run as a new search, gives only customer 101's months.
        d->cmbOperator[0]->setCurrentText(QStringLiteral("="));
        d->txtAccount->setText(QStringLiteral("101"));
    });
    QCOMPARE(report::rows(w), (QStringList{"2025年12月 62.5 5 32.5 0 3", "2025年1月 37.5 3 37.5 2 0",
                                           "2024年12月 25 2 0 0 1"}));
    QVERIFY(MsgBox::recorded().empty());

    // A heading sort keeps the search; a new report starts without it.
    emit w->dbgMain->HeadClick(1);
    // The sort kept the account search, so there are still three rows.
    QCOMPARE(report::rows(w).size(), 3);
    report::open(w, 3, kFrom, kTo);
    // A fresh report drops the search, giving four rows again.
    QCOMPARE(report::rows(w).size(), 4);
    QVERIFY(MsgBox::recorded().empty());
}

// ---- The chart --------------------------------------------------------------------------------------------

void tst_Report::chartFollowsReport()
{
    DORVEX_USE_DB(Engine::SQLite);
    report::seed();
    frmReport* w = frmReport::instance();
    w->curSortDirection = 0;
    // A month report for the customer with account 102.
    report::open(w, 4, kFrom, kTo, int(GetCustomerIDByAccount(QStringLiteral("102"))));
    // Moves to row 1 so the test can see that the chart leaves the grid's position alone.
    QVERIFY(w->dbgMain->setBookmark(1));

    QString header;
    QList<QPointF> money, amount;
    QStringList labels;
    // The handler reads the chart instead of showing it, then returns 0.
    Modal::setHandler([&](QWidget* win) {
        auto* c = qobject_cast<frmChart*>(win);
        header = c->chart()->title();
        money = c->points(0);
        amount = c->points(1);
        labels = c->axisLabels();
        return 0;
    });
    ShowReportChart();
    QCOMPARE(header, w->curReportCaption);
    QVERIFY(header.startsWith(QStringLiteral("客户:")));
    QCOMPARE(labels, (QStringList{"2025年12月", "2025年9月", "2025年1月"}));
    // Points are numbered from 1 in row order, with money on series 0 and count on series 1.
    QCOMPARE(money, (QList<QPointF>{{1, 25.25}, {2, 50}, {3, 12.5}}));
    QCOMPARE(amount, (QList<QPointF>{{1, 2}, {2, 4}, {3, 1}}));
    QCOMPARE(w->dbgMain->Bookmark(), 1);   // the grid stays where it was

    // After a heading sort by 金额 (ascending) the points follow the report's order.
    emit w->dbgMain->HeadClick(1);
    // The direction was 0, so the click sorts money ascending: 12.5, 25.25, 50.
    ShowReportChart();
    QCOMPARE(labels, (QStringList{"2025年1月", "2025年12月", "2025年9月"}));
    QCOMPARE(money, (QList<QPointF>{{1, 12.5}, {2, 25.25}, {3, 50}}));

    // A day report labels its points with the short date.
    report::open(w, 0, QDate(2025, 12, 1), QDate(2025, 12, 31));
    ShowReportChart();
    // The labels keep the report's latest-first order.
    QCOMPARE(labels, (QStringList{DateToText(QDate(2025, 12, 20)), DateToText(QDate(2025, 12, 1))}));
}

void tst_Report::chartOneAndNoRows()
{
    DORVEX_USE_DB(Engine::SQLite);
    report::seed();
    frmReport* w = frmReport::instance();
    report::open(w, 3, QDate(2025, 9, 1), QDate(2025, 9, 30));
    frmChart one;
    // The chart is loaded straight from the report's copy of its rows, without the handler.
    one.setRows(w->rsClone.get(), true);
    one.Form_Load();
    // One row gives one point at x = 1 on each series.
    QCOMPARE(one.points(0), (QList<QPointF>{{1, 50}}));
    QCOMPARE(one.points(1), (QList<QPointF>{{1, 4}}));
    QCOMPARE(one.axisLabels(), QStringList{QStringLiteral("2025年9月")});

    report::open(w, 3, QDate(2025, 2, 1), QDate(2025, 2, 28));
    frmChart none;
    none.curChartCaption = w->curReportCaption;
    none.setRows(w->rsClone.get(), true);
    none.Form_Load();
    // With no rows both series exist but are empty, and the title and legend still show.
    QVERIFY(none.points(0).isEmpty() && none.points(1).isEmpty());
    QCOMPARE(none.chart()->series().size(), 2);
    QCOMPARE(none.chart()->title(), w->curReportCaption);
    QVERIFY(none.chart()->legend()->isVisible());
}

// From no row to two years of days: every point shows, the axis labels stand apart and off the axis title,
// and the titles stand in place around the plot, at the size the window opens with and at other sizes.
void tst_Report::chartLabelsAndPointsReadable_data()
{
    QTest::addColumn<int>("rows");
    // Row counts run from none to 730.
    for (int rows : {0, 1, 2, 7, 12, 30, 31, 60, 100, 400, 730}) QTest::addRow("%d", rows) << rows;
}

void tst_Report::chartLabelsAndPointsReadable()
{
    QFETCH(int, rows);
    QStringList labels;
    QList<double> money, amount;
    // Synthetic rows, one day each from a fixed start: money is 100 + k % 17 and count 5 + k % 3.
    // For example, k = 20 gives 103 and 7.
    for (int k = 0; k < rows; ++k) {
        labels << DateToText(QDate(2024, 1, 1).addDays(k));
        money << 100 + k % 17;
        amount << 5 + k % 3;
    }
    frmChart c;
    c.curChartCaption = QStringLiteral("日报表");
    c.setSeries(labels, money, amount);
    c.Form_Load();
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    // The size the window opens with comes first, then three fixed sizes.
    for (const QSize& size : {c.size(), QSize(900, 500), QSize(640, 420), QSize(1280, 800)}) {
        c.resize(size);
        // The chart lays itself out through posted events, and again once its labels are fitted to the plot.
        for (int round = 0; round < 10; ++round) {
            const QRectF before = c.chart()->plotArea();
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
            // Stops once the plot area stayed the same over a round, but never before the third
            // round, and after ten rounds at most.
            if (c.chart()->plotArea() == before && round > 1) break;
        }
        const QRectF plot = c.chart()->plotArea();
        QVERIFY(!plot.isEmpty());
        // Texts as drawn: the axis labels shown, the axis titles.
        QVector<QRectF> shown;
        QRectF xTitle, yTitle;
        // Each visible, non-empty text item in the scene is taken as an axis title or an axis
        // label by its text; all others are ignored.
        for (QGraphicsItem* item : c.chtMain->scene()->items()) {
            auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            if (!text || !text->isVisible() || text->toPlainText().isEmpty()) continue;
            const QString t = text->toPlainText();
            if (t == QStringLiteral("日期")) xTitle = text->sceneBoundingRect();
            else if (t == QStringLiteral("数据")) yTitle = text->sceneBoundingRect();
            else if (labels.contains(t)) shown << text->sceneBoundingRect();
        }
        QVERIFY2(!xTitle.isEmpty() && !yTitle.isEmpty(), "axis titles");
        // The titles stand beside the plot: "日期" below it, "数据" left of it.
        QVERIFY(xTitle.top() >= plot.bottom());
        QVERIFY(xTitle.center().x() > plot.left() && xTitle.center().x() < plot.right());
        QVERIFY(yTitle.right() <= plot.left());
        QVERIFY(yTitle.center().y() > plot.top() && yTitle.center().y() < plot.bottom());
        // No row shows no label. Otherwise at least min(rows, 8) labels must show: 2 rows need 2,
        // and 730 rows need 8.
        QCOMPARE(shown.isEmpty(), rows == 0);
        if (rows > 0) QVERIFY2(shown.size() >= qMin(rows, 8), qPrintable(QString::number(shown.size())));
        for (int i = 0; i < shown.size(); ++i) {
            // A label may touch neither the date title nor another label; the failure message
            // names the size and the positions.
            QVERIFY2(!shown[i].intersects(xTitle),
                     qPrintable(QStringLiteral("%1x%2: label %3 ends at %4, the title starts at %5")
                                    .arg(size.width()).arg(size.height()).arg(i).arg(shown[i].bottom()).arg(xTitle.top())));
            for (int j = i + 1; j < shown.size(); ++j)
                QVERIFY2(!shown[i].intersects(shown[j]), qPrintable(QStringLiteral("labels %1 and %2").arg(i).arg(j)));
        }
        // The labels left out are left out evenly: equal steps between the periods shown.
        const QStringList axis = c.axisLabels();
        // axisLabels() lists the labels the axis shows, so it must match the number drawn.
        QCOMPARE(axis.size(), shown.size());
        if (axis.size() > 2) {
            // The row distance between the first two shown labels: rows 0, 5 and 10 give 5, and
            // every later pair must give the same.
            const int step = int(labels.indexOf(axis[1]) - labels.indexOf(axis[0]));
            for (int i = 1; i < axis.size(); ++i) QCOMPARE(int(labels.indexOf(axis[i]) - labels.indexOf(axis[i - 1])), step);
        }
        // Each point is drawn where the plot shows it, with a marker while there are few.
        for (int s = 0; s < 2; ++s) {
            auto* line = qobject_cast<QLineSeries*>(c.chart()->series().at(s));
            QVERIFY(line);
            // Every row becomes a point on both series.
            QCOMPARE(line->count(), rows);
            if (rows == 1) {
                QVERIFY(line->pointsVisible());
                const QPointF at = c.chart()->mapToPosition(line->at(0), line);
                // A single point lies inside the plot, with one pixel of slack on each side.
                QVERIFY(plot.adjusted(-1, -1, 1, 1).contains(at));
            }
        }
    }
}

void tst_Report::chartMouseResetAndPressedTools()
{
    DORVEX_USE_DB(Engine::SQLite);
    report::seed();
    frmReport* w = frmReport::instance();
    report::open(w, 0, kFrom, kTo);
    frmChart c;
    c.setRows(w->rsClone.get(), false);
    c.Form_Load();
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    QWidget* vp = c.chtMain->viewport();
    // The move event is built by hand so it carries the held left button; press and release come
    // from QTest.
    const auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &move);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    };
    // Lists which tools on barTool are pressed, in a fixed order.
    const auto pressed = [&] {
        QStringList out;
        for (const char* t : {"tlReset", "tlDrag", "tlRotate", "tlScale", "tlOutput", "tlCharType"})
            if (c.acbMain->IsPressed(QStringLiteral("barTool"), QLatin1String(t))) out << QLatin1String(t);
        return out;
    };
    // The view transform, plot area and vertical-axis maximum as loaded, compared after each step.
    const QTransform loaded = c.chtMain->transform();
    const QRectF plot = c.chart()->plotArea();
    auto* axisY = qobject_cast<QValueAxis*>(c.chart()->axes(Qt::Vertical).value(0));
    const qreal yMax = axisY->max();

    // No mode: dragging does nothing.
    drag({200, 150}, {260, 100});
    // With no mode, the drag leaves both the transform and the axis as loaded.
    QCOMPARE(c.chtMain->transform(), loaded);
    QCOMPARE(axisY->max(), yMax);

    QVERIFY(c.acbMain->Click(QStringLiteral("barTool"), QStringLiteral("tlRotate")));
    QCOMPARE(c.mouseMode(), frmChart::MouseMode::Rotate);
    QCOMPARE(pressed(), QStringList{QStringLiteral("tlRotate")});
    // In rotate mode a sideways drag changes the view transform.
    drag({200, 150}, {260, 150});
    QVERIFY(c.chtMain->transform() != loaded);

    QVERIFY(c.acbMain->Click(QStringLiteral("barTool"), QStringLiteral("tlScale")));
    QCOMPARE(pressed(), QStringList{QStringLiteral("tlScale")});
    // In scale mode an upward drag changes the vertical-axis maximum.
    drag({200, 150}, {200, 100});
    QVERIFY(axisY->max() != yMax);

    // Printing or changing the type releases every tool while the mode goes on.
    QVERIFY(c.acbMain->Click(QStringLiteral("popChartType"), QStringLiteral("tlShowArea")));
    QVERIFY(c.isAreaChart());
    // The area chart keeps all five day points.
    QCOMPARE(c.points(0).size(), 5);
    QVERIFY(pressed().isEmpty());
    QCOMPARE(c.mouseMode(), frmChart::MouseMode::Scale);
    // A second click on the pressed tool keeps it pressed.
    QVERIFY(c.acbMain->Click(QStringLiteral("barTool"), QStringLiteral("tlDrag")));
    // Clicked twice, the tool stays pressed instead of toggling off.
    QVERIFY(c.acbMain->Click(QStringLiteral("barTool"), QStringLiteral("tlDrag")));
    QCOMPARE(pressed(), QStringList{QStringLiteral("tlDrag")});

    // 还原 restores the loaded view; dragging afterwards does nothing.
    QVERIFY(c.acbMain->Click(QStringLiteral("barTool"), QStringLiteral("tlReset")));
    // Reset sets the mode to None and releases every tool.
    QCOMPARE(c.mouseMode(), frmChart::MouseMode::None);
    QVERIFY(pressed().isEmpty());
    QCOMPARE(c.chtMain->transform(), loaded);
    QCOMPARE(axisY->max(), yMax);
    drag({200, 150}, {300, 50});
    QCOMPARE(c.chtMain->transform(), loaded);
    QCOMPARE(axisY->max(), yMax);
    // The plot area is back to its loaded state as well.
    QCOMPARE(c.chart()->plotArea(), plot);

    // The next opening starts from the loaded view and type again.
    frmChart again;
    // A new chart on the same rows starts as a line chart with no mode.
    again.setRows(w->rsClone.get(), false);
    again.Form_Load();
    QVERIFY(!again.isAreaChart());
    QCOMPARE(again.mouseMode(), frmChart::MouseMode::None);
}

void tst_Report::chartPrintsHeader()
{
    DORVEX_USE_DB(Engine::SQLite);
    const report::Fixture f = report::seed();
    frmReport* w = frmReport::instance();
    // A month report for the second delivery man, whose name the printout must carry.
    report::open(w, 5, kFrom, kTo, int(f.sender2));
    QTemporaryDir dir;
    frmChart c;
    c.curChartCaption = w->curReportCaption;
    c.setRows(w->rsClone.get(), true);
    c.Form_Load();
    c.acbMain_ToolClick(QStringLiteral("tlToPrinter"));   // no printer
    // Without a printer, the print raises one message, titled as printing.
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    QCOMPARE(MsgBox::recorded()[0].title, QStringLiteral("打印"));
    MsgBox::clearRecorded();
    // An output file sends the print to a PDF, which must hold the caption and the money series'
    // name.
    c.printOutputFile = dir.filePath(QStringLiteral("chart.pdf"));
    c.acbMain_ToolClick(QStringLiteral("tlToPrinter"));
    QVERIFY(MsgBox::recorded().empty());
    const QStringList pages = PdfPages(c.printOutputFile);
    QCOMPARE(pages.size(), 1);
    QVERIFY2(pages[0].contains(QStringLiteral("送水工：李四")), qPrintable(pages[0]));
    QVERIFY(pages[0].contains(QStringLiteral("销售金额")));

    c.acbMain_ToolClick(QStringLiteral("tlToClipboard"));
    // The clipboard tool puts an image of the chart on the clipboard.
    QVERIFY(!QApplication::clipboard()->pixmap().isNull());
}

// The report, dialog and chart are widgets, so the full GUI application is needed.
QTEST_MAIN(tst_Report)
#include "tst_report.moc"
