// The customer list on a standard-edition database with 200,000 customers (every 50th disabled): opening
// (first read after connecting, and again), refreshing, heading sorts, filters, switching one customer off
// or on, painting, and the print preview of the whole list. Each figure next to a bare sqlite3_step loop over
// the same rows in the same run.
// Run: cmake -DDORVEX_BENCH=ON, build bench_customers, QT_QPA_PLATFORM=offscreen ./bench/bench_customers
// (BENCH_CUSTOMERS_DB names a file to keep the database in and reuse on the next run).
#include "Connection.h"
#include "SqlCipherConnection.h"
#include "TestDb.h"
#include "core/Globals.h"
#include "core/PrintSetup.h"
#include "masterdata/frmCustomerAdmin.h"
#include "mDatabase.h"
#include "platform/GridPrinter.h"
#include "platform/MsgBox.h"

#include "BenchData.h"
#include "CountingConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kCustomers = 200000;

using Counting = CountingConnection;

QString gPath;
Counting* gCounting = nullptr;
frmCustomerAdmin* gList = nullptr;

bool connect()
{
    gConnection.reset();
    DbError e;
    std::unique_ptr<SqlCipherConnection> c = SqlCipherConnection::open(gPath, TestDb::sqlitePassword(), &e);
    if (!c) return false;
    auto counting = std::make_unique<Counting>(std::move(c));
    gCounting = counting.get();
    gConnection = std::move(counting);
    return true;
}

using BenchData::resetPeak;
using BenchData::statusMB;

// Draws the visible part of the list (row styles included), as the screen would.
void paint() { benchmark::DoNotOptimize(gList->dbgMain->view()->viewport()->grab()); }

// The bare engine: every row and column of the list's statement, read with sqlite3_step.
void BM_BareLoop(benchmark::State& state)
{
    sqlite3* db = gCounting->handle();
    qint64 sum = 0;
    int rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Customer ORDER BY ID Asc", -1, &st, nullptr);
        rows = 0;
        const int cols = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < cols; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_INTEGER) sum += sqlite3_column_int64(st, c);
                else sum += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0);
            }
            ++rows;
        }
        sqlite3_finalize(st);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["rows"] = rows;
}

