// The sale ticket on a standard-edition file with 200,000 customers and 1,000,000 orders over three years (a
// water line and its bottle line each; some customers with thousands of orders), as an operator meets it: the
// file is written beforehand by a separate process; each figure's first run is cold (the file's pages dropped
// from the system's cache, the connection opened again) beside the warm median, and filling stands beside a bare
// sqlite3_step loop over the same statements. Also reading the layout file, printing a ticket to PDF (its cold
// run includes loading the fonts), opening the layout editor.
// Run: cmake -DDORVEX_BENCH=ON, build bench_ticket, ./bench/bench_ticket
// (BENCH_TICKET_DB=<file> keeps the written file for the next run).
#include "Connection.h"
#include "SqlCipherConnection.h"
#include "TestDb.h"
#include "core/Globals.h"
#include "mDatabase.h"
#include "platform/GridPrinter.h"
#include "platform/MsgBox.h"
#include "platform/ReportDesigner.h"
#include "sales/SaleTicket.h"
#include "sales/frmSalePrintSetup.h"

#include "BenchSqlite.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

namespace {

constexpr int kCustomers = 200000;
constexpr int kOrders = 1000000;

using BenchData::exec;

bool populate(sqlite3* db)
{
    std::mt19937 rng(7);
    exec(db, "BEGIN");
    if (!BenchData::insertCustomers(db, kCustomers)) return false;
    exec(db, "INSERT INTO Product(Name,Unit,Price,IsContainer,ContainerID,Status) VALUES('空桶','个',30,'1',0,'1')");
    exec(db, "INSERT INTO Product(Name,Unit,Price,IsContainer,ContainerID,Status) VALUES('纯净水','桶',12.5,'0',1,'1')");
    exec(db, "INSERT INTO Sender(Name,Phone,Price,Status) VALUES('老王','139',5,'1')");
    BenchData::OrderPlan plan;
    plan.customers = kCustomers;
    plan.orders = kOrders;
    plan.withLines = true;
    plan.detail = "上午送";
    return BenchData::insertOrders(db, rng, plan) && exec(db, "COMMIT");
}

long gOrder = 0;
void pickOrder()
{
    static std::mt19937 rng(11);
    gOrder = std::uniform_int_distribution<long>(1, kOrders)(rng);
}

int gStatements = 0;

void registerAll()
{
    using BenchSqlite::add;
    add({"Ticket/fill", [] {
             ReportLayout layout = SaleTicketBuiltInLayout();
             QString error;
             const int before = BenchSqlite::gCounting->statements;
             if (!FillSaleTicket(layout, gOrder, &error)) std::fprintf(stderr, "%s\n", qPrintable(error));
             gStatements = BenchSqlite::gCounting->statements - before;
         }, pickOrder, nullptr, 20, true, [] { return double(gStatements); }});
    add({"Ticket/read layout file", [] { benchmark::DoNotOptimize(LoadSaleTicketLayout()); }, nullptr, nullptr, 20,
         false, nullptr});
    // Laying out and writing the page outweighs its reads: no bare loop stands beside it.
    add({"Ticket/print to PDF", [] { PrintSaleReport(gOrder); }, pickOrder, [] { return -1.0; }, 10, true, nullptr});
    add({"Ticket/open the layout editor", [] {
             frmSalePrintSetup w;
             w.Form_Load();
             w.show();
             w.repaint();
             w.ardMain->viewport()->repaint();
         }, nullptr, nullptr, 10, false, nullptr});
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
    if (!BenchSqlite::prepareFile(dir, "BENCH_TICKET_DB",
                                  QStringLiteral("writing %1 customers and %2 orders...").arg(kCustomers).arg(kOrders)))
        return 1;
    GridPrinter::setPrinterProbe([] { return true; });
    // A saved layout with every field shown, as the editor writes it.
    SetSaleTicketPath(dir.filePath(QStringLiteral("sale.rpx")));
    ReportLayout saved = SaleTicketBuiltInLayout();
    for (ReportLabel& l : saved.labels) l.visible = true;
    saved.save(SaleTicketPath());
    ReportRun::setOutputFileName(dir.filePath(QStringLiteral("ticket.pdf")));
    BenchSqlite::note("\"rows\" of the fill: the statements it runs.");
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchSqlite::printSummary();
    if (!MsgBox::recorded().empty())
        std::fprintf(stderr, "boxes shown: %d, first: %s\n", int(MsgBox::recorded().size()),
                     qPrintable(MsgBox::recorded().front().text));
    gConnection.reset();
    return 0;
}
