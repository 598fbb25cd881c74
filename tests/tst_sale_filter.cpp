// The sale-ledger filter: the condition each criterion builds (text and bound values), OK and Cancel against
// the target's filter, the controls' first-tick defaults and leave checks under the keyboard, and the sales
// ledger filtered by every criterion on both engines.
#include "core/Globals.h"
#include "core/InputCheck.h"
#include "core/frmPickDate.h"
#include "ledger_fixture.h"
#include "sales/LedgerWindow.h"
#include "sales/frmSaleAdmin.h"
#include "sales/frmSaleFilter.h"
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <functional>
#include <set>

using Engine = TestDb::Engine;
using namespace ledger;

namespace {

// A ledger that counts its refreshes.
class CountingLedger : public LedgerWindow {
public:
    // The settings come from frmSaleAdmin::SaleAdminSettings(), the same ones
    // ledgerFilteredOnEngine passes to a plain LedgerWindow, so this counting ledger builds the
    // same sales ledger.
    CountingLedger() : LedgerWindow(frmSaleAdmin::SaleAdminSettings()) {}
    // Counts DataRefresh calls. okAndCancel expects exactly 1 after ShowFilter, whichever way the
    // dialog was closed.
    int refreshes = 0;
    void DataRefresh() override
    {
        ++refreshes;
        // The count goes up first, then the real refresh runs, so the ledger still reloads its
        // rows.
        LedgerWindow::DataRefresh();
    }
};

// A click on a check box's indicator.
void clickBox(QCheckBox* chk) { QTest::mouseClick(chk, Qt::LeftButton, {}, QPoint(8, chk->height() / 2)); }

// Gives the position of a comparison text in frmSaleFilter::Comparisons(), or -1 if it is not
// there. The position is then used as a combo index, so Comparisons() has to follow the order of
// each operator combo's items (loadState checks those as ">", "=", "<", "<=", ">=").
int opIndex(const char* op) { return frmSaleFilter::Comparisons().indexOf(QLatin1String(op)); }

// Ticks a criterion with a comparison list and sets its comparison and text.
void tick(QCheckBox* chk, QComboBox* op, QLineEdit* box, const char* comparison, const QString& text)
{
    // The box is ticked first, and the comparison and text are set afterwards. Any default the
    // tick fills in (buildFilterSQL's "money owed" row shows a bare tick yields "=" and 0) is then
    // overwritten rather than winning.
    chk->setChecked(true);
    op->setCurrentIndex(opIndex(comparison));
    box->setText(text);
}

void choose(QCheckBox* chk, QComboBox* list, qint64 id)
{
    chk->setChecked(true);
    // A negative id selects index -1, which means nothing is chosen. findData also gives -1 for an
    // id the list lacks. With no choice, BuildFilterSQL binds 0 (see "operator none chosen").
    list->setCurrentIndex(id < 0 ? -1 : list->findData(id));
}

QVariant cur(const char* s) { return num(QString::fromLatin1(s)).toVariant(); }

// Bound values as comparable texts (type name and value), so that a decimal bound as text or a date bound
// as text does not pass for the right thing.
QStringList describe(const QVariantList& values)
{
    QStringList out;
    for (const QVariant& v : values) {
        // Uses the meta type's registered name, so a qint64 shows as "qlonglong" and a date as
        // "QDate". A value of the wrong type therefore fails the comparison even when its text
        // matches.
        const QString type = QString::fromLatin1(v.metaType().name());
        // Currency is turned into text with its own toString(). Every other type uses
        // QVariant::toString(), so a QDate of 5 March 2024 describes as "QDate:2024-03-05".
        const QString value = v.metaType() == QMetaType::fromType<Currency>() ? v.value<Currency>().toString() : v.toString();
        out << type + QLatin1Char(':') + value;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Orders for the engine tests.
struct Fix {
    // Database ids that seed() writes. They stay 0 until seed runs, and each engine keeps its own
    // copy because the ids can differ between engines.
    qint64 sender1 = 0, sender2 = 0, user2 = 0;
    qint64 o1 = 0, o2 = 0, o3 = 0, o4 = 0;
};

// Seeds, on the current connection, the data every engine case reads. The cases' expected sets are
// worked out from the order values below.
Fix seed()
{
    Fix f;
    addProduct();
    f.sender1 = ExecuteInsert(Sql("insert into Sender(Name,Phone,Price,Status) values (?,'1',0,'1')", {QStringLiteral("老王")}));
    f.sender2 = ExecuteInsert(Sql("insert into Sender(Name,Phone,Price,Status) values (?,'2',0,'1')", {QStringLiteral("小李")}));
    // An inactive delivery man (Status '0'). loadState shows the sender list leaves such rows out.
    ExecuteInsert(Sql("insert into Sender(Name,Phone,Price,Status) values (?,'3',0,'0')", {QStringLiteral("停用")}));
    // A second operator, so the operator case can tell orders of user 1 from orders of user2.
    f.user2 = ExecuteInsert(Sql("insert into SysUser(name,pwd,rolestring,detail,status,StationID) "
                                "values (?,'','11111111','','1',1)", {QStringLiteral("小张")}));
    // The accounts 101, 202 and 303 drive the account cases. For example, "> 101" keeps the orders
    // of c2 and c3, which are o3 and o4.
    const qint64 c1 = addCustomer(QStringLiteral("幸福路1号"), 101);
    // The quote in this address checks that a quote in the search text reaches the query as a
    // bound value.
    const qint64 c2 = addCustomer(QStringLiteral("O'Brien 街 5号"), 202);
    // Blanks inside this address are kept by the search: " 和平路 8 " is trimmed only at its ends and
    // still matches.
    const qint64 c3 = addCustomer(QStringLiteral("和平路 8 号"), 303);
    // Builds one order from decimal texts. Sender and operator are set afterwards with a separate
    // update because addOrder takes only the customer and the Order.
    const auto order = [](qint64 cust, QDate date, const char* money, const char* in, const char* amount,
                          const char* container, const char* inContainer, const char* finish, qint64 sender, qint64 user) {
        Order o;
        o.date = date;
        o.totalMoney = QString::fromLatin1(money);
        o.inMoney = QString::fromLatin1(in);
        o.totalAmount = QString::fromLatin1(amount);
        o.totalContainer = QString::fromLatin1(container);
        o.inContainer = QString::fromLatin1(inContainer);
        o.finish = QString::fromLatin1(finish);
        const qint64 id = addOrder(cust, o);
        // Sender 0 stands for an order without a delivery man. o2 is the only such order, which is
        // what "delivery man none chosen" expects.
        ExecuteSQL(Sql("update Sale set SenderID=?, UserID=? where ID=?", {sender, user, id}));
        return id;
    };
    // o1 owes 10.25 in money and 1 bottle (1-0), and it is booked (finish "1").
    f.o1 = order(c1, QDate(2024, 3, 1), "10.25", "0", "1", "1", "0", "1", f.sender1, 1);
    // o2 is fully paid and owes no bottles (2-2), is booked, has no delivery man and was entered
    // by user2.
    f.o2 = order(c1, QDate(2024, 3, 5), "20.5", "20.5", "2", "2", "2", "1", 0, f.user2);
    // o3 owes 20 (30-10) and no bottles, and it is open.
    f.o3 = order(c2, QDate(2024, 3, 5), "30", "10", "3", "0", "0", "0", f.sender2, 1);
    // o4 is paid (10.5-10.5), owes 2 bottles (3-1) and is open. So "bottles owed > 0" gives o1 and
    // o4, and "money owed > 0" gives o1 and o3.
    f.o4 = order(c3, QDate(2024, 3, 9), "10.5", "10.5", "1", "3", "1", "0", f.sender1, f.user2);
    return f;
}

// One ledger criterion. setup ticks it on a dialog, and expected returns the order ids it should
// list, worked out from the ids seed() returned on that engine.
struct EngineCase {
    const char* name;
    std::function<void(frmSaleFilter&, const Fix&)> setup;
    std::function<std::set<qint64>(const Fix&)> expected;
};

// Built once into a static vector. No case captures per-engine data, so one list serves both
// engines; the seeded ids are passed in at each call.
const std::vector<EngineCase>& engineCases()
{
    using F = frmSaleFilter;
    // The date criterion uses operator combo 1. The combos go 0 account, 1 date, 2 order number, 3
    // total money, 4 quantity, 5 money owed, 6 bottles owed.
    const auto date = [](F& d, const char* op, const QString& text) {
        tick(d.chkCreateDate, d.cmbOperator[1], d.txtCreateDate, op, text);
    };
    const auto money = [](F& d, const char* op, const char* text) {
        tick(d.chkTotalMoney, d.cmbOperator[3], d.txtTotalMoney, op, QString::fromLatin1(text));
    };
    static const std::vector<EngineCase> cases = {
        {"address with a quote, blanks around", [](F& d, const Fix&) { d.chkAddress->setChecked(true); d.txtAddress->setText(QStringLiteral("  O'Brien ")); },
         [](const Fix& f) { return std::set<qint64>{f.o3}; }},
        {"address with a blank inside", [](F& d, const Fix&) { d.chkAddress->setChecked(true); d.txtAddress->setText(QStringLiteral(" 和平路 8 ")); },
         [](const Fix& f) { return std::set<qint64>{f.o4}; }},
        {"address substring", [](F& d, const Fix&) { d.chkAddress->setChecked(true); d.txtAddress->setText(QStringLiteral("路")); },
         [](const Fix& f) { return std::set<qint64>{f.o1, f.o2, f.o4}; }},
        {"account =", [](F& d, const Fix&) { tick(d.chkAccount, d.cmbOperator[0], d.txtAccount, "=", QStringLiteral(" 101 ")); },
         [](const Fix& f) { return std::set<qint64>{f.o1, f.o2}; }},
        {"account >", [](F& d, const Fix&) { tick(d.chkAccount, d.cmbOperator[0], d.txtAccount, ">", QStringLiteral("101")); },
         [](const Fix& f) { return std::set<qint64>{f.o3, f.o4}; }},
        {"account <=", [](F& d, const Fix&) { tick(d.chkAccount, d.cmbOperator[0], d.txtAccount, "<=", QStringLiteral("202")); },
         [](const Fix& f) { return std::set<qint64>{f.o1, f.o2, f.o3}; }},
        {"operator", [](F& d, const Fix& f) { choose(d.chkUserID, d.cmbUserID, f.user2); },
         [](const Fix& f) { return std::set<qint64>{f.o2, f.o4}; }},
        {"operator none chosen", [](F& d, const Fix&) { choose(d.chkUserID, d.cmbUserID, -1); },
         [](const Fix&) { return std::set<qint64>{}; }},
        {"date =", [date](F& d, const Fix&) { date(d, "=", DateToText(QDate(2024, 3, 5))); },
         [](const Fix& f) { return std::set<qint64>{f.o2, f.o3}; }},
        {"date >", [date](F& d, const Fix&) { date(d, ">", QStringLiteral("2024-03-05")); },
         [](const Fix& f) { return std::set<qint64>{f.o4}; }},
        {"date <", [date](F& d, const Fix&) { date(d, "<", QStringLiteral("2024-03-05")); },
         [](const Fix& f) { return std::set<qint64>{f.o1}; }},
        {"date <=", [date](F& d, const Fix&) { date(d, "<=", QStringLiteral("2024-03-05")); },
         [](const Fix& f) { return std::set<qint64>{f.o1, f.o2, f.o3}; }},
        {"date >=", [date](F& d, const Fix&) { date(d, ">=", QStringLiteral("2024-03-05")); },
         [](const Fix& f) { return std::set<qint64>{f.o2, f.o3, f.o4}; }},
        {"order number >=", [](F& d, const Fix& f) { tick(d.chkID, d.cmbOperator[2], d.txtID, ">=", QString::number(f.o3)); },
         [](const Fix& f) { return std::set<qint64>{f.o3, f.o4}; }},
        {"money = with decimals", [money](F& d, const Fix&) { money(d, "=", "10.50"); },
         [](const Fix& f) { return std::set<qint64>{f.o4}; }},
        {"money >", [money](F& d, const Fix&) { money(d, ">", "10.25"); },
         [](const Fix& f) { return std::set<qint64>{f.o2, f.o3, f.o4}; }},
        {"money <", [money](F& d, const Fix&) { money(d, "<", "20.5"); },
         [](const Fix& f) { return std::set<qint64>{f.o1, f.o4}; }},
        {"money <=", [money](F& d, const Fix&) { money(d, "<=", "20.50"); },
         [](const Fix& f) { return std::set<qint64>{f.o1, f.o2, f.o4}; }},
        {"money >=", [money](F& d, const Fix&) { money(d, ">=", "30"); },
         [](const Fix& f) { return std::set<qint64>{f.o3}; }},
        {"quantity =", [](F& d, const Fix&) { tick(d.chkTotalAmount, d.cmbOperator[4], d.txtTotalAmount, "=", QStringLiteral("1")); },
         [](const Fix& f) { return std::set<qint64>{f.o1, f.o4}; }},
        {"money owed >", [](F& d, const Fix&) { tick(d.chkMoneyBalance, d.cmbOperator[5], d.txtMoneyBalance, ">", QStringLiteral("0")); },
         [](const Fix& f) { return std::set<qint64>{f.o1, f.o3}; }},
        {"money owed = decimals", [](F& d, const Fix&) { tick(d.chkMoneyBalance, d.cmbOperator[5], d.txtMoneyBalance, "=", QStringLiteral("10.25")); },
         [](const Fix& f) { return std::set<qint64>{f.o1}; }},
        {"bottles owed >", [](F& d, const Fix&) { tick(d.chkContainerBalance, d.cmbOperator[6], d.txtContainerBalance, ">", QStringLiteral("0")); },
         [](const Fix& f) { return std::set<qint64>{f.o1, f.o4}; }},
        {"delivery man", [](F& d, const Fix& f) { choose(d.chkSenderID, d.cmbSenderID, f.sender1); },
         [](const Fix& f) { return std::set<qint64>{f.o1, f.o4}; }},
        {"delivery man none chosen: orders without one", [](F& d, const Fix&) { choose(d.chkSenderID, d.cmbSenderID, -1); },
         [](const Fix& f) { return std::set<qint64>{f.o2}; }},
        {"booked", [](F& d, const Fix&) { d.optFinish[1]->setChecked(true); },
         [](const Fix& f) { return std::set<qint64>{f.o1, f.o2}; }},
        {"open", [](F& d, const Fix&) { d.optFinish[2]->setChecked(true); },
         [](const Fix& f) { return std::set<qint64>{f.o3, f.o4}; }},
        {"all orders", [](F& d, const Fix&) { d.optFinish[0]->setChecked(true); },
         [](const Fix& f) { return std::set<qint64>{f.o1, f.o2, f.o3, f.o4}; }},
        {"together", [](F& d, const Fix& f) {
             // Address "路" gives o1, o2 and o4. Open gives o3 and o4. Owed = 0 gives o2 and o4.
             // Sender1 gives o1 and o4. Their intersection is o4 alone.
             d.chkAddress->setChecked(true);
             d.txtAddress->setText(QStringLiteral("路"));
             d.optFinish[2]->setChecked(true);
             tick(d.chkMoneyBalance, d.cmbOperator[5], d.txtMoneyBalance, "=", QStringLiteral("0"));
             choose(d.chkSenderID, d.cmbSenderID, f.sender1);
         },
         [](const Fix& f) { return std::set<qint64>{f.o4}; }},
    };
    return cases;
}

// Reads column 0 of each grid row as an order id. The set drops duplicates and sorts the ids.
std::set<qint64> listed(ListWindow* w)
{
    std::set<qint64> ids;
    for (int r = 0; r < w->dbgMain->rowCount(); ++r) ids.insert(w->dbgMain->text(r, 0).toLongLong());
    return ids;
}

// Joins the sorted ids with commas, so a mismatch in QCOMPARE prints both lists in full.
QString show(const std::set<qint64>& s)
{
    QStringList out;
    for (qint64 v : s) out << QString::number(v);
    return out.join(QLatin1Char(','));
}

}  // namespace

class tst_SaleFilter : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loadState();
    void buildFilterSQL_data();
    void buildFilterSQL();
    void okAndCancel_data();
    void okAndCancel();
    void refiningSearchesAccumulate();
    void firstTickDefaults();
    void leaveChecks_data();
    void leaveChecks();
    void enterOverBadBoxRefused();
    void datePicker();
    void ledgerFilteredOnEngine_data();
    void ledgerFilteredOnEngine();
    void cleanupTestCase();

private:
    // One connection per engine, indexed by int(Engine), so the two engines' values must be 0 and
    // 1. It is kept across the engine rows and released in cleanupTestCase.
    std::unique_ptr<Connection> mEngineDb[2];
    // The ids seeded into each connection in mEngineDb, at the same index.
    Fix mEngineFix[2];
};

void tst_SaleFilter::init()
{
    // With no handler, dialogs run as they normally would, unless a test installs its own handler.
    Modal::setHandler(nullptr);
    MsgBox::startRecording();
    // Starting from an empty record lets each row count only the message boxes it caused.
    MsgBox::clearRecorded();
    DORVEX_USE_DB(Engine::SQLite);
}

void tst_SaleFilter::cleanup()
{
    Modal::setHandler(nullptr);
    MsgBox::stopRecording();
    // okAndCancel sets this hook. Clearing it stops a later test's ShowFilter from going through
    // ShowSaleFilter.
    LedgerWindow::ShowSaleFilterHook = nullptr;
}

void tst_SaleFilter::cleanupTestCase()
{
    for (auto& db : mEngineDb) db.reset();
    // gConnection may still hold a database lent from mEngineDb, so it is dropped as well.
    gConnection.reset();
}

void tst_SaleFilter::loadState()
{
    // Adds a second station. The station controls stay hidden, and the station combo still shows
    // station 1.
    ExecuteInsert(Sql("insert into Station(Name,Status) values (?,'1')", {QStringLiteral("分站")}));
    const qint64 sender = ExecuteInsert(Sql("insert into Sender(Name,Phone,Price,Status) values (?,'1',0,'1')", {QStringLiteral("老王")}));
    ExecuteInsert(Sql("insert into Sender(Name,Phone,Price,Status) values (?,'2',0,'0')", {QStringLiteral("停用")}));
    frmSaleFilter d(nullptr);
    // The dialog is shown so that the isVisible checks below reflect the real layout.
    d.show();
    QCOMPARE(d.windowTitle(), QStringLiteral("销售单据过滤器"));
    QCOMPARE(d.SSTab1->tabText(0), QStringLiteral("条件设置"));
    // A fixed-size dialog: no minimize or maximize button, and equal minimum and maximum sizes.
    QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(d.minimumSize(), d.maximumSize());
    // The expected captions, in the same order as the boxes listed next.
    const QStringList captions{"客户地址包括字符串：", "客户帐号：", "操作员为：", "单据日期", "单据编号", "单据金额",
                               "单据数量", "欠钱金额", "欠瓶金度", "送水员为："};
    const QList<QCheckBox*> boxes{d.chkAddress, d.chkAccount, d.chkUserID, d.chkCreateDate, d.chkID, d.chkTotalMoney,
                                  d.chkTotalAmount, d.chkMoneyBalance, d.chkContainerBalance, d.chkSenderID};
    for (int i = 0; i < boxes.size(); ++i) {
        QCOMPARE(boxes[i]->text(), captions[i]);
        QVERIFY(!boxes[i]->isChecked());
        QVERIFY(boxes[i]->isVisible());
    }
    // Each operator combo starts with nothing selected, disabled and not editable, and offers five
    // comparisons in this order.
    for (QComboBox* op : d.cmbOperator) {
        QCOMPARE(op->currentIndex(), -1);
        QVERIFY(!op->isEditable());
        QVERIFY(!op->isEnabled());
        QStringList items;
        for (int i = 0; i < op->count(); ++i) items << op->itemText(i);
        QCOMPARE(items, (QStringList{">", "=", "<", "<=", ">="}));
    }
    // The numeric boxes start at "0", disabled and painted in the window colour.
    for (QLineEdit* e : {d.txtAccount, d.txtID, d.txtTotalMoney, d.txtTotalAmount, d.txtMoneyBalance, d.txtContainerBalance}) {
        QCOMPARE(e->text(), QStringLiteral("0"));
        QVERIFY(!e->isEnabled());
        QCOMPARE(e->palette().color(QPalette::Base), d.palette().color(QPalette::Window));
    }
    // Every numeric box except the account box is limited to 20 characters and right-aligned.
    for (QLineEdit* e : {d.txtID, d.txtTotalMoney, d.txtTotalAmount, d.txtMoneyBalance, d.txtContainerBalance}) {
        QCOMPARE(e->maxLength(), 20);
        QVERIFY(e->alignment() & Qt::AlignRight);
    }
    QVERIFY(d.txtAddress->text().isEmpty() && d.txtCreateDate->text().isEmpty());
    QVERIFY(!d.btnPickDate->isEnabled() && !d.cmbUserID->isEnabled() && !d.cmbSenderID->isEnabled());
    QCOMPARE(d.cmbUserID->currentIndex(), -1);
    QCOMPARE(d.cmbSenderID->currentIndex(), -1);
    QCOMPARE(d.cmbSenderID->count(), 1);   // active delivery men only
    QCOMPARE(d.cmbSenderID->itemData(0).toLongLong(), sender);
    QCOMPARE(d.cmbUserID->itemText(0), QStringLiteral("管理员"));
    QVERIFY(!d.chkStation->isVisible() && !d.cmbStation->isVisible());
    QCOMPARE(d.cmbStation->currentData().toLongLong(), 1);
    QVERIFY(d.optSearchType[0]->isChecked() && d.optFinish[0]->isChecked());
    QCOMPARE(d.optSearchType[1]->text(), QStringLiteral("全新查询"));
    QCOMPARE(d.optFinish[2]->text(), QStringLiteral("未结转单据"));
    QVERIFY(d.btnOk->isDefault());
    QCOMPARE(d.btnOk->text(), QStringLiteral("确认"));
    QCOMPARE(d.btnCancel->text(), QStringLiteral("取消"));
    // With nothing ticked and the default "all orders" option, the condition is empty.
    QVERIFY(d.BuildFilterSQL().isEmpty());
    d.hide();
}

// ---------------------------------------------------------------------------------------------------------

void tst_SaleFilter::buildFilterSQL_data()
{
    // "which" picks the setup branch in buildFilterSQL, "text" is the exact condition text, and
    // "values" are the bound values in the form describe() gives.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("values");
    // The Currency type's registered name, so decimal bounds can be told apart from text bounds.
    const QString money = QString::fromLatin1(QMetaType::fromType<Currency>().name());
    QTest::newRow("nothing") << 0 << "" << QStringList{};
    // "contains" folds letter case on both sides (the standard edition's text without a connection).
    const QString contains = QStringLiteral(" FoldCase(Address) LIKE FoldCase(?) ESCAPE '\\'");
    // "  幸福 路 " is trimmed only at its ends, then wrapped in % for LIKE: "%幸福 路%".
    QTest::newRow("address, blanks trimmed") << 1 << " AND" + contains << QStringList{"QString:%幸福 路%"};
    QTest::newRow("address with a quote") << 2 << " AND" + contains << QStringList{"QString:%O'Brien%"};
    // The account text " 101 " is trimmed and bound as a whole number.
    QTest::newRow("account") << 3 << " AND Account>=?" << QStringList{"qlonglong:101"};
    // A new search asks Customer first.
    QTest::newRow("address, new search") << 18 << " AND Sale.CustomerID IN (SELECT ID FROM Customer WHERE" + contains + ")"
                                         << QStringList{"QString:%O'Brien%"};
    QTest::newRow("account, new search") << 19 << " AND Sale.CustomerID IN (SELECT ID FROM Customer WHERE Account<?)"
                                         << QStringList{"qlonglong:101"};
    QTest::newRow("operator") << 4 << " AND Sale.UserID=?" << QStringList{"qlonglong:1"};
    // Ticked with no operator chosen, the condition still binds 0.
    QTest::newRow("operator none chosen") << 5 << " AND Sale.UserID=?" << QStringList{"qlonglong:0"};
    QTest::newRow("date") << 6 << " AND Sale.CreateDate<?" << QStringList{"QDate:2024-03-05"};
    // "12ab" binds 12, because BuildFilterSQL reads the leading number. The typing check in
    // enterOverBadBoxRefused refuses such text before OK can act.
    QTest::newRow("order number, leading number") << 7 << " AND Sale.ID>=?" << QStringList{"qlonglong:12"};
    // The "And" spelling of the numeric conditions differs from "AND" elsewhere, and both are
    // compared exactly.
    QTest::newRow("order total with decimals") << 8 << " And TotalMoney>?" << QStringList{money + ":12.5"};
    QTest::newRow("quantity") << 9 << " And TotalAmount<=?" << QStringList{"qlonglong:3"};
    // Ticking alone gives "=" and 0, the same defaults a mouse tick gives in firstTickDefaults.
    QTest::newRow("money owed") << 10 << " And (TotalMoney-InMoney)=?" << QStringList{"qlonglong:0"};
    QTest::newRow("bottles owed") << 11 << " And (TotalContainer-InContainer)<?" << QStringList{"qlonglong:2"};
    QTest::newRow("delivery man none chosen") << 12 << " AND Sale.SenderID=?" << QStringList{"qlonglong:0"};
    QTest::newRow("booked") << 13 << " AND Sale.FinishFlag='1'" << QStringList{};
    // Open orders test FinishFlag without the "Sale." prefix, while booked orders use it.
    QTest::newRow("open") << 14 << " AND FinishFlag='0'" << QStringList{};
    QTest::newRow("all orders") << 15 << "" << QStringList{};
    // Every row ticked with its defaults: numbers bind 0, the date binds today, and the address
    // binds "%路%". The conditions come out in this order.
    QTest::newRow("everything, in order")
        << 16
        << " AND" + contains + " AND Account=? AND Sale.UserID=? AND Sale.CreateDate=? AND Sale.ID=?"
           " And TotalMoney=? And TotalAmount=? And (TotalMoney-InMoney)=? And (TotalContainer-InContainer)=?"
           " AND Sale.SenderID=? AND FinishFlag='0'"
        << QStringList{"QString:%路%", "qlonglong:0", "qlonglong:0", "QDate:" + QDate::currentDate().toString(Qt::ISODate),
                       "qlonglong:0", "qlonglong:0", "qlonglong:0", "qlonglong:0", "qlonglong:0", "qlonglong:0"};
    QTest::newRow("station ticked, the lowest station: nothing") << 17 << "" << QStringList{};
}

void tst_SaleFilter::buildFilterSQL()
{
    QFETCH(int, which);
    QFETCH(QString, text);
    QFETCH(QStringList, values);
    // A dialog that is never shown. BuildFilterSQL reads its controls directly.
    frmSaleFilter d(nullptr);
    switch (which) {
    case 1: d.chkAddress->setChecked(true); d.txtAddress->setText(QStringLiteral("  幸福 路 ")); break;
    case 2: d.chkAddress->setChecked(true); d.txtAddress->setText(QStringLiteral("O'Brien")); break;
    case 3: tick(d.chkAccount, d.cmbOperator[0], d.txtAccount, ">=", QStringLiteral(" 101 ")); break;
    case 4: choose(d.chkUserID, d.cmbUserID, 1); break;
    // Ticked with no operator chosen.
    case 5: d.chkUserID->setChecked(true); break;
    case 6: tick(d.chkCreateDate, d.cmbOperator[1], d.txtCreateDate, "<", DateToText(QDate(2024, 3, 5))); break;
    case 7: tick(d.chkID, d.cmbOperator[2], d.txtID, ">=", QStringLiteral("12ab")); break;
    case 8: tick(d.chkTotalMoney, d.cmbOperator[3], d.txtTotalMoney, ">", QStringLiteral("12.50")); break;
    case 9: tick(d.chkTotalAmount, d.cmbOperator[4], d.txtTotalAmount, "<=", QStringLiteral("3")); break;
    case 10: d.chkMoneyBalance->setChecked(true); break;
    case 11: tick(d.chkContainerBalance, d.cmbOperator[6], d.txtContainerBalance, "<", QStringLiteral("2")); break;
    case 12: d.chkSenderID->setChecked(true); break;
    case 13: d.optFinish[1]->setChecked(true); break;
    case 14: d.optFinish[2]->setChecked(true); break;
    case 15: d.optFinish[0]->setChecked(true); break;
    case 16:
        for (QCheckBox* c : {d.chkAddress, d.chkAccount, d.chkUserID, d.chkCreateDate, d.chkID, d.chkTotalMoney,
                             d.chkTotalAmount, d.chkMoneyBalance, d.chkContainerBalance, d.chkSenderID})
            c->setChecked(true);
        d.txtAddress->setText(QStringLiteral("路"));
        d.optFinish[2]->setChecked(true);
        break;
    // Station 1 is the lowest station, so ticking the station box adds no condition.
    case 17: d.chkStation->setChecked(true); break;
    case 18:
        d.optSearchType[1]->setChecked(true);
        d.chkAddress->setChecked(true);
        d.txtAddress->setText(QStringLiteral("O'Brien"));
        break;
    case 19:
        d.optSearchType[1]->setChecked(true);
        tick(d.chkAccount, d.cmbOperator[0], d.txtAccount, "<", QStringLiteral("101"));
        break;
    }
    const Sql sql = d.BuildFilterSQL();
    QCOMPARE(sql.text(), text);
    QCOMPARE(describe(sql.values()), values);
}

// ---------------------------------------------------------------------------------------------------------

void tst_SaleFilter::okAndCancel_data()
{
    QTest::addColumn<QString>("how");        // ok, cancel, esc, closebox
    QTest::addColumn<int>("searchType");
    QTest::addColumn<bool>("withCondition");
    QTest::addColumn<bool>("defaultFilter"); // else the target's filter starts empty
    // Eight OK rows: refine or new search, with or without the open-orders condition, and on the
    // default filter or an empty one.
    for (int type : {0, 1})
        for (bool cond : {false, true})
            for (bool def : {true, false})
                QTest::addRow("ok, %s, %s, %s filter", type ? "new search" : "refine", cond ? "a condition" : "no condition",
                              def ? "default" : "empty")
                    << "ok" << type << cond << def;
    // Each way of closing without OK, on a new search with a condition. All three are expected to
    // leave the filter as it was.
    for (const char* how : {"cancel", "esc", "closebox"})
        QTest::addRow("%s", how) << how << 1 << true << true;
}

void tst_SaleFilter::okAndCancel()
{
    QFETCH(QString, how);
    QFETCH(int, searchType);
    QFETCH(bool, withCondition);
    QFETCH(bool, defaultFilter);
    CountingLedger w;
    // Form_Load gives the ledger its default filter, which lists the open orders (see
    // ledgerFilteredOnEngine).
    w.Form_Load();
    if (!defaultFilter) w.curFilterSQL = Sql();
    const Sql before = w.curFilterSQL;
    // Routes ShowFilter through ShowSaleFilter, so the dialog reaches the modal handler below.
    LedgerWindow::ShowSaleFilterHook = ShowSaleFilter;
    Sql condition;
    // Runs in place of the dialog's modal loop. Any other window gets result 0.
    Modal::setHandler([&](QWidget* window) {
        auto* d = qobject_cast<frmSaleFilter*>(window);
        if (!d) return 0;
        d->optSearchType[size_t(searchType)]->setChecked(true);
        if (withCondition) d->optFinish[2]->setChecked(true);
        // The condition is read while the dialog still holds the row's choices, before the closing
        // step runs.
        condition = d->BuildFilterSQL();
        if (how == QLatin1String("ok")) QTest::mouseClick(d->btnOk, Qt::LeftButton);
        else if (how == QLatin1String("cancel")) QTest::mouseClick(d->btnCancel, Qt::LeftButton);
        else if (how == QLatin1String("esc")) QTest::keyClick(d, Qt::Key_Escape);
        else d->close();
        // The dialog's own result is handed back as the result of the modal run.
        return d->result();
    });
    w.ShowFilter();
    // The condition is non-empty only when "open" is chosen. The default "all orders" adds
    // nothing.
    QCOMPARE(withCondition, !condition.isEmpty());
    Sql expected = before;
    // OK on a new search replaces the filter with the condition, and OK on a refine appends to it.
    // For example, a refine on the default filter gives its text followed by " AND
    // FinishFlag='0'".
    if (how == QLatin1String("ok")) {
        if (searchType == 1) expected = condition;
        else expected += condition;
    }
    QCOMPARE(w.curFilterSQL.text(), expected.text());
    QCOMPARE(w.curFilterSQL.values(), expected.values());
    QCOMPARE(w.refreshes, 1);   // the ledger refreshes whatever closed the dialog
    QVERIFY(MsgBox::recorded().empty());
}

void tst_SaleFilter::refiningSearchesAccumulate()
{
    CountingLedger w;
    w.Form_Load();
    const Sql start = w.curFilterSQL;
    {
        // The dialog takes w as parent. OK then writes into w's filter without a modal run.
        frmSaleFilter d(&w);
        tick(d.chkCreateDate, d.cmbOperator[1], d.txtCreateDate, ">=", QStringLiteral("2024-03-05"));
        // The default search type is refine (optSearchType[0] starts checked), so this appends to
        // the filter.
        d.btnOk_Click();
    }
    {
        frmSaleFilter d(&w);
        // A tick with no choice made, so the sender condition binds qint64(0).
        d.chkSenderID->setChecked(true);
        d.btnOk_Click();
    }
    QCOMPARE(w.curFilterSQL.text(), start.text() + " AND Sale.CreateDate>=? AND Sale.SenderID=?");
    const QVariantList added{QDate(2024, 3, 5), qint64(0)};
    QCOMPARE(w.curFilterSQL.values(), start.values() + added);
}

// ---------------------------------------------------------------------------------------------------------

void tst_SaleFilter::firstTickDefaults()
{
    frmSaleFilter d(nullptr);
    d.show();
    // With the box cleared, the "0" seen after the tick must come from the tick itself.
    d.txtMoneyBalance->clear();
    clickBox(d.chkMoneyBalance);
    QVERIFY(d.chkMoneyBalance->isChecked());
    QCOMPARE(d.cmbOperator[5]->currentText(), QStringLiteral("="));
    QCOMPARE(d.txtMoneyBalance->text(), QStringLiteral("0"));
    QVERIFY(d.txtMoneyBalance->isEnabled() && d.cmbOperator[5]->isEnabled());
    // An enabled box is painted white, while a disabled one takes the window colour.
    QCOMPARE(d.txtMoneyBalance->palette().color(QPalette::Base), QColor(255, 255, 255));
    QCOMPARE(d.cmbOperator[4]->currentIndex(), -1);   // the quantity row is untouched
    QVERIFY(!d.txtTotalAmount->isEnabled());

    clickBox(d.chkCreateDate);
    // A first tick on the date fills in today, read back through ParseInputDate because the shown
    // format comes from DateToText.
    QCOMPARE(ParseInputDate(d.txtCreateDate->text()), QDate::currentDate());
    QVERIFY(d.btnPickDate->isEnabled());

    // Unticking clears nothing; ticking again keeps what was chosen.
    d.cmbOperator[5]->setCurrentIndex(opIndex(">="));
    d.txtMoneyBalance->setText(QStringLiteral("7.5"));
    clickBox(d.chkMoneyBalance);
    QVERIFY(!d.txtMoneyBalance->isEnabled() && !d.cmbOperator[5]->isEnabled());
    QCOMPARE(d.txtMoneyBalance->palette().color(QPalette::Base), d.palette().color(QPalette::Window));
    clickBox(d.chkMoneyBalance);
    QCOMPARE(d.cmbOperator[5]->currentText(), QStringLiteral(">="));
    QCOMPARE(d.txtMoneyBalance->text(), QStringLiteral("7.5"));

    // Each tick enables only its own row: the operator combo stays disabled.
    clickBox(d.chkSenderID);
    QVERIFY(d.cmbSenderID->isEnabled());
    QVERIFY(!d.cmbUserID->isEnabled());
    d.hide();
}

void tst_SaleFilter::leaveChecks_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    // An empty message means the typed text is accepted, and "after" is the box text once the
    // focus has left.
    QTest::addColumn<QString>("message");   // empty: accepted
    QTest::addColumn<QString>("after");
    QTest::newRow("bad number keeps the focus") << "txtTotalMoney" << "12a" << "数据输入格式不正确， 12a 不是有效的数字！" << "12a";
    QTest::newRow("decimal number passes") << "txtTotalMoney" << "12.75" << "" << "12.75";
    QTest::newRow("blank number becomes 0") << "txtAccount" << "  " << "" << "0";
    QTest::newRow("bad date keeps the focus") << "txtCreateDate" << "2024-13-45" << "数据输入格式不正确， 2024-13-45 不是有效的日期！" << "2024-13-45";
    QTest::newRow("blank date becomes today") << "txtCreateDate" << "" << "" << DateToText(QDate::currentDate());
}

