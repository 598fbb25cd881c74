// The customer list on a standard-edition file with 200,000 customers (every 50th disabled), as an operator
// meets it: the file is written beforehand by a separate process; each figure's first run is cold (the file's
// pages dropped from the system's cache, the connection opened again) beside the warm median and beside a bare
// sqlite3_step loop over the same statements. AutoDataRefresh is off as delivered: the list is measured as the
// window opening plus the refresh command, timed together. Also: refreshing, heading sorts, filters, switching
// one customer off or on, painting, and the print preview of the whole list.
// Run: cmake -DDORVEX_BENCH=ON, build bench_customers, ./bench/bench_customers
// (BENCH_CUSTOMERS_DB=<file> keeps the written file for the next run).
#include "Connection.h"
#include "SqlCipherConnection.h"
#include "TestDb.h"
#include "core/Globals.h"
#include "core/PrintSetup.h"
#include "core/SqlLike.h"
#include "masterdata/frmCustomerAdmin.h"
#include "mDatabase.h"
#include "platform/GridPrinter.h"
#include "platform/MsgBox.h"

#include "BenchPaint.h"
#include "BenchSqlite.h"

#include <QApplication>
#include <QPrintPreviewWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kCustomers = 200000;

bool populate(sqlite3* db)
{
    BenchData::exec(db, "BEGIN");
    return BenchData::insertCustomers(db, kCustomers, 50) && BenchData::exec(db, "COMMIT");
}

frmCustomerAdmin* gList = nullptr;

using BenchData::resetPeak;
using BenchData::statusMB;

void paint() { BenchPaint::visible(gList->dbgMain->view()->viewport()); }
double rows() { return gList->dbgMain->rowCount(); }
// The list shown with its rows, whatever ran before (a measurement run alone finds the window never opened).
void loaded()
{
    gList->show();
    if (gList->dbgMain->rowCount() == 0) gList->DataRefresh();
}

void registerList()
{
    using BenchSqlite::add;
    add({"Customers/open + refresh", [] {
             gList->show();   // a closed list loads again when it is shown
             gList->DataRefresh();
             paint();
         }, [] { gList->close(); }, nullptr, 5, true, rows, true});
    add({"Customers/refresh, row 120000 kept", [] {
             gList->DataRefresh();
             paint();
         }, [] {
             loaded();
             gList->dbgMain->setBookmark(120000);
         }, nullptr, 5, true, rows});
    const struct {
        const char* name;
        int column;
    } sorts[] = {{"address", 5}, {"name", 2}, {"opening date", 4}};
    for (const auto& s : sorts) {
        const int column = s.column;
        add({std::string("Customers/heading sort, ") + s.name, [column] {
                 emit gList->dbgMain->HeadClick(column);
                 paint();
             }, loaded, nullptr, 4, true, rows});
    }
    const struct {
        const char* name;
        Sql filter;
    } filters[] = {{"Customers/filter account =", Sql(" WHERE  Account=?", {qint64(40000)})},
                   // As the filter dialog writes it: letter case folded on both sides, so FoldCase runs on every row.
                   {"Customers/filter address contains", Sql(" WHERE ") + ContainsText(QStringLiteral("Address"),
                                                                                         QStringLiteral("路19999"))}};
    for (const auto& f : filters) {
        const Sql filter = f.filter;
        add({f.name, [filter] {
                 gList->curFilterSQL = filter;
                 gList->DataRefresh();
                 paint();
             }, [] { gList->curFilterSQL.clear(); }, nullptr, 10, true, rows});
    }
    // Switching the current customer off (and on again in the next round), with the refresh: it writes, so
    // no bare loop stands beside it.
    add({"Customers/switch one customer, with refresh", [] {
             gList->DeleteData();
             paint();
         }, [] {
             if (gList->curSortSQL.text() != QLatin1String(" ORDER BY ID Asc") || gList->dbgMain->rowCount() == 0) {
                 gList->curFilterSQL.clear();
                 gList->curSortSQL = Sql(" ORDER BY ID Asc");
                 gList->DataRefresh();
             }
             gList->dbgMain->setBookmark(100000);
         }, nullptr, 6, true, rows});
}

// Painting rows never shown before (scrolled to) reads nothing from the database.
void BM_PaintOnly(benchmark::State& state)
{
    gList->show();
    loaded();
    int during = 0;
    qint64 row = 0;
    for (auto _ : state) {
        const int before = BenchSqlite::gCounting->statements;
        ++row;
        gList->dbgMain->view()->scrollTo(gList->dbgMain->view()->model()->index(row * 3989 % kCustomers, 1));
        paint();
        during += BenchSqlite::gCounting->statements - before;
    }
    state.counters["statements"] = during;
}

// Painting the same rows again (a refresh, an expose, a dialog closing): the cells were drawn before.
void BM_PaintAgain(benchmark::State& state)
{
    gList->show();
    loaded();
    gList->dbgMain->setBookmark(0);
    gList->dbgMain->view()->scrollToTop();
    paint();
    for (auto _ : state) paint();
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
    if (const int rc = BenchSqlite::populateRun(argc, argv, populate); rc >= 0) return rc;
    MsgBox::startRecording();   // every question answered Yes
    gCurrentUserID = 1;
    QTemporaryDir dir;
    if (!BenchSqlite::prepareFile(dir, "BENCH_CUSTOMERS_DB", QStringLiteral("writing %1 customers...").arg(kCustomers)))
        return 1;
    BenchSqlite::noteDeliveredRefresh();
    // A printer is needed for the preview: the preview goes to a PDF printer.
    GridPrinter::setPrinterProbe([] { return true; });

    gList = frmCustomerAdmin::instance();
    gList->resize(1400, 900);
    gList->dbgMain->PrintInfo.OutputFileName = dir.filePath(QStringLiteral("preview.pdf"));
    std::fprintf(stderr, "resident before the list: %.0f MB\n", statusMB("VmRSS:"));

    registerList();
    benchmark::RegisterBenchmark("Customers/paint, statements run", BM_PaintOnly)->Unit(benchmark::kMillisecond)->Iterations(50);
    benchmark::RegisterBenchmark("Customers/paint again, same rows", BM_PaintAgain)->Unit(benchmark::kMillisecond)->Iterations(200);
    benchmark::RegisterBenchmark("Customers/print preview, whole list", BM_PreviewAll)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchSqlite::printSummary();
    if (!MsgBox::recorded().empty())
        std::fprintf(stderr, "boxes shown: %d, first: %s\n", int(MsgBox::recorded().size()),
                     qPrintable(MsgBox::recorded().front().text));
    gList->hide();
    gConnection.reset();
    return 0;
}
