// The sales ledger on a standard-edition database with 100,000 customers and 1,000,000 orders, of which the
// newest 2,000 are open (some of them entered today): opening and refreshing the ledger, a new search that
// lists every order, and a heading sort over all of them, each with the grid painted.
// Run: cmake -DDORVEX_BENCH=ON, build bench_ledger, QT_QPA_PLATFORM=offscreen ./bench/bench_ledger
#include "Connection.h"
#include "SqlCipherConnection.h"
#include "TestDb.h"
#include "core/Globals.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"
#include "sales/frmSaleAdmin.h"

#include "BenchData.h"

#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

namespace {

constexpr int kCustomers = 100000;
constexpr int kOrders = 1000000;
constexpr int kOpen = 2000;

using BenchData::exec;

// Customers and orders (a water line and its bottle line each) straight through the engine's API.
bool populate(sqlite3* db)
{
    std::mt19937 rng(5);
    exec(db, "BEGIN");
    if (!BenchData::insertCustomers(db, kCustomers)) return false;
    if (!BenchData::insertOrders(db, rng, kCustomers, kOrders, kOpen, 0, true)) return false;
    return exec(db, "COMMIT") && exec(db, "ANALYZE");
}

using BenchData::resetPeak;
using BenchData::statusMB;

frmSaleAdmin* gLedger = nullptr;

void paint() { gLedger->dbgMain->view()->viewport()->repaint(); }

void BM_LedgerOpen(benchmark::State& state)
{
    for (auto _ : state) {
        gLedger->Form_Load();
        paint();
    }
    state.counters["rows"] = gLedger->dbgMain->rowCount();
}

void BM_LedgerRefresh(benchmark::State& state)
{
    gLedger->Form_Load();
    gLedger->dbgMain->setBookmark(1500);
    for (auto _ : state) {
        gLedger->DataRefresh();
        paint();
    }
    state.counters["rows"] = gLedger->dbgMain->rowCount();
    state.counters["kept row"] = gLedger->dbgMain->Bookmark();
}

// A new search without criteria: every order.
void BM_NewSearchAllOrders(benchmark::State& state)
{
    gLedger->Form_Load();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gLedger->Form_Load();   // back to the default list, so the search starts from it
        resetPeak();
        state.ResumeTiming();
        gLedger->curFilterSQL.clear();
        gLedger->DataRefresh();
        paint();
        peak = qMax(peak, statusMB("VmHWM:"));
    }
    state.counters["rows"] = gLedger->dbgMain->rowCount();
    state.counters["RSS MB"] = statusMB("VmRSS:");
    state.counters["peak RSS MB"] = peak;
}

// The larger part of the new search: reading every order.
void BM_ReadAllOrders(benchmark::State& state)
{
    const Sql sql = Sql(LedgerWindow::ledgerSelect()) + LedgerWindow::defaultSort();
    int rows = 0;
    for (auto _ : state) rows = OpenRecordset(sql)->RecordCount();
    state.counters["rows"] = rows;
}
// A heading click over the whole list (ascending and descending alternate).
void headingSort(benchmark::State& state, int column)
{
    gLedger->Form_Load();
    gLedger->curFilterSQL.clear();
    gLedger->DataRefresh();
    resetPeak();
    for (auto _ : state) {
        emit gLedger->dbgMain->HeadClick(column);
        paint();
    }
    state.counters["rows"] = gLedger->dbgMain->rowCount();
    state.counters["peak RSS MB"] = statusMB("VmHWM:");
}
void BM_SortAllByAddress(benchmark::State& state) { headingSort(state, 9); }
void BM_SortAllByMoney(benchmark::State& state) { headingSort(state, 3); }
void BM_SortAllByDate(benchmark::State& state) { headingSort(state, 1); }

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MsgBox::startRecording();
    gCurrentUserID = 1;
    // BENCH_LEDGER_DB names a file to keep the populated database in (and to reuse it on the next run).
    QTemporaryDir dir;
    const QString keep = qEnvironmentVariable("BENCH_LEDGER_DB");
    const QString path = keep.isEmpty() ? dir.filePath(QStringLiteral("bench.db")) : keep;
    const bool reuse = !keep.isEmpty() && QFile::exists(keep);
    if (!reuse && !TestDb::createSqliteFile(path)) return 1;
    DbError e;
    std::unique_ptr<SqlCipherConnection> c = SqlCipherConnection::open(path, TestDb::sqlitePassword(), &e);
    if (!c) return 1;
    if (!reuse) {
        std::fprintf(stderr, "populating %d customers and %d orders (%d open)...\n", kCustomers, kOrders, kOpen);
        if (!populate(c->handle())) return 1;
    }
    // The open orders are the last days': keep today's date in step with a reused file.
    if (reuse) {
        const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toUtf8();
        const QByteArray yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate).toUtf8();
        exec(c->handle(), ("UPDATE Sale SET CreateDate='" + today + "' WHERE FinishFlag='0' AND ID>" +
                           QByteArray::number(kOrders - kOpen / 2)).constData());
        exec(c->handle(), ("UPDATE Sale SET CreateDate='" + yesterday + "' WHERE FinishFlag='0' AND ID<=" +
                           QByteArray::number(kOrders - kOpen / 2)).constData());
    }
    gConnection = std::move(c);
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));

    gLedger = frmSaleAdmin::instance();
    gLedger->resize(1400, 900);
    gLedger->show();
    std::fprintf(stderr, "resident after populating: %.0f MB\n", statusMB("VmRSS:"));

    benchmark::RegisterBenchmark("SalesLedger/open", BM_LedgerOpen)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SalesLedger/refresh", BM_LedgerRefresh)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SalesLedger/new search, all orders", BM_NewSearchAllOrders)
        ->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("SalesLedger/parts: read all orders", BM_ReadAllOrders)
        ->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("SalesLedger/heading sort, all orders, address", BM_SortAllByAddress)
        ->Unit(benchmark::kMillisecond)->Iterations(4);
    benchmark::RegisterBenchmark("SalesLedger/heading sort, all orders, money", BM_SortAllByMoney)
        ->Unit(benchmark::kMillisecond)->Iterations(4);
    benchmark::RegisterBenchmark("SalesLedger/heading sort, all orders, date", BM_SortAllByDate)
        ->Unit(benchmark::kMillisecond)->Iterations(4);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!MsgBox::recorded().empty())
        std::fprintf(stderr, "boxes shown: %d, first: %s\n", int(MsgBox::recorded().size()),
                     qPrintable(MsgBox::recorded().front().text));
    gLedger->hide();
    gConnection.reset();
    return 0;
}
