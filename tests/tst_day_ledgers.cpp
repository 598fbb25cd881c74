// The payment, delivery and bottle-return ledgers: their captions, columns and footers, the row colours of
// an order that owes only bottles, the operations each offers and the ones it does not, view-only orders
// and the refresh after the sale form, closing when another child window becomes active, and reopening on
// the default filter.
#include "core/CommandState.h"
#include "core/Globals.h"
#include "ledger_fixture.h"
#include "sales/DailyLedgers.h"
#include "sales/frmSale.h"
#include "sales/frmSaleAdmin.h"
#include "sales/frmSaleFilter.h"
#include "shell/frmMain.h"
#include "PdfText.h"
#include "platform/GridPrinter.h"
#include <QMdiArea>
#include <QTemporaryDir>
#include <QMdiSubWindow>

using Engine = TestDb::Engine;
using namespace ledger;

namespace {

struct LedgerCase {
    const char* name;
    LedgerWindow* (*window)();
    const char* title;
    const char* caption;
    QStringList headings;
    QStringList fields;
    QList<int> widths;
    QList<int> alignments;      // Qt::Alignment of each column
    QStringList footers;        // every column's footer on the fixture
    bool bottlesOnlyIsBlue;     // the order that owes only bottles
    const char* offeredOp;      // one operation it offers: settles order A
    const char* doneColumn;     // what it sets
    const char* notOffered;     // an operation it does not offer
};

const int L = Qt::AlignLeft, C = Qt::AlignHCenter, R = Qt::AlignRight;

const QStringList kDeliveryHeadings{"编号", "开票时间", "送水工编号", "应发货数量", "实际发货数量", "应回收空瓶数",
                                    "实回收空瓶数", "客户地址"};
const QStringList kDeliveryFields{"ID", "CreateDate", "SenderID", "TotalAmount", "OutAmount", "TotalContainer",
                                  "InContainer", "Address"};
const QList<int> kDeliveryWidths{500, 1200, 1000, 1000, 1000, 1000, 1000, 3000};
const QList<int> kDeliveryAlign{L, C, L, C, C, C, C, L};
// Orders A (owes everything), B (owes only bottles) and D (booked today, settled): 9 due, 6 delivered,
// 6 bottles due, 2 back.
const QStringList kDeliveryFooters{"", "合      计", "", "9", "6", "6", "2", "共欠瓶：4个"};

const std::vector<LedgerCase>& cases()
{
    static const std::vector<LedgerCase> c = {
        {"payments", [] { return static_cast<LedgerWindow*>(frmMoneyAdmin::instance()); }, "销售收款",
         ":::今日收款单据列表:::", {"编号", "开票时间", "送水工编号", "应收现金", "实收现金", "客户地址"},
         {"ID", "CreateDate", "SenderID", "TotalMoney", "InMoney", "Address"}, {500, 1200, 1000, 1000, 1000, 3000},
         {L, C, L, R, R, L}, {"", "合      计", "", "112.5", "75", "共欠钱：37.5元"}, false, "InMoney", "InMoney",
         "InContainer"},
        {"deliveries", [] { return static_cast<LedgerWindow*>(frmAmountAdmin::instance()); }, "销售发货",
         ":::今日出货单据列表:::", kDeliveryHeadings, kDeliveryFields, kDeliveryWidths, kDeliveryAlign, kDeliveryFooters,
         true, "OutAmount", "OutAmount", "InMoney"},
        {"bottles", [] { return static_cast<LedgerWindow*>(frmContainerAdmin::instance()); }, "空瓶回收",
         ":::今日出货单据列表:::", kDeliveryHeadings, kDeliveryFields, kDeliveryWidths, kDeliveryAlign, kDeliveryFooters,
         true, "InContainer", "InContainer", "OutAmount"},
    };
    return c;
}

struct Orders {
    qint64 a = 0, b = 0, c = 0, d = 0;
};

Orders seed()
{
    addProduct();
    const qint64 cust = addCustomer(QStringLiteral("幸福路1号"), 101);
    Orders o;
    o.a = addOrder(cust);
    Order bottlesOnly;
    bottlesOnly.inMoney = "37.5";
    bottlesOnly.outAmount = "3";
    o.b = addOrder(cust, bottlesOnly);
    Order old;
    old.finish = "1";
    old.date = QDate(2024, 1, 1);
    o.c = addOrder(cust, old);
    Order settled = bottlesOnly;
    settled.inContainer = "2";
    settled.finish = "1";
    o.d = addOrder(cust, settled);
    return o;
}

// Opens the ledger with AutoDataRefresh "1".
LedgerWindow* load(const LedgerCase& c)
{
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    LedgerWindow* w = c.window();
    w->Form_Load();
    return w;
}

std::set<qint64> listed(ListWindow* w)
{
    std::set<qint64> ids;
    for (int r = 0; r < w->dbgMain->rowCount(); ++r) ids.insert(w->dbgMain->text(r, 0).toLongLong());
    return ids;
}

DataGrid::RowStyle styleOf(ListWindow* w, qint64 id)
{
    for (int r = 0; r < w->dbgMain->rowCount(); ++r)
        if (w->dbgMain->text(r, 0) == QString::number(id)) return w->dbgMain->rowStyle(r);
    return {};
}

}  // namespace