void tst_SaleFilter::leaveChecks()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, after);
    // The dialog is shown and active so that keyboard focus and Tab behave as they do for a user.
    frmSaleFilter d(nullptr);
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    auto* e = d.findChild<QLineEdit*>(box);
    QVERIFY(e);
    // Ticking enables the three boxes under test, so each can take the focus.
    for (QCheckBox* c : {d.chkAccount, d.chkCreateDate, d.chkTotalMoney}) c->setChecked(true);
    e->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), e);
    // Clears the box through the keyboard before typing.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, typed);
    // Tab leaves the box, which runs its leave check.
    QTest::keyClick(e, Qt::Key_Tab);
    // Lets queued focus changes and message boxes finish before the checks.
    QCoreApplication::processEvents();
    QStringList shown;
    for (const auto& b : MsgBox::recorded()) shown << b.text;
    QCOMPARE(shown, message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(e->text(), after);
    // An accepted box lets the focus move on. A refused one gets the focus back, which may happen
    // later, hence the QTRY wait.
    if (message.isEmpty())
        QVERIFY(QApplication::focusWidget() != e);
    else
        QTRY_COMPARE(QApplication::focusWidget(), e);
    d.hide();
}

void tst_SaleFilter::enterOverBadBoxRefused()
{
    CountingLedger w;
    w.Form_Load();
    const Sql before = w.curFilterSQL;
    frmSaleFilter d(&w);
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // A new search, so once the box is corrected the filter becomes the order-number condition
    // alone.
    d.optSearchType[1]->setChecked(true);
    // A mouse tick enables txtID and fills its defaults ("=" and "0").
    clickBox(d.chkID);
    d.txtID->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), d.txtID);
    d.txtID->clear();
    QTest::keyClicks(d.txtID, QStringLiteral("x1"));
    // Return triggers the default OK button while the focus is still in the bad box.
    QTest::keyClick(d.txtID, Qt::Key_Return);   // the default button, without leaving the box
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    // The order number is a key: the whole-number check.
    QCOMPARE(MsgBox::recorded()[0].text, QStringLiteral("数据输入格式不正确， x1 不是有效的整数！"));
    QVERIFY(d.isVisible());
    QCOMPARE(QApplication::focusWidget(), d.txtID);
    // The refused Return leaves the ledger's filter exactly as it was.
    QCOMPARE(w.curFilterSQL, before);

    // A click on OK leaves the box: its check speaks once, and the click does nothing more.
    MsgBox::clearRecorded();
    // The click moves the focus out of txtID. Its leave check gives the one message, and OK stops
    // there.
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    QVERIFY(d.isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), d.txtID);
    QCOMPARE(w.curFilterSQL, before);

    // Corrected, Enter confirms.
    MsgBox::clearRecorded();
    // "5" passes the whole-number check, and Return now closes the dialog and writes " AND
    // Sale.ID=?".
    d.txtID->setText(QStringLiteral("5"));
    QTest::keyClick(d.txtID, Qt::Key_Return);
    QVERIFY(!d.isVisible());
    QVERIFY(MsgBox::recorded().empty());
    QCOMPARE(w.curFilterSQL.text(), QStringLiteral(" AND Sale.ID=?"));
}

