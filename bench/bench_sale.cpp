// Taking orders on a standard-edition file with 200,000 customers and 1,000,000 orders over three years (10,000
// open; some customers with thousands of orders), as an operator meets it: the file is written beforehand by a
// separate process and never analysed; each figure's first run is cold (the file's pages dropped from the
// system's cache, the connection opened again) beside the warm median and beside a bare sqlite3_step loop over
// the same statements. Saving a three-line order, a customer lookup by telephone or account with its history
// (a household's and the busiest customer's), one keystroke of the address search.
// Run: cmake -DDORVEX_BENCH=ON, build bench_sale, ./bench/bench_sale (BENCH_SALE_DB=<file> keeps the file).
#include "Connection.h"
#include "SqlCipherConnection.h"
#include "TestDb.h"
#include "core/Globals.h"
#include "mDatabase.h"
#include "platform/LinesGrid.h"
#include "platform/MsgBox.h"
#include "sales/SaleOrder.h"
#include "sales/frmSale.h"

#include "BenchSqlite.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

namespace {

constexpr int kCustomers = 200000;
constexpr int kOrders = 1000000;
qint64 gWater = 0, gMineral = 0;

using BenchData::addressOf;
using BenchData::phoneOf;

using BenchData::exec;

// Products, a delivery man, customers and orders (a water line and its bottle line each).
bool populate(sqlite3* db)
{
    std::mt19937 rng(7);
    exec(db, "BEGIN");
    exec(db, "INSERT INTO Product(name,unit,price,IsContainer,ContainerID,status) VALUES('空桶','个',30,'1',0,'1')");
    exec(db, "INSERT INTO Product(name,unit,price,IsContainer,ContainerID,status) VALUES('纯净水','桶',12.5,'0',1,'1')");
    exec(db, "INSERT INTO Product(name,unit,price,IsContainer,ContainerID,status) VALUES('矿泉水','桶',8,'0',0,'1')");
    exec(db, "INSERT INTO Sender(name,phone,price,status) VALUES('老王','139',5,'1')");
    if (!BenchData::insertCustomers(db, kCustomers, 50)) return false;
    BenchData::OrderPlan plan;
    plan.customers = kCustomers;
    plan.orders = kOrders;
    plan.withLines = true;
    return BenchData::insertOrders(db, rng, plan) && exec(db, "COMMIT");
}

qint64 productId(const char* name)
{
    RecordSetPtr rs = OpenRecordset(Sql("SELECT ID FROM Product WHERE Name=?", {QString::fromUtf8(name)}));
    return rs && !rs->isEOF() ? rs->toInt(QStringLiteral("ID")) : 0;
}

std::mt19937 gRng(11);
int randomActiveCustomer() { return std::uniform_int_distribution<int>(1, kCustomers)(gRng) / 50 * 50 + 1; }

SaleOrder threeLineOrder()
{
    SaleOrder o;
    o.createDate = QDate::currentDate();
    o.senderId = 1;
    o.transferFee = Currency::fromInt(5);
    const qint64 products[] = {gWater, gMineral, gWater};
    for (qint64 p : products) {
        SaleLine l;
        l.productId = p;
        l.price = Currency::fromInt(10);
        l.quantity = Currency::fromInt(2);
        l.money = Currency::fromInt(20);
        o.lines.push_back(l);
    }
    o.totalAmount = Currency::fromInt(6);
    o.totalMoney = Currency::fromInt(60);
    o.totalContainer = Currency::fromInt(4);
    return o;
}

frmSale* form() { return frmSale::instance(); }

void registerAll()
{
    using BenchSqlite::add;
    // It writes, so no bare loop stands beside it.
    add({"Sale/save a three-line order", [] {
             static SaleOrder o = threeLineOrder();
             const int c = randomActiveCustomer();
             o.address = addressOf(c);
             o.phone = phoneOf(c);
             if (SaleStore::SaveNew(o, 1) < 0) std::fprintf(stderr, "save failed\n");
         }, nullptr, nullptr, 20, true, nullptr});
    // A lookup: the number typed (not timed), then the search with the customer's history.
    const struct {
        const char* name;
        int way;       // 0 account, 1 telephone
        bool busiest;  // the customer with the most orders, else a household ordering about weekly
    } lookups[] = {{"Sale/lookup by telephone, a weekly household", 1, false},
                   {"Sale/lookup by account, a weekly household", 0, false},
                   {"Sale/lookup by telephone, the busiest customer", 1, true},
                   {"Sale/lookup by account, the busiest customer", 0, true}};
    for (const auto& l : lookups) {
        const int way = l.way;
        const bool busiest = l.busiest;
        add({l.name, [way] {
                 if (!form()->GetCustomerInfo(way)) std::fprintf(stderr, "customer not found\n");
             }, [way, busiest] {
                 const int c = busiest ? BenchData::heavyCustomer(kCustomers, 1) : BenchData::regularHousehold(kCustomers);
                 form()->mModifyWay = 0;
                 if (way == 0) form()->txtCustAccount->setText(QString::number(c));
                 else form()->txtCustPhone->setText(phoneOf(c));
                 form()->mModifyWay = 1;
             }, nullptr, 10, true, nullptr});
    }
    // One keystroke of the address search: the search and the filling of the list; shown: with the form on
    // screen, the list's layout and painting count too.
    const struct {
        const char* name;
        const char* text;
        bool shown;
    } keys[] = {{"Sale/address keystroke, narrow", "幸福路12345", false},
                {"Sale/address keystroke, no match", "光明街", false},
                {"Sale/address keystroke, one character", "路", false},
                {"Sale/address keystroke, one character, shown", "路", true}};
    for (const auto& k : keys) {
        const QString text = QString::fromUtf8(k.text);
        const bool shown = k.shown;
        add({k.name, [text, shown] {
                 form()->txtCustAddress->setText(text);
                 if (shown) QCoreApplication::processEvents();
             }, [shown] {
                 if (shown && !form()->isVisible()) form()->show();
                 if (!shown && form()->isVisible()) form()->hide();
                 form()->mModifyWay = 0;
                 form()->txtCustAddress->clear();
                 form()->dtlCustomer->hide();
                 QCoreApplication::processEvents();
                 form()->mModifyWay = 1;
             }, nullptr, 10, true, [] { return double(form()->dtlCustomer->count()); }});
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (const int rc = BenchSqlite::populateRun(argc, argv, populate); rc >= 0) return rc;
    MsgBox::startRecording();
    gCurrentUserID = 1;
    QTemporaryDir dir;
    if (!BenchSqlite::prepareFile(dir, "BENCH_SALE_DB",
                                  QStringLiteral("writing %1 customers and %2 orders...").arg(kCustomers).arg(kOrders)))
        return 1;
    gWater = productId("纯净水");
    gMineral = productId("矿泉水");
    // The address search is a setting the operator turns on; it is on here, as the keystrokes measure it.
    SetSysValue(QStringLiteral("SearchAddress"), QStringLiteral("1"));
    BenchSqlite::note("SearchAddress turned on (the address keystrokes measure that search); other settings as delivered.");
    form()->mActionType = 1;
    form()->Form_Load();
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchSqlite::printSummary();
    if (!MsgBox::recorded().empty())
        std::fprintf(stderr, "boxes shown: %d, first: %s\n", int(MsgBox::recorded().size()),
                     qPrintable(MsgBox::recorded().front().text));
    form()->hide();
    gConnection.reset();
    return 0;
}