class tst_DayLedgers : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void layoutAndFooters_data();
    void layoutAndFooters();
    void operations_data();
    void operations();
    void saleFormViewOnlyAndRefresh_data();
    void saleFormViewOnlyAndRefresh();
    void closesAndReopensOnDefaults_data();
    void closesAndReopensOnDefaults();
    void commandsOpenThem();
    void printsToPdf_data();
    void printsToPdf();

private:
    static void addRows();
};

void tst_DayLedgers::init()
{
    ResetCommandState();
    Modal::setHandler(nullptr);
    MsgBox::startRecording();
    MsgBox::clearRecorded();
}

void tst_DayLedgers::cleanup()
{
    Modal::setHandler(nullptr);
    MsgBox::stopRecording();
    ResetCommandState();
}

void tst_DayLedgers::addRows()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<int>("which");
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL})
        for (int i = 0; i < int(cases().size()); ++i)
            QTest::addRow("%s %s", e == Engine::SQLite ? "sqlite" : "pg", cases()[size_t(i)].name) << e << i;
}

void tst_DayLedgers::layoutAndFooters_data() { addRows(); }

void tst_DayLedgers::layoutAndFooters()
{
    QFETCH(Engine, engine);
    QFETCH(int, which);
    DORVEX_USE_DB(engine);
    const LedgerCase& c = cases()[size_t(which)];
    const Orders o = seed();
    LedgerWindow* w = load(c);

    QCOMPARE(w->windowTitle(), QString::fromUtf8(c.title));
    QCOMPARE(w->dbgMain->caption(), QString::fromUtf8(c.caption));
    QCOMPARE(w->dbgMain->columnCount(), int(c.headings.size()));
    for (int i = 0; i < w->dbgMain->columnCount(); ++i) {
        const DataGrid::Column& col = w->dbgMain->column(i);
        QCOMPARE(col.caption, c.headings[i]);
        QCOMPARE(col.field, c.fields[i]);
        QCOMPARE(col.width, c.widths[i]);
        QCOMPARE(int(col.alignment & Qt::AlignHorizontal_Mask), c.alignments[i]);
    }
    QCOMPARE(listed(w), (std::set<qint64>{o.a, o.b, o.d}));   // open and today's orders
    QCOMPARE(w->dbgMain->text(0, 0), QString::number(o.d));     // newest first
    QStringList footers;
    for (int i = 0; i < w->dbgMain->columnCount(); ++i) footers << w->dbgMain->footerText(i);
    QCOMPARE(footers, c.footers);

    const QColor blue(0, 0, 255), grey(224, 224, 224);
    QCOMPARE(styleOf(w, o.a).foreground, blue);
    QCOMPARE(styleOf(w, o.b).foreground.isValid(), c.bottlesOnlyIsBlue);
    if (c.bottlesOnlyIsBlue) QCOMPARE(styleOf(w, o.b).foreground, blue);
    QVERIFY(!styleOf(w, o.b).background.isValid());
    QCOMPARE(styleOf(w, o.d).background, grey);

    // An empty filter (a new search without criteria) lists every order and still totals them.
    w->curFilterSQL = Sql();
    w->DataRefresh();
    QCOMPARE(listed(w), (std::set<qint64>{o.a, o.b, o.c, o.d}));
    for (int col : {3, 4}) QVERIFY(!w->dbgMain->footerText(col).isEmpty());
    QVERIFY(MsgBox::recorded().empty());
}

void tst_DayLedgers::operations_data() { addRows(); }