void tst_SaleFilter::datePicker()
{
    frmSaleFilter d(nullptr);
    d.chkCreateDate->setChecked(true);
    d.txtCreateDate->setText(QStringLiteral("2024-01-02"));
    // Closed without a choice: the box keeps its date, also after an earlier pick.
    gPickedDate = QDate(2020, 5, 6);
    // The handler returns 0, as if the picker were closed without a choice.
    Modal::setHandler([](QWidget*) { return 0; });
    d.btnPickDate_Click();
    QCOMPARE(d.txtCreateDate->text(), QStringLiteral("2024-01-02"));
    // This time the handler chooses 8 July 2023 in the picker and confirms it with the picker's
    // own OK, returning 1.
    Modal::setHandler([](QWidget* w) {
        auto* p = qobject_cast<frmPickDate*>(w);
        if (!p) return 0;
        p->mvwMain->setSelectedDate(QDate(2023, 7, 8));
        p->btnOk_Click();
        return 1;
    });
    d.btnPickDate_Click();
    QCOMPARE(ParseInputDate(d.txtCreateDate->text()), QDate(2023, 7, 8));
}

// ---------------------------------------------------------------------------------------------------------

void tst_SaleFilter::ledgerFilteredOnEngine_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<int>("which");
    // One row per engine per case. The row carries the case's index, because engineCases() holds
    // function objects.
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL})
        for (int i = 0; i < int(engineCases().size()); ++i)
            QTest::addRow("%s %s", e == Engine::SQLite ? "sqlite" : "pg", engineCases()[size_t(i)].name) << e << i;
}

