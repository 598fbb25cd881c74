// The list-window base: heading-click sorting with one direction per window, the refresh that keeps the
// position, the AutoDataRefresh test at opening, a failing filter, footer totals over the filter, operations a
// window does not offer, closing when another child window becomes active, and printing to PDF.
#include "GridPrinter.h"
#include "PdfText.h"
#include "core/PrintSetup.h"
#include "ledger_fixture.h"
#include "sales/frmSaleAdmin.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QTemporaryDir>

using Engine = TestDb::Engine;
using namespace ledger;

namespace {

// A list of customers in the WHERE form of filter; the address column does not sort.
class TestList : public ListWindow {
public:
    // The name is passed to the base as the window's own name, so several instances can sit side
    // by side as distinct children (frmA, frmB and frmKeep below) while sharing one caption.
    explicit TestList(const QString& name = QStringLiteral("frmTestList")) : ListWindow(name, QStringLiteral("测试"))
    {
        // The fifth field of each column is its sort field. Address has an empty one, so a click
        // on heading 2 leaves the sort, the direction and the arrow as they were. Account is
        // right-aligned and is the column summed in the footer.
        setColumns({{"ID", "编号", 600, Qt::AlignLeft, "ID"},
                    {"Name", "姓名", 1500, Qt::AlignLeft, "Name"},
                    {"Address", "地址", 3000, Qt::AlignLeft, ""},
                    {"Account", "帐号", 1000, Qt::AlignRight, "Account"}});
        setGridCaption(QStringLiteral(":::客户列表:::"));
        // Turns on the footer row that ShowTotal fills. The tests read footerText(1) for the head
        // count and footerText(3) for the account total.
        setFooter(true);
        setPrintTitle(QStringLiteral("客户一览表"));
    }
    using ListWindow::setStaysOpen;
    // Counts calls of SetQueryParts, so each opening of the window adds one. The MDI test expects
    // 1 after the first opening and 2 after the second.
    int loads = 0;
    int activations = 0;
    // The count is taken before handing on to the base, so the base's activation handling still
    // runs for this window.
    void Form_Activate() override { ++activations; ListWindow::Form_Activate(); }

protected:
    // Builds only the base query and the default order. The tests expect curFullSQL to be
    // curShortSQL, then any filter, then curSortSQL. " ORDER BY ID Asc" is what every row of
    // headingClicks without a sortable click expects.
    void SetQueryParts() override
    {
        ++loads;
        curShortSQL = Sql("SELECT * FROM Customer");
        curSortSQL = Sql(" ORDER BY ID Asc");
    }
    void ShowTotal() override
    {
        // Sums column 3 over the rows of the current query, so a filter narrows the total.
        // value(0) yields an empty string if no total comes back. Example: accounts 1..4 give
        // "10", and with Account>2 they give 3+4 = "7".
        dbgMain->setFooterText(3, GetColTotals({3}).value(0));
        // rsClone is null before a load and after the window closes, and the count then shows as
        // 0.
        dbgMain->setFooterText(1, QStringLiteral("共%1人").arg(rsClone ? rsClone->RecordCount() : 0));
    }
};

// Reads one column's text from every grid row in display order. The sort tests compare these
// lists.
QStringList column(ListWindow* w, int col)
{
    QStringList out;
    for (int r = 0; r < w->dbgMain->rowCount(); ++r) out << w->dbgMain->text(r, col);
    return out;
}

// Customers 1..n named "客户<n>" with account n and the address "路<n>".
void addCustomers(int from, int to)
{
    // The address number is zero-padded to three digits, so i = 7 gives "路007", and the text order
    // of addresses follows the numbers.
    for (int i = from; i <= to; ++i) addCustomer(QStringLiteral("路%1").arg(i, 3, 10, QLatin1Char('0')), i);
}

}  // namespace

class tst_ListWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void headingClicks_data();
    void headingClicks();
    void ledgerSortFields();
    void refreshKeepsPosition();
    void autoDataRefreshAtOpening();
    void failingFilter();
    void footerTotals();
    void operationsNotOfferedDoNothing();
    void closesWhenAnotherChildBecomesActive();
    void printsTwoPagesToPdf();
    void printFailureBoxes();
};

void tst_ListWindow::init()
{
    // init and cleanup reset the same three hooks: the modal handler, the message-box recording
    // and the printer probe. A stub set by one test can then not reach the next.
    Modal::setHandler(nullptr);
    MsgBox::stopRecording();
    GridPrinter::setPrinterProbe(nullptr);
}