// Opening the list. "first read" reconnects before each opening, so the engine's page cache is empty.
// The growth is that of the first opening in the run, from an empty list.
void listOpen(benchmark::State& state, bool reconnect)
{
    static double growth = -1;
    for (auto _ : state) {
        state.PauseTiming();
        gList->close();
        if (reconnect && !connect()) state.SkipWithError("reconnect failed");
        const double before = statusMB("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        gList->show();   // a closed list loads again when it is shown
        paint();
        if (growth < 0) growth = statusMB("VmHWM:") - before;
    }
    state.counters["rows"] = gList->dbgMain->rowCount();
    if (reconnect) state.counters["growth MB"] = growth;
}
void BM_OpenFirstRead(benchmark::State& state) { listOpen(state, true); }
void BM_OpenAgain(benchmark::State& state) { listOpen(state, false); }

void BM_Refresh(benchmark::State& state)
{
    gList->dbgMain->setBookmark(120000);
    for (auto _ : state) {
        gList->DataRefresh();
        paint();
    }
    state.counters["kept row"] = gList->dbgMain->Bookmark();
}

void headingSort(benchmark::State& state, int column)
{
    resetPeak();
    for (auto _ : state) {
        emit gList->dbgMain->HeadClick(column);
        paint();
    }
    state.counters["rows"] = gList->dbgMain->rowCount();
    state.counters["peak RSS MB"] = statusMB("VmHWM:");
}
void BM_SortByAddress(benchmark::State& state) { headingSort(state, 5); }
void BM_SortByName(benchmark::State& state) { headingSort(state, 2); }
void BM_SortByDate(benchmark::State& state) { headingSort(state, 4); }

// A filter as the filter dialog writes it, then the refresh.
void filtered(benchmark::State& state, const Sql& filter)
{
    for (auto _ : state) {
        gList->curFilterSQL = filter;
        gList->DataRefresh();
        paint();
    }
    state.counters["rows"] = gList->dbgMain->rowCount();
    gList->curFilterSQL.clear();
    gList->DataRefresh();
}
void BM_FilterAccountEquals(benchmark::State& state) { filtered(state, Sql(" WHERE  Account=?", {qint64(40000)})); }
void BM_FilterAddressContains(benchmark::State& state)
{
    filtered(state, Sql(" WHERE  Address Like ? ", {QStringLiteral("%路19999%")}));
}

// Switching the current customer off (and on again in the next round), with the refresh.
void BM_SwitchOne(benchmark::State& state)
{
    gList->curSortSQL = Sql(" ORDER BY ID Asc");
    gList->DataRefresh();
    gList->dbgMain->setBookmark(100000);
    for (auto _ : state) {
        gList->DeleteData();
        paint();
    }
    state.counters["kept row"] = gList->dbgMain->Bookmark();
}

// Painting the list reads nothing from the database.
void BM_PaintOnly(benchmark::State& state)
{
    int during = 0;
    qint64 row = 0;
    for (auto _ : state) {
        const int before = gCounting->statements;
        ++row;
        gList->dbgMain->view()->scrollTo(gList->dbgMain->view()->model()->index(row * 3989 % kCustomers, 1));
        paint();
        during += gCounting->statements - before;
    }
    state.counters["statements"] = during;
}

// The print preview of every customer: every page is laid out when the preview opens.
void BM_PreviewAll(benchmark::State& state)
{
    if (gList->dbgMain->rowCount() == 0) gList->DataRefresh();   // run alone: the whole list first
    int pages = 0;
    double growth = 0;
    Modal::setHandler([&](QWidget* w) {
        if (auto* p = w->findChild<QPrintPreviewWidget*>()) pages = p->pageCount();
        return 0;
    });
    for (auto _ : state) {
        state.PauseTiming();
        const double before = statusMB("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        gList->PrintPreview();
        growth = qMax(growth, statusMB("VmHWM:") - before);
    }
    Modal::setHandler(nullptr);
    state.counters["pages"] = pages;
    state.counters["growth MB"] = growth;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MsgBox::startRecording();   // every question answered Yes
    gCurrentUserID = 1;
    QTemporaryDir dir;
    const QString keep = qEnvironmentVariable("BENCH_CUSTOMERS_DB");
    gPath = keep.isEmpty() ? dir.filePath(QStringLiteral("bench.db")) : keep;
    if (keep.isEmpty() || !QFile::exists(keep)) {
        if (!TestDb::createSqliteFile(gPath)) return 1;
        DbError e;
        std::unique_ptr<SqlCipherConnection> c = SqlCipherConnection::open(gPath, TestDb::sqlitePassword(), &e);
        if (!c) return 1;
        std::fprintf(stderr, "writing %d customers...\n", kCustomers);
        BenchData::exec(c->handle(), "BEGIN");
        if (!BenchData::insertCustomers(c->handle(), kCustomers, 50)) return 1;
        if (!BenchData::exec(c->handle(), "COMMIT")) return 1;
    }
    if (!connect()) return 1;
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("0"));   // the list is shown empty first
    // A printer is needed for the preview: the preview goes to a PDF printer.
    GridPrinter::setPrinterProbe([] { return true; });

    gList = frmCustomerAdmin::instance();
    gList->resize(1400, 900);
    gList->show();
    gList->dbgMain->PrintInfo.OutputFileName = dir.filePath(QStringLiteral("preview.pdf"));
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    std::fprintf(stderr, "resident with the empty list: %.0f MB\n", statusMB("VmRSS:"));

    auto reg = [](const char* name, void (*fn)(benchmark::State&), int iterations) {
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->Iterations(iterations);
    };
    reg("Customers/bare sqlite3_step loop, all rows", BM_BareLoop, 5);
    reg("Customers/list opens, first read after connecting", BM_OpenFirstRead, 3);
    reg("Customers/list opens again", BM_OpenAgain, 5);
    reg("Customers/refresh", BM_Refresh, 5);
    reg("Customers/heading sort, address", BM_SortByAddress, 4);
    reg("Customers/heading sort, name", BM_SortByName, 4);
    reg("Customers/heading sort, opening date", BM_SortByDate, 4);
    reg("Customers/filter account =", BM_FilterAccountEquals, 20);
    reg("Customers/filter address contains", BM_FilterAddressContains, 10);
    reg("Customers/switch one customer, with refresh", BM_SwitchOne, 6);
    reg("Customers/paint, statements run", BM_PaintOnly, 50);
    reg("Customers/print preview, whole list", BM_PreviewAll, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!MsgBox::recorded().empty())
        std::fprintf(stderr, "boxes shown: %d, first: %s\n", int(MsgBox::recorded().size()),
                     qPrintable(MsgBox::recorded().front().text));
    gList->hide();
    gConnection.reset();
    return 0;
}