void tst_SaleFilter::ledgerFilteredOnEngine()
{
    QFETCH(Engine, engine);
    QFETCH(int, which);
    // The cases only read: one database per engine serves them all.
    const int e = int(engine);
    // The first row on an engine creates its database and seeds it. Later rows reuse it, since the
    // cases only read.
    if (!mEngineDb[e]) {
        DORVEX_USE_DB(engine);
        mEngineFix[e] = seed();
        SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
        // The seeded connection is moved into the engine's slot, which leaves gConnection empty.
        mEngineDb[e] = std::move(gConnection);
    }
    // Lends the engine's database to the global connection for this row.
    gConnection = std::move(mEngineDb[e]);
    // The destructor moves the connection back even when a failed QCOMPARE returns early. Without
    // it the slot would stay empty, and the next row would seed a new database.
    struct GiveBack {
        std::unique_ptr<Connection>& slot;
        ~GiveBack() { slot = std::move(gConnection); }
    } giveBack{mEngineDb[e]};
    const Fix& f = mEngineFix[e];

    LedgerWindow w(frmSaleAdmin::SaleAdminSettings());
    w.Form_Load();
    // Before any filtering, the default filter lists the open orders o3 and o4.
    QCOMPARE(listed(&w), (std::set<qint64>{f.o3, f.o4}));   // the default filter: the open orders
    frmSaleFilter d(&w);
    // A new search, so the case's conditions replace the default filter instead of narrowing it.
    d.optSearchType[1]->setChecked(true);
    engineCases()[size_t(which)].setup(d, f);
    d.btnOk_Click();
    QVERIFY(MsgBox::recorded().empty());
    // An explicit refresh. Any database error shows as a recorded message, and its text is printed
    // on failure.
    w.DataRefresh();
    QVERIFY2(MsgBox::recorded().empty(), MsgBox::recorded().empty() ? "" : qPrintable(MsgBox::recorded()[0].text));
    // The sets are compared as text so that a failure prints both lists of ids.
    QCOMPARE(show(listed(&w)), show(engineCases()[size_t(which)].expected(f)));

    // The same criteria within a list of every order (the conditions a refinement writes) find the same.
    w.curFilterSQL = Sql();
    frmSaleFilter refine(&w);
    engineCases()[size_t(which)].setup(refine, f);
    refine.btnOk_Click();
    w.DataRefresh();
    QVERIFY(MsgBox::recorded().empty());
    QCOMPARE(show(listed(&w)), show(engineCases()[size_t(which)].expected(f)));
}

// QTEST_MAIN creates the QApplication that the widget tests need and runs the private slots in
// order.
QTEST_MAIN(tst_SaleFilter)
#include "tst_sale_filter.moc"