void tst_ListWindow::cleanup()
{
    Modal::setHandler(nullptr);
    MsgBox::stopRecording();
    GridPrinter::setPrinterProbe(nullptr);
}

void tst_ListWindow::headingClicks_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<int>("direction");
    // An arrow is a non-null heading picture. At most one column has one, and it is the column
    // last sorted.
    QTest::addColumn<int>("arrowColumn");   // -1: no arrow
    QTest::addColumn<QString>("firstName");
    // A click on a sortable heading sorts in the window's current direction and then flips it.
    // Example "three clicks": Name Asc (direction becomes 1), Account Desc (0), ID Asc (1). The
    // first inserted customer shows as 客户3, so the first name tells ID order (客户3) from name order
    // (客户1).
    QTest::newRow("no click") << QList<int>{} << " ORDER BY ID Asc" << 0 << -1 << "客户3";
    QTest::newRow("name") << QList<int>{1} << " ORDER BY Name Asc" << 1 << 1 << "客户1";
    QTest::newRow("name twice") << QList<int>{1, 1} << " ORDER BY Name Desc" << 0 << 1 << "客户3";
    QTest::newRow("name then account") << QList<int>{1, 3} << " ORDER BY Account Desc" << 0 << 3 << "客户3";
    QTest::newRow("three clicks") << QList<int>{1, 3, 0} << " ORDER BY ID Asc" << 1 << 0 << "客户3";
    QTest::newRow("address does not sort") << QList<int>{2} << " ORDER BY ID Asc" << 0 << -1 << "客户3";
    QTest::newRow("address between") << QList<int>{1, 2} << " ORDER BY Name Asc" << 1 << 1 << "客户1";
    // Column indexes 7 and -1 lie outside the four columns and are ignored like the address
    // column.
    QTest::newRow("outside the columns") << QList<int>{7, -1} << " ORDER BY ID Asc" << 0 << -1 << "客户3";
}

void tst_ListWindow::headingClicks()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QString, sort);
    QFETCH(int, direction);
    QFETCH(int, arrowColumn);
    QFETCH(QString, firstName);
    DORVEX_USE_DB(Engine::SQLite);
    // With AutoDataRefresh set to "1", Form_Load queries at once. The opening test shows that
    // other values leave the grid empty.
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    // IDs 1..3 with names in the opposite order.
    addCustomer(QStringLiteral("路c"), 3);
    addCustomer(QStringLiteral("路b"), 2);
    addCustomer(QStringLiteral("路a"), 1);
    TestList w;
    w.Form_Load();
    // Emitting the grid's HeadClick signal drives the window's heading handler as a real heading
    // click would.
    for (int c : clicks) emit w.dbgMain->HeadClick(c);
    QCOMPARE(w.curSortSQL.text(), sort);
    QCOMPARE(w.curSortDirection, direction);
    for (int c = 0; c < 4; ++c) QCOMPARE(!w.dbgMain->headingPicture(c).isNull(), c == arrowColumn);
    QCOMPARE(w.dbgMain->text(0, 1), firstName);
    // Checked only when a click set the sort. No filter is set here, so the full query is the
    // short query plus the sort.
    if (!clicks.isEmpty() && arrowColumn >= 0) QCOMPARE(w.curFullSQL.text(), QStringLiteral("SELECT * FROM Customer") + sort);

    // The direction belongs to the window and survives a reopening.
    w.Form_Load();
    emit w.dbgMain->HeadClick(1);
    QCOMPARE(w.curSortDirection, direction == 0 ? 1 : 0);
}