// The window's own operations act; another ledger's does nothing, not even a box.
void tst_DayLedgers::operations()
{
    QFETCH(Engine, engine);
    QFETCH(int, which);
    DORVEX_USE_DB(engine);
    const LedgerCase& c = cases()[size_t(which)];
    const Orders o = seed();
    LedgerWindow* w = load(c);
    QVERIFY(selectRow(w, o.a));
    const QString done = QString::fromLatin1(c.doneColumn);
    QCOMPARE(stored(o.a, done), QStringLiteral("0"));

    QVERIFY(QMetaObject::invokeMethod(w, c.notOffered));
    QVERIFY(MsgBox::recorded().empty());
    for (const char* col : {"InMoney", "OutAmount", "InContainer"}) QCOMPARE(stored(o.a, col), QStringLiteral("0"));

    QVERIFY(QMetaObject::invokeMethod(w, c.offeredOp));
    QVERIFY(stored(o.a, done) != QStringLiteral("0"));
    for (const char* col : {"InMoney", "OutAmount", "InContainer"})
        if (done != QLatin1String(col)) QCOMPARE(stored(o.a, col), QStringLiteral("0"));
}

void tst_DayLedgers::saleFormViewOnlyAndRefresh_data() { addRows(); }

void tst_DayLedgers::saleFormViewOnlyAndRefresh()
{
    QFETCH(Engine, engine);
    QFETCH(int, which);
    DORVEX_USE_DB(engine);
    const LedgerCase& c = cases()[size_t(which)];
    const Orders o = seed();
    const qint64 cust = addCustomer(QStringLiteral("和平路2号"), 102);
    LedgerWindow* w = load(c);
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("0"));   // refreshed all the same

    QList<int> modes;
    QList<long> ids;
    Modal::setHandler([&](QWidget* win) {
        if (auto* f = qobject_cast<frmSale*>(win)) {
            modes << f->mActionType;
            ids << f->mCurID;
            addOrder(cust);   // as if an order had been saved meanwhile
        }
        return 0;
    });
    QVERIFY(selectRow(w, o.a));   // open
    w->EditData();
    QVERIFY(selectRow(w, o.d));   // booked
    w->dbgMain_DblClick();
    QCOMPARE(modes, (QList<int>{0, 0}));
    QCOMPARE(ids, (QList<long>{long(o.a), long(o.d)}));
    QCOMPARE(w->dbgMain->rowCount(), 5);   // refreshed after each form
    w->AddNew();   // the operate menu's new order still reaches it
    QCOMPARE(modes.last(), 1);
    QCOMPARE(w->dbgMain->rowCount(), 6);

    // No current row: the hint, no form, no refresh.
    addOrder(cust);
    w->dbgMain->MoveLast();
    w->dbgMain->MoveNext();
    w->EditData();
    QCOMPARE(modes.size(), 3);
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    QCOMPARE(MsgBox::recorded()[0].text, QStringLiteral("请先选定您要编辑的记录！"));
    QCOMPARE(MsgBox::recorded()[0].title, QStringLiteral("提示"));
    QCOMPARE(w->dbgMain->rowCount(), 6);
}

void tst_DayLedgers::closesAndReopensOnDefaults_data()
{
    QTest::addColumn<int>("which");
    for (int i = 0; i < int(cases().size()); ++i) QTest::addRow("%s", cases()[size_t(i)].name) << i;
}

void tst_DayLedgers::closesAndReopensOnDefaults()
{
    QFETCH(int, which);
    DORVEX_USE_DB(Engine::SQLite);
    const Orders o = seed();
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    LedgerWindow* w = cases()[size_t(which)].window();
    QMdiArea area;
    QMdiSubWindow* sub = area.addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    QWidget other;
    QMdiSubWindow* otherSub = area.addSubWindow(&other);
    area.show();
    sub->show();
    area.setActiveSubWindow(sub);
    QVERIFY(w->isLoaded());

    // Filtered and sorted by hand, then another child window comes to the front: the ledger closes.
    w->curFilterSQL = Sql();
    w->dbgMain_HeadClick(7 < w->dbgMain->columnCount() ? 7 : 5);
    const int direction = w->curSortDirection;
    QCOMPARE(listed(w).size(), size_t(4));
    otherSub->show();
    area.setActiveSubWindow(otherSub);
    QTRY_VERIFY(!w->isLoaded());
    QVERIFY(!sub->isVisible());

    // Reopened: the default filter and sort again; the sort toggle continues.
    w->show();
    sub->show();
    area.setActiveSubWindow(sub);
    QVERIFY(w->isLoaded());
    QCOMPARE(w->curSortSQL.text(), QStringLiteral(" ORDER BY Sale.ID Desc"));
    QCOMPARE(w->curFilterSQL.text(), LedgerWindow::defaultFilter().text());
    QCOMPARE(listed(w), (std::set<qint64>{o.a, o.b, o.d}));
    QCOMPARE(w->curSortDirection, direction);
    area.removeSubWindow(sub);
    w->setParent(nullptr);
}

