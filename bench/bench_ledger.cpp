// The sales ledger on a standard-edition file with 100,000 customers and 1,000,000 orders over three years
// (10,000 open: the last week's and older ones still owing; some customers with thousands of orders), as an
// operator meets it. The file is written beforehand by a separate process and never analysed; each figure's
// first run is cold and stands beside the warm median and beside a bare sqlite3_step loop over the same
// statements. AutoDataRefresh is off as delivered, so the list is measured as the window opening and the
// refresh command pressed, timed together. Also: refreshing, a new search listing every order, heading sorts.
// Run: cmake -DDORVEX_BENCH=ON, build bench_ledger, ./bench/bench_ledger
// (BENCH_LEDGER_DB=<file> keeps the written file for the next run; BENCH_PLAN=1 prints the plans.)
#include "core/Globals.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"
#include "sales/frmSaleAdmin.h"

#include "BenchPaint.h"
#include "BenchSqlite.h"

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

namespace {

constexpr int kCustomers = 100000;
constexpr int kOrders = 1000000;
constexpr int kOpen = 10000;

using BenchData::exec;

// Customers and orders (a water line and its bottle line each) straight through the engine's API.
bool populate(sqlite3* db)
{
    std::mt19937 rng(5);
    exec(db, "BEGIN");
    if (!BenchData::insertCustomers(db, kCustomers)) return false;
    BenchData::OrderPlan plan;
    plan.customers = kCustomers;
    plan.orders = kOrders;
    plan.open = kOpen;
    plan.withLines = true;
    if (!BenchData::insertOrders(db, rng, plan)) return false;
    return exec(db, "COMMIT");
}

frmSaleAdmin* gLedger = nullptr;

void paint() { BenchPaint::visible(gLedger->dbgMain->view()->viewport()); }
double rows() { return gLedger->dbgMain->rowCount(); }

// The whole list of orders on screen (a new search without criteria), not timed.
void listAll()
{
    gLedger->Form_Load();
    gLedger->curFilterSQL.clear();
    gLedger->DataRefresh();
}

void registerAll()
{
    using BenchSqlite::add;
    add({"SalesLedger/open + refresh (default list)", [] {
             gLedger->Form_Load();
             gLedger->DataRefresh();
             paint();
         }, nullptr, nullptr, 5, true, rows, true});
    add({"SalesLedger/refresh, row 1500 kept", [] {
             gLedger->DataRefresh();
             paint();
         }, [] {
             if (gLedger->dbgMain->rowCount() == 0) gLedger->DataRefresh();
             gLedger->dbgMain->setBookmark(1500);
         }, nullptr, 5, true, rows});
    add({"SalesLedger/new search, all orders", [] {
             gLedger->curFilterSQL.clear();
             gLedger->DataRefresh();
             paint();
         }, [] { gLedger->Form_Load(); }, nullptr, 3, true, rows, true});
    add({"SalesLedger/parts: OpenRecordset of all orders", [] {
             benchmark::DoNotOptimize(OpenRecordset(Sql(LedgerWindow::ledgerSelect()) + LedgerWindow::defaultSort()));
         }, nullptr, nullptr, 3, true, nullptr});
    const struct {
        const char* name;
        int column;
    } sorts[] = {{"address", 9}, {"money", 3}, {"date", 1}};
    for (const auto& s : sorts) {
        const int column = s.column;
        add({std::string("SalesLedger/heading sort, all orders, ") + s.name, [column] {
                 emit gLedger->dbgMain->HeadClick(column);
                 paint();
             }, [] {
                 if (gLedger->dbgMain->rowCount() < kOrders / 2) listAll();
             }, nullptr, 4, true, rows});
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
    if (!BenchSqlite::prepareFile(dir, "BENCH_LEDGER_DB",
                                  QStringLiteral("writing %1 customers and %2 orders (%3 open)...")
                                      .arg(kCustomers).arg(kOrders).arg(kOpen)))
        return 1;
    BenchSqlite::noteDeliveredRefresh();
    gLedger = frmSaleAdmin::instance();
    gLedger->resize(1400, 900);
    gLedger->show();
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchSqlite::printSummary();
    if (!MsgBox::recorded().empty())
        std::fprintf(stderr, "boxes shown: %d, first: %s\n", int(MsgBox::recorded().size()),
                     qPrintable(MsgBox::recorded().front().text));
    gLedger->hide();
    gConnection.reset();
    return 0;
}
