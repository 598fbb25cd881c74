// The customer list: loading with and without AutoDataRefresh, the editor, switching customers off and on,
// the disabled rows' style, sorting, reopening, printing.
#include "PdfText.h"
#include "TestDb.h"
#include "core/CommandState.h"
#include "core/PrintSetup.h"
#include "masterdata/frmCustomer.h"
#include "masterdata/frmCustomerAdmin.h"
#include "mDatabase.h"
#include "platform/GridPrinter.h"
#include "platform/MsgBox.h"
#include "sale_fixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrinter>
#include <QTableView>
#include <QtTest>

// Lets TestDb::Engine values travel through QTest data columns, as switchesOffAndOn_data feeds
// them to QFETCH.
Q_DECLARE_METATYPE(TestDb::Engine)
using Engine = TestDb::Engine;

namespace {
// Joins each recorded box's title and text with '|', so a test can compare every box shown, in
// order, against one list such as "提示|请先选定您要编辑的记录！".
QStringList boxes()
{
    QStringList out;
    for (const auto& b : MsgBox::recorded()) out << b.title + QLatin1Char('|') + b.text;
    return out;
}

// The customers' IDs in the order the list shows them.
QList<qint64> listed(frmCustomerAdmin& w)
{
    QList<qint64> ids;
    // Reads column 0, the 系统序号 column that loads asserts is hidden, so the IDs come from the
    // grid's text even though that column is never shown.
    for (int r = 0; r < w.dbgMain->rowCount(); ++r) ids << w.dbgMain->text(r, 0).toLongLong();
    return ids;
}

// Reads the Status field straight from the Customer row. switchesOffAndOn expects "1" for an
// active customer and "0" after it is switched off.
QString statusOf(qint64 id) { return GetFieldByID(id, QStringLiteral("Customer"), QStringLiteral("Status")); }
}  // namespace

class tst_CustomerAdmin : public QObject {
    Q_OBJECT
private slots:
    // frmCustomerAdmin::instance() is one window shared by every test. Clearing its curFilterSQL
    // here keeps the Status filter set in sortsAndReopens from hiding rows in later tests.
    void init()
    {
        MsgBox::startRecording();
        Modal::setHandler(nullptr);
        frmCustomerAdmin::instance()->curFilterSQL.clear();
    }
    // Undoes the hooks set by init and by the tests, including the printer probe used by the
    // printing tests, so no test meets another's stub.
    void cleanup()
    {
        Modal::setHandler(nullptr);
        MsgBox::stopRecording();
        GridPrinter::setPrinterProbe(nullptr);
        ResetCommandState();
    }
    // Drops the shared connection once, after the last test has run.
    void cleanupTestCase() { gConnection.reset(); }

    void loads_data();
    void loads();
    void editorRefreshesWithSetting_data();
    void editorRefreshesWithSetting();
    void switchesOffAndOn_data();
    void switchesOffAndOn();
    void disabledRowsStruckThrough();
    void sortsAndReopens();
    void printsTwoPages();
    void printFailureBoxes();
};

void tst_CustomerAdmin::loads_data()
{
    QTest::addColumn<QString>("autoRefresh");
    QTest::newRow("AutoDataRefresh 0") << "0";
    QTest::newRow("AutoDataRefresh 1") << "1";
}

void tst_CustomerAdmin::loads()
{
    QFETCH(QString, autoRefresh);
    DORVEX_USE_DB(Engine::SQLite);
    const qint64 b = addTestCustomer(QStringLiteral("二路"), QStringLiteral("2"), 20);
    const qint64 a = addTestCustomer(QStringLiteral("一路"), QStringLiteral("1"), 10, QStringLiteral("0"));
    SetSysValue(QStringLiteral("AutoDataRefresh"), autoRefresh);
    frmCustomerAdmin& w = *frmCustomerAdmin::instance();
    w.Form_Load();
    QCOMPARE(w.windowTitle(), QStringLiteral("客户管理"));
    QCOMPARE(w.dbgMain->caption(), QStringLiteral(":::客户资料一览表:::"));
    QStringList heads;
    for (int c = 0; c < w.dbgMain->columnCount(); ++c) heads << w.dbgMain->column(c).caption;
    QCOMPARE(heads, (QStringList{"系统序号", "开户编号", "联系人", "联系电话", "开户日期", "联系地址", "备注"}));
    QVERIFY(!w.dbgMain->column(0).visible);
    QCOMPARE(w.dbgMain->column(5).width, 3000);
    QVERIFY(!w.dbgMain->footerVisible());
    // With AutoDataRefresh "0" Form_Load leaves the list empty; with "1" it reads both customers
    // at once.
    QCOMPARE(w.dbgMain->rowCount(), autoRefresh == QLatin1String("1") ? 2 : 0);
    MsgBox::clearRecorded();
    int editors = 0;
    // Counts each modal window and returns 0 at once, so no editor is actually shown.
    Modal::setHandler([&](QWidget*) { ++editors; return 0; });
    w.EditData();   // an empty list has no current row; a loaded one has the first
    // Only the empty list gives the hint box. A loaded list has a current row, so EditData opens
    // the editor instead.
    if (autoRefresh == QLatin1String("0"))
        QCOMPARE(boxes(), QStringList{QStringLiteral("提示|请先选定您要编辑的记录！")});
    QCOMPARE(editors, autoRefresh == QLatin1String("1") ? 1 : 0);
    w.DataRefresh();
    // DataRefresh lists b before a, the order they were added in, whatever their names and even
    // though a is disabled.
    QCOMPARE(listed(w), (QList<qint64>{b, a}));
}