void tst_ListWindow::ledgerSortFields()
{
    DORVEX_USE_DB(Engine::SQLite);
    const qint64 a = addCustomer(QStringLiteral("东路"), 1), b = addCustomer(QStringLiteral("西路"), 2);
    const qint64 first = addOrder(b), second = addOrder(a);
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    // frmSaleAdmin is a shared instance, so its direction starts from whatever an earlier use
    // left. The first check pins it at 0.
    frmSaleAdmin* w = frmSaleAdmin::instance();
    w->Form_Load();
    QCOMPARE(w->curSortDirection, 0);   // the first click of the run sorts ascending
    emit w->dbgMain->HeadClick(0);
    // The sale list qualifies its sort fields with the table name, unlike TestList.
    QCOMPARE(w->curSortSQL.text(), QStringLiteral(" ORDER BY Sale.ID Asc"));
    // The order added first is expected first in ID Asc order.
    QCOMPARE(column(w, 0), QStringList({QString::number(first), QString::number(second)}));
    emit w->dbgMain->HeadClick(1);
    // A different column still takes the window's direction, which the first click flipped to
    // Desc.
    QCOMPARE(w->curSortSQL.text(), QStringLiteral(" ORDER BY Sale.CreateDate Desc"));
    // The address column sorts by the customer's address.
    emit w->dbgMain->HeadClick(9);
    QCOMPARE(w->curSortSQL.text(), QStringLiteral(" ORDER BY Address Asc"));
    QCOMPARE(column(w, 9), QStringList({QStringLiteral("东路"), QStringLiteral("西路")}));
    // Sorting by address reorders the orders. Customer a (东路) owns the order added second, so it
    // now comes first.
    QCOMPARE(column(w, 0), QStringList({QString::number(second), QString::number(first)}));
}

void tst_ListWindow::refreshKeepsPosition()
{
    DORVEX_USE_DB(Engine::SQLite);
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    addCustomers(1, 5);
    TestList w;
    w.Form_Load();
    // The bookmark is a zero-based row index. Row 3 of customers 1..5 in ID order is ID 4.
    QVERIFY(w.dbgMain->setBookmark(3));
    w.DataRefresh();
    QCOMPARE(w.dbgMain->Bookmark(), 3);
    QCOMPARE(w.currentID(), QStringLiteral("4"));
    // The current record deleted elsewhere: the same position shows the next record.
    QVERIFY(ExecuteSQL(Sql("delete from Customer where ID=4")));
    MsgBox::startRecording();
    w.DataRefresh();
    QVERIFY(MsgBox::recorded().empty());
    QCOMPARE(w.curBookmark, 3);
    QCOMPARE(w.currentID(), QStringLiteral("5"));
    // Fewer rows than the position: back to the first row.
    QVERIFY(ExecuteSQL(Sql("delete from Customer where ID>2")));
    w.DataRefresh();
    QCOMPARE(w.dbgMain->Bookmark(), 0);
    QCOMPARE(w.currentID(), QStringLiteral("1"));
}

void tst_ListWindow::autoDataRefreshAtOpening()
{
    DORVEX_USE_DB(Engine::SQLite);
    addCustomers(1, 3);
    TestList w;
    // "absent" is a marker, not a stored value: on that pass the setting's row is deleted instead
    // of written.
    for (const char* setting : {"0", "", "absent"}) {
        if (QByteArray(setting) == "absent") QVERIFY(ExecuteSQL(Sql("delete from SysValue where Name='AutoDataRefresh'")));
        else SetSysValue(QStringLiteral("AutoDataRefresh"), QString::fromLatin1(setting));
        w.Form_Load();
        // None of these settings loads at opening: no rows, no footer text, no query text and no
        // record set.
        QCOMPARE(w.dbgMain->rowCount(), 0);
        QCOMPARE(w.dbgMain->footerText(3), QString());
        QVERIFY(w.curFullSQL.isEmpty());
        QVERIFY(!w.curRecordSet);
        w.DataRefresh();
        QCOMPARE(w.dbgMain->rowCount(), 3);
        // An explicit DataRefresh still works. The total is 1+2+3 = 6.
        QCOMPARE(w.dbgMain->footerText(3), QStringLiteral("6"));
        // Cleared so that the emptiness check on the next pass is not met or failed by the query
        // this pass's DataRefresh left behind.
        w.curFullSQL.clear();
    }
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    // The same object now loads at opening, and the footer's count column shows all three
    // customers.
    w.Form_Load();
    QCOMPARE(w.dbgMain->rowCount(), 3);
    QCOMPARE(w.dbgMain->footerText(1), QStringLiteral("共3人"));
}

void tst_ListWindow::failingFilter()
{
    DORVEX_USE_DB(Engine::SQLite);
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    addCustomers(1, 3);
    TestList w;
    w.Form_Load();
    MsgBox::startRecording();
    // A filter naming an unknown column makes the query fail. The parameter is bound through the ?
    // placeholder.
    w.curFilterSQL = Sql(" WHERE NoSuchColumn=?", {1});
    w.DataRefresh();
    // The failure yields exactly one system-error box. The grid is left empty, and currentID is
    // empty too.
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    QVERIFY(MsgBox::recorded()[0].text.startsWith(QStringLiteral("读取数据库时出现系统错误，错误信息：")));
    QCOMPARE(MsgBox::recorded()[0].title, QStringLiteral("系统错误"));
    QCOMPARE(w.dbgMain->rowCount(), 0);
    QVERIFY(w.currentID().isEmpty());
    // The next valid filter loads normally, so a failed query leaves the window usable. Accounts
    // >= 2 give IDs 2 and 3.
    w.curFilterSQL = Sql(" WHERE Account>=?", {2});
    w.DataRefresh();
    QCOMPARE(column(&w, 0), QStringList({"2", "3"}));
}