// The daily commands open each ledger maximised in front of the sales ledger; opening the next closes the one
// before, and "查询" reaches the filter dialog from all four ledgers.
void tst_DayLedgers::commandsOpenThem()
{
    DORVEX_USE_DB(Engine::SQLite);
    const Orders o = seed();
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    gCurrentUserID = 1;
    frmMain* main = frmMain::instance();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    ResetCommandState();
    QCOMPARE(main->activeChild(), static_cast<QWidget*>(frmSaleAdmin::instance()));

    QStringList filtered;
    Modal::setHandler([&](QWidget* w) {
        if (auto* d = qobject_cast<frmSaleFilter*>(w)) {
            filtered << main->activeChild()->objectName();
            d->btnCancel_Click();
        }
        return 0;
    });
    main->acbMain_ToolClick(QStringLiteral("tlFilter"));
    QWidget* previous = nullptr;
    for (const char* command : {"tlMoneyAdmin", "tlAmountAdmin", "tlContainerAdmin", "tlMoneyAdmin"}) {
        main->acbMain_ToolClick(QString::fromLatin1(command));
        QWidget* child = main->activeChild();
        QVERIFY(child);
        auto* ledger = qobject_cast<LedgerWindow*>(child);
        QVERIFY(ledger);
        QVERIFY(ledger->isVisible());
        QVERIFY(ledger->subWindow()->isMaximized());
        QCOMPARE(listed(ledger), (std::set<qint64>{o.a, o.b, o.d}));
        if (previous && previous != child) QTRY_VERIFY(!previous->isVisible());   // closed when this one came
        QVERIFY(frmSaleAdmin::instance()->isVisible());                           // the sales ledger stays
        main->acbMain_ToolClick(QStringLiteral("tlFilter"));
        previous = child;
    }
    QCOMPARE(filtered, (QStringList{"frmSaleAdmin", "frmMoneyAdmin", "frmAmountAdmin", "frmContainerAdmin", "frmMoneyAdmin"}));
    // The command for a ledger already in front brings it forward, it does not open a second one.
    main->acbMain_ToolClick(QStringLiteral("tlMoneyAdmin"));
    QCOMPARE(main->activeChild(), previous);
    main->acbMain_ToolClick(QStringLiteral("tlSaleAdmin"));
    QTRY_VERIFY(!previous->isVisible());
    QCOMPARE(main->activeChild(), static_cast<QWidget*>(frmSaleAdmin::instance()));
    QVERIFY(MsgBox::recorded().empty());
    gSaleAdminClosable = true;
    main->hide();
}

void tst_DayLedgers::printsToPdf_data()
{
    QTest::addColumn<int>("which");
    for (int i = 0; i < int(cases().size()); ++i) QTest::addRow("%s", cases()[size_t(i)].name) << i;
}

// The list printed through the grid printer: the page header, the headings, the rows and the owed text.
void tst_DayLedgers::printsToPdf()
{
    QFETCH(int, which);
    DORVEX_USE_DB(Engine::SQLite);
    const LedgerCase& c = cases()[size_t(which)];
    seed();
    QTemporaryDir dir;
    GridPrinter::setPrinterProbe([] { return false; });   // a PDF file needs no printer
    LedgerWindow* w = load(c);
    w->dbgMain->PrintInfo.OutputFileName = dir.filePath(QStringLiteral("ledger.pdf"));
    w->PrintReport();
    w->dbgMain->PrintInfo.OutputFileName.clear();
    QVERIFY(MsgBox::recorded().empty());
    const QStringList pages = PdfPages(dir.filePath(QStringLiteral("ledger.pdf")));
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages[0].contains(QStringLiteral("销售单据一览表")));
    QVERIFY(pages[0].contains(c.headings[1]));
    QVERIFY(pages[0].contains(QStringLiteral("幸福路1号")));
    QVERIFY2(pages[0].contains(c.footers.last()), qPrintable(pages[0]));
}

QTEST_MAIN(tst_DayLedgers)
#include "tst_day_ledgers.moc"