void tst_CustomerAdmin::editorRefreshesWithSetting_data()
{
    QTest::addColumn<QString>("autoRefresh");
    QTest::newRow("AutoDataRefresh 0") << "0";
    QTest::newRow("AutoDataRefresh 1") << "1";
}

void tst_CustomerAdmin::editorRefreshesWithSetting()
{
    QFETCH(QString, autoRefresh);
    DORVEX_USE_DB(Engine::SQLite);
    const qint64 a = addTestCustomer(QStringLiteral("一路"), QStringLiteral("1"), 10);
    SetSysValue(QStringLiteral("AutoDataRefresh"), autoRefresh);
    frmCustomerAdmin& w = *frmCustomerAdmin::instance();
    w.Form_Load();
    w.DataRefresh();
    // Makes the first row current, so EditData has an ID to hand to the editor.
    QVERIFY(w.dbgMain->setBookmark(0));

    // Edit: the editor gets the current row's ID; typed text is left behind unsaved.
    QList<QPair<int, qint64>> editors;   // mode and ID of each editor shown
    QStringList namesShown;
    // For mode 2 (edit), the handler types a name and never saves it. For any other mode (here
    // mode 1, new), it fills an address and saves. That save adds the second Customer row counted
    // below.
    Modal::setHandler([&](QWidget* win) {
        auto* e = qobject_cast<frmCustomer*>(win);
        if (!e) return 0;
        editors << qMakePair(e->mActionType, qint64(e->mCurID));
        namesShown << e->txtName->text();
        if (e->mActionType == 2) {
            e->txtName->setText(QStringLiteral("改了没存"));
        } else {
            e->txtAddress->setText(QStringLiteral("三路"));
            e->btnSave_Click();
        }
        return 0;
    });
    w.EditData();
    QCOMPARE(editors.size(), 1);
    QCOMPARE(editors[0], qMakePair(2, a));
    // New: a fresh editor, blank.
    w.AddNew();
    QCOMPARE(editors.size(), 2);
    QCOMPARE(editors[1].first, 1);
    // The editing editor shows the stored contact name, while the new one starts blank.
    QCOMPARE(namesShown, (QStringList{QStringLiteral("张三"), QString()}));
    QCOMPARE(countRows(Sql("select * from Customer")), qint64(2));
    // Only with AutoDataRefresh "1" does the list read the saved row again, giving 2 rows. With
    // "0" it keeps its single row.
    QCOMPARE(w.dbgMain->rowCount(), autoRefresh == QLatin1String("1") ? 2 : 1);
}

void tst_CustomerAdmin::switchesOffAndOn_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("sqlite") << Engine::SQLite;
    QTest::newRow("postgresql") << Engine::PostgreSQL;
}