void tst_ListWindow::footerTotals()
{
    DORVEX_USE_DB(Engine::SQLite);
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    addCustomers(1, 4);
    TestList w;
    w.Form_Load();
    QCOMPARE(w.dbgMain->footerText(3), QStringLiteral("10"));   // no filter: the whole list
    w.curFilterSQL = Sql(" WHERE Account>?", {2});
    w.DataRefresh();
    QCOMPARE(w.dbgMain->footerText(3), QStringLiteral("7"));
    w.curFilterSQL = Sql(" WHERE Account>?", {99});
    w.DataRefresh();
    // A filter that matches nothing still writes a total of "0" and a count of 0 rather than
    // leaving the footer blank.
    QCOMPARE(w.dbgMain->footerText(3), QStringLiteral("0"));
    QCOMPARE(w.dbgMain->footerText(1), QStringLiteral("共0人"));
}

void tst_ListWindow::operationsNotOfferedDoNothing()
{
    DORVEX_USE_DB(Engine::SQLite);
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    addCustomers(1, 2);
    TestList w;
    w.Form_Load();
    bool modal = false;
    // Any modal dialog opened by an operation would run this handler, which records the fact and
    // returns 0 without blocking.
    Modal::setHandler([&](QWidget*) { modal = true; return 0; });
    MsgBox::startRecording();
    // Each name must be invokable through the meta-object system on the list window. QVERIFY2
    // names the operation that could not be invoked.
    for (const char* op : {"AddNew", "EditData", "DeleteData", "DeleteAll", "ShowFilter", "PrintSale", "InMoney",
                           "InAllMoney", "OutMoney", "OutAllMoney", "OutAmount", "OutAllAmount", "InAmount",
                           "InAllAmount", "InContainer", "InAllContainer", "OutContainer", "OutAllContainer",
                           "FinishToday", "dbgMain_DblClick"})
        QVERIFY2(QMetaObject::invokeMethod(&w, op), op);
    // The base versions do nothing: no box, no dialog, and the rows stay as they were.
    QVERIFY(MsgBox::recorded().empty());
    QVERIFY(!modal);
    QCOMPARE(w.dbgMain->rowCount(), 2);
}

void tst_ListWindow::closesWhenAnotherChildBecomesActive()
{
    DORVEX_USE_DB(Engine::SQLite);
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    addCustomers(1, 2);
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    // keep is marked to stay open, while a and b close when another child window becomes active.
    TestList a(QStringLiteral("frmA")), b(QStringLiteral("frmB")), keep(QStringLiteral("frmKeep"));
    keep.setStaysOpen(true);
    auto addSub = [&area](QWidget* w) {
        QMdiSubWindow* s = area.addSubWindow(w);
        // The list windows live on the stack, so closing a sub-window must not delete them.
        s->setAttribute(Qt::WA_DeleteOnClose, false);
        return s;
    };
    QMdiSubWindow* sk = addSub(&keep);
    QMdiSubWindow* sa = addSub(&a);
    QMdiSubWindow* sb = addSub(&b);
    sk->show();
    // keep is activated before a, so a's activation comes after another child already had focus.
    area.setActiveSubWindow(sk);
    sa->show();
    area.setActiveSubWindow(sa);
    QCOMPARE(a.loads, 1);   // opening runs the load
    QVERIFY(a.activations >= 1);
    QCOMPARE(a.dbgMain->rowCount(), 2);

    sb->show();
    area.setActiveSubWindow(sb);
    // The close may only take effect after events are processed, hence the waiting check.
    QTRY_VERIFY(!a.isVisible());
    // Closing unloads the window. It drops both record sets and empties the grid.
    QVERIFY(!a.isLoaded());
    QVERIFY(!a.curRecordSet);   // a closed list gives its rows back
    QVERIFY(!a.rsClone);
    QCOMPARE(a.dbgMain->rowCount(), 0);
    QVERIFY(keep.isVisible());   // stays open
    QVERIFY(b.isVisible());

    // A window that stays open still closes others when it becomes active.
    area.setActiveSubWindow(sk);   // back to the window that stays: b closes
    QTRY_VERIFY(!b.isVisible());
    QVERIFY(keep.isVisible());

    // A second opening loads again on the same object.
    a.show();
    sa->show();
    area.setActiveSubWindow(sa);
    QCOMPARE(a.loads, 2);
    QVERIFY(a.isLoaded());
    QCOMPARE(a.dbgMain->rowCount(), 2);
    // Detaches each list window from its sub-window before the locals are destroyed.
    for (QMdiSubWindow* s : {sk, sa, sb}) s->setWidget(nullptr);
}

void tst_ListWindow::printsTwoPagesToPdf()
{
    DORVEX_USE_DB(Engine::SQLite);
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The probe claims no printer is installed. Printing still has to succeed because an output
    // file is set, unlike printFailureBoxes.
    GridPrinter::setPrinterProbe([] { return false; });   // a PDF file needs no printer
    TestList w;
    w.Form_Load();
    w.dbgMain->PrintInfo.OutputFileName = dir.filePath(QStringLiteral("list.pdf"));

    // As many customers as make two pages.
    SetPrintInfo(w.dbgMain);
    w.dbgMain->PrintInfo.PageHeader = QStringLiteral("\\t客户一览表");
    QPrinter probe(QPrinter::HighResolution);
    probe.setOutputFormat(QPrinter::PdfFormat);
    probe.setOutputFileName(dir.filePath(QStringLiteral("probe.pdf")));
    probe.setPageLayout(w.dbgMain->PrintInfo.PageLayout);
    int n = 0;
    // Adds customers ten at a time until the grid needs a second page. n is the number of
    // customers added so far.
    while (GridPrinter(*w.dbgMain).pageCount(&probe) < 2) {
        addCustomers(n + 1, n + 10);
        n += 10;
        w.DataRefresh();
    }
    // Three more rows must still fit on page 2, so the last row and the footer row can be checked
    // on the same page.
    addCustomers(n + 1, n + 3);
    w.DataRefresh();
    QCOMPARE(GridPrinter(*w.dbgMain).pageCount(&probe), 2);

    MsgBox::startRecording();
    w.PrintReport();
    QVERIFY(MsgBox::recorded().empty());
    const QStringList pages = PdfPages(w.dbgMain->PrintInfo.OutputFileName);
    QCOMPARE(pages.size(), 2);
    // On failure, the last 200 characters of the page text are shown.
    QVERIFY2(pages[0].contains(QStringLiteral("第1页 共2页(")), qPrintable(pages[0].right(200)));
    QVERIFY(pages[0].contains(QStringLiteral("打印)")));
    QVERIFY(pages[1].contains(QStringLiteral("第2页 共2页(")));
    for (const QString& p : pages) {
        QVERIFY(p.contains(QStringLiteral("客户一览表")));   // the page header
        QVERIFY(p.contains(QStringLiteral("地址")));          // the headings, repeated
    }
    QVERIFY(pages[1].contains(QStringLiteral("客户%1").arg(n + 3)));
    // The footer row is printed after the last data row, with the count of all n+3 customers.
    QVERIFY(pages[1].contains(QStringLiteral("共%1人").arg(n + 3)));   // the footer row after the last row
}

void tst_ListWindow::printFailureBoxes()
{
    DORVEX_USE_DB(Engine::SQLite);
    // Without an output file, this probe makes preview and print each fail with their own box.
    GridPrinter::setPrinterProbe([] { return false; });
    TestList w;
    w.Form_Load();
    MsgBox::startRecording();
    w.PrintPreview();
    w.PrintReport();
    QCOMPARE(MsgBox::recorded().size(), size_t(2));
    QCOMPARE(MsgBox::recorded()[0].text, QStringLiteral("打印预览失败，请检查您的系统中是否正确安装了打印机！"));
    QCOMPARE(MsgBox::recorded()[0].title, QStringLiteral("预览"));
    QCOMPARE(MsgBox::recorded()[0].icon, MsgBox::Critical);
    QCOMPARE(MsgBox::recorded()[1].text, QStringLiteral("打印失败，请检查您的系统中是否正确安装了打印机！"));
    QCOMPARE(MsgBox::recorded()[1].title, QStringLiteral("打印"));
}

QTEST_MAIN(tst_ListWindow)
#include "tst_listwindow.moc"