void tst_CustomerAdmin::switchesOffAndOn()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    const qint64 a = addTestCustomer(QStringLiteral("一路"), QStringLiteral("1"), 10);
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("0"));   // the switch refreshes regardless
    frmCustomerAdmin& w = *frmCustomerAdmin::instance();
    w.Form_Load();
    MsgBox::clearRecorded();
    // AutoDataRefresh is "0", so the list is still empty after Form_Load and DeleteData has no
    // current row to work on.
    w.DeleteData();
    QCOMPARE(boxes(), QStringList{QStringLiteral("提示|请先选定您要禁用的数据！")});
    w.DataRefresh();
    QVERIFY(w.dbgMain->setBookmark(0));

    // No: nothing changes and the list is not read again (a row added meanwhile stays unseen).
    addTestCustomer(QStringLiteral("二路"), QStringLiteral("2"), 20);
    MsgBox::stopRecording();
    // Every box is now answered No.
    MsgBox::startRecording([](const MsgBox::Shown&) { return MsgBox::IdNo; });
    w.DeleteData();
    QCOMPARE(boxes(), QStringList{QStringLiteral("禁用帐户|你确认要禁用该帐户吗？")});
    QCOMPARE(MsgBox::recorded()[0].icon, MsgBox::Question);
    QCOMPARE(MsgBox::recorded()[0].buttons, MsgBox::YesNo);
    QCOMPARE(statusOf(a), QStringLiteral("1"));
    QCOMPARE(w.dbgMain->rowCount(), 1);

    // Yes: switched off, and the list is read again, keeping the row.
    MsgBox::stopRecording();
    MsgBox::startRecording();
    w.DeleteData();
    QCOMPARE(statusOf(a), QStringLiteral("0"));
    // After Yes, the list is read again, so the 二路 row added before the No now shows. The current
    // row stays on row 0.
    QCOMPARE(w.dbgMain->rowCount(), 2);
    QCOMPARE(w.dbgMain->Bookmark(), 0);
    QVERIFY(w.dbgMain->rowStyle(0).strikeOut);

    // A disabled customer: switched on again.
    MsgBox::clearRecorded();
    // The same row, now with Status "0", gets the switch-on question instead. Under the default
    // recording the switch-on goes ahead, as the Status back at "1" shows.
    w.DeleteData();
    QCOMPARE(boxes(), QStringList{QStringLiteral("启用帐户|该帐户已禁用，要重新启用吗？")});
    QCOMPARE(statusOf(a), QStringLiteral("1"));
    QVERIFY(!w.dbgMain->rowStyle(0).strikeOut);
}

void tst_CustomerAdmin::disabledRowsStruckThrough()
{
    DORVEX_USE_DB(Engine::SQLite);
    addTestCustomer(QStringLiteral("一路"), QStringLiteral("1"), 10);
    addTestCustomer(QStringLiteral("二路"), QStringLiteral("2"), 20, QStringLiteral("0"));
    addTestCustomer(QStringLiteral("三路"), QStringLiteral("3"), 30, QStringLiteral(" 0"));   // not "0": normal
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    frmCustomerAdmin& w = *frmCustomerAdmin::instance();
    w.Form_Load();
    // Disabled rows are expected to carry the palette's tooltip background as well as a struck-out
    // font.
    const QColor tip = QApplication::palette().color(QPalette::ToolTipBase);
    QAbstractItemModel* m = w.dbgMain->displayModel();
    // Rows come in ID order, so only row 1 (二路, Status "0") is disabled. Column 2 (联系人) is checked
    // in the display model for both font and background.
    for (int r = 0; r < 3; ++r) {
        const bool off = r == 1;
        QCOMPARE(w.dbgMain->rowStyle(r).strikeOut, off);
        QCOMPARE(m->data(m->index(r, 2), Qt::FontRole).value<QFont>().strikeOut(), off);
        QCOMPARE(m->data(m->index(r, 2), Qt::BackgroundRole).value<QColor>() == tip, off);
    }
}

void tst_CustomerAdmin::sortsAndReopens()
{
    DORVEX_USE_DB(Engine::SQLite);
    const qint64 c1 = addTestCustomer(QStringLiteral("B路"), QStringLiteral("1"), 10);
    const qint64 c2 = addTestCustomer(QStringLiteral("A路"), QStringLiteral("2"), 20, QStringLiteral("0"));
    const qint64 c3 = addTestCustomer(QStringLiteral("C路"), QStringLiteral("3"), 30, QStringLiteral("0"));
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    frmCustomerAdmin& w = *frmCustomerAdmin::instance();
    w.Form_Load();
    QCOMPARE(listed(w), (QList<qint64>{c1, c2, c3}));

    w.dbgMain_HeadClick(6);   // 备注: nothing
    QCOMPARE(w.curSortSQL.text(), QStringLiteral(" ORDER BY ID Asc"));
    // A click on 备注 leaves every one of the 7 headings without a picture.
    for (int c = 0; c < 7; ++c) QVERIFY(w.dbgMain->headingPicture(c).isNull());
    w.dbgMain_HeadClick(5);
    // The direction of the first click is not fixed here, so the expected order depends on
    // curSortDirection. Ascending by 联系地址 (column 5) gives A路, B路, C路, that is c2, c1, c3;
    // descending gives c3, c1, c2.
    const bool firstAsc = w.curSortDirection == 1;
    QCOMPARE(listed(w), firstAsc ? (QList<qint64>{c2, c1, c3}) : (QList<qint64>{c3, c1, c2}));
    // A second click on the same column gives the opposite order.
    w.dbgMain_HeadClick(5);
    QCOMPARE(listed(w), firstAsc ? (QList<qint64>{c3, c1, c2}) : (QList<qint64>{c2, c1, c3}));
    QVERIFY(!w.dbgMain->headingPicture(5).isNull());

    // A filter, then the list closes and opens again: the sort is back to ID order, the filter stays.
    w.curFilterSQL = Sql(" WHERE Status=?", {QStringLiteral("0")});
    w.DataRefresh();
    w.close();
    w.Form_Load();
    QCOMPARE(w.curSortSQL.text(), QStringLiteral(" ORDER BY ID Asc"));
    QVERIFY(w.dbgMain->headingPicture(5).isNull());
    QCOMPARE(listed(w), (QList<qint64>{c2, c3}));
}

void tst_CustomerAdmin::printsTwoPages()
{
    DORVEX_USE_DB(Engine::SQLite);
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    GridPrinter::setPrinterProbe([] { return false; });   // a PDF file needs no printer
    frmCustomerAdmin& w = *frmCustomerAdmin::instance();
    w.Form_Load();
    w.dbgMain->PrintInfo.OutputFileName = dir.filePath(QStringLiteral("customers.pdf"));
    SetPrintInfo(w.dbgMain);
    // A PDF printer with the grid's own page layout, used only to ask GridPrinter how many pages
    // the list would take. The report itself goes to customers.pdf.
    QPrinter probe(QPrinter::HighResolution);
    probe.setOutputFormat(QPrinter::PdfFormat);
    probe.setOutputFileName(dir.filePath(QStringLiteral("probe.pdf")));
    probe.setPageLayout(w.dbgMain->PrintInfo.PageLayout);
    int n = 0;
    // Adds customers ten at a time, every other one disabled, and rereads the list until it no
    // longer fits on one page.
    while (GridPrinter(*w.dbgMain).pageCount(&probe) < 2) {
        for (int i = 0; i < 10; ++i, ++n)
            addTestCustomer(QStringLiteral("幸福路%1号").arg(n), QStringLiteral("555%1").arg(n), 1000 + n,
                            n % 2 ? QStringLiteral("0") : QStringLiteral("1"));
        w.DataRefresh();
    }
    QCOMPARE(GridPrinter(*w.dbgMain).pageCount(&probe), 2);

    MsgBox::clearRecorded();
    w.PrintReport();
    QVERIFY(MsgBox::recorded().empty());
    // The text of each page of the written PDF, with lines separated by '\n'. The first line is
    // the centred report title.
    const QStringList pages = PdfPages(w.dbgMain->PrintInfo.OutputFileName);
    QCOMPARE(pages.size(), 2);
    for (const QString& p : pages) {
        const QString header = p.section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(header.trimmed() == QStringLiteral("顾户资料一览表"), qPrintable(header));
        QVERIFY(header.indexOf(QStringLiteral("顾户")) > 20);   // centred
        QVERIFY(p.contains(QStringLiteral("联系地址")));
        QVERIFY(!p.contains(QStringLiteral("系统序号")));    // the key column is not printed
    }
    // After the loop, n-1 is the number of the last customer added, so its address must reach the
    // second page.
    QVERIFY(pages[1].contains(QStringLiteral("幸福路%1号").arg(n - 1)));
}

void tst_CustomerAdmin::printFailureBoxes()
{
    DORVEX_USE_DB(Engine::SQLite);
    GridPrinter::setPrinterProbe([] { return false; });
    frmCustomerAdmin& w = *frmCustomerAdmin::instance();
    w.Form_Load();
    // With no output file and a probe that reports no printer, both the preview and the print
    // fail, and each shows its own box.
    w.dbgMain->PrintInfo.OutputFileName.clear();
    MsgBox::clearRecorded();
    w.PrintPreview();
    w.PrintReport();
    QCOMPARE(boxes(), (QStringList{QStringLiteral("预览|打印预览失败，请检查您的系统中是否正确安装了打印机"),
                                   QStringLiteral("打印|打印失败，请检查您的系统中是否正确安装了打印机！")}));
    // Only the first box's icon, the one from the preview, is checked.
    QCOMPARE(MsgBox::recorded()[0].icon, MsgBox::Critical);
}

QTEST_MAIN(tst_CustomerAdmin)
#include "tst_customer_admin.moc"
