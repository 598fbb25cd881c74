// The sale ticket on a standard-edition database with 200,000 customers and 1,000,000 orders (a water line and
// its bottle line each): filling a ticket cold (a freshly opened file) and warm, beside the same reads as a
// bare engine loop; reading the layout file; rendering a ticket to PDF; opening the layout editor.
// Run: cmake -DDORVEX_BENCH=ON, build bench_ticket, QT_QPA_PLATFORM=offscreen ./bench/bench_ticket
// (BENCH_TICKET_DB names a file to keep the populated database in and reuse).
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

#include "BenchData.h"
#include "CountingConnection.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

namespace {

constexpr int kCustomers = 200000;
constexpr int kOrders = 1000000;

using BenchData::exec;

QString gPath;
QTemporaryDir* gDir = nullptr;

bool populate(sqlite3* db)
{
    std::mt19937 rng(7);
    exec(db, "BEGIN");
    if (!BenchData::insertCustomers(db, kCustomers)) return false;
    exec(db, "INSERT INTO Product(Name,Unit,Price,IsContainer,ContainerID,Status) VALUES('空桶','个',30,'1',0,'1')");
    exec(db, "INSERT INTO Product(Name,Unit,Price,IsContainer,ContainerID,Status) VALUES('纯净水','桶',12.5,'0',1,'1')");
    exec(db, "INSERT INTO Sender(Name,Phone,Price,Status) VALUES('老王','139',5,'1')");
    sqlite3_stmt* sale = nullptr;
    sqlite3_stmt* line = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Sale(CustomerID,SenderID,UserID,TotalAmount,TotalMoney,TotalContainer,InMoney,"
                           "OutAmount,InContainer,TransferFee,Detail,CreateDate,FinishFlag,StationID) "
                           "VALUES(?,1,1,?,?,?,0,0,0,0,'上午送','2025-06-01','1',1)", -1, &sale, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Sale_Detail(SaleID,ProductID,Price,MyAmount,MyMoney,IsContainer) "
                           "VALUES(?,?,?,?,?,?)", -1, &line, nullptr);
    std::uniform_int_distribution<int> cust(1, kCustomers), qty(1, 4);
    for (int n = 0; n < kOrders; ++n) {
        const int q = qty(rng);
        sqlite3_bind_int(sale, 1, cust(rng));
        sqlite3_bind_int(sale, 2, q);
        sqlite3_bind_double(sale, 3, 12.5 * q);
        sqlite3_bind_int(sale, 4, q);
        if (sqlite3_step(sale) != SQLITE_DONE) return false;
        sqlite3_reset(sale);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (int bottle = 0; bottle < 2; ++bottle) {
            sqlite3_bind_int64(line, 1, id);
            sqlite3_bind_int(line, 2, bottle ? 1 : 2);
            sqlite3_bind_double(line, 3, bottle ? 30 : 12.5);
            sqlite3_bind_int(line, 4, q);
            sqlite3_bind_double(line, 5, bottle ? 0 : 12.5 * q);
            sqlite3_bind_text(line, 6, bottle ? "1" : "0", 1, SQLITE_STATIC);
            sqlite3_step(line);
            sqlite3_reset(line);
        }
    }
    sqlite3_finalize(sale);
    sqlite3_finalize(line);
    return exec(db, "COMMIT");
}


CountingConnection* gCounting = nullptr;

void openProgramConnection()
{
    gConnection.reset();
    DbError e;
    auto c = SqlCipherConnection::open(gPath, TestDb::sqlitePassword(), &e);
    if (!c) std::abort();
    auto counting = std::make_unique<CountingConnection>(std::move(c));
    gCounting = counting.get();
    gConnection = std::move(counting);
}

long randomOrder()
{
    static std::mt19937 rng(11);
    return std::uniform_int_distribution<long>(1, kOrders)(rng);
}

void fillOnce(benchmark::State& state)
{
    ReportLayout layout = SaleTicketBuiltInLayout();
    QString error;
    const int before = gCounting->statements;
    if (!FillSaleTicket(layout, randomOrder(), &error)) state.SkipWithError(qPrintable(error));
    state.counters["statements"] = gCounting->statements - before;
}

// Cold: each fill on a freshly opened file (empty page cache of the engine).
void BM_FillCold(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        openProgramConnection();
        state.ResumeTiming();
        fillOnce(state);
    }
}

void BM_FillWarm(benchmark::State& state)
{
    openProgramConnection();
    for (int i = 0; i < 200; ++i) {
        ReportLayout l = SaleTicketBuiltInLayout();
        QString e;
        FillSaleTicket(l, randomOrder(), &e);
    }
    for (auto _ : state) fillOnce(state);
}

// The same reads straight through the engine: the order, its station, customer, operator, delivery man,
// its product lines and their products, each a prepared statement reading every column.
void BM_BareEngineReads(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(gPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray key = TestDb::sqlitePassword().toUtf8();
    sqlite3_key(db, key.constData(), key.size());
    const char* const byId[] = {"SELECT * FROM Sale WHERE ID=?", "SELECT * FROM Station WHERE ID=?",
                                "SELECT * FROM Customer WHERE ID=?", "SELECT * FROM SysUser WHERE ID=?",
                                "SELECT * FROM Sender WHERE ID=?"};
    auto readAll = [&](const char* sql, sqlite3_int64 id, std::vector<sqlite3_int64>* firstInts) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, id);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            if (firstInts) firstInts->push_back(sqlite3_column_int64(st, 1));
        }
        sqlite3_finalize(st);
    };
    for (auto _ : state) {
        const long id = randomOrder();
        std::vector<sqlite3_int64> sale, products;
        readAll(byId[0], id, &sale);
        readAll(byId[1], 1, nullptr);
        readAll(byId[2], sale.empty() ? 0 : sale.front(), nullptr);
        readAll(byId[3], 1, nullptr);
        readAll(byId[4], 1, nullptr);
        readAll("SELECT * FROM Sale_Detail WHERE IsContainer='0' AND SaleID=?", id, &products);
        for (sqlite3_int64 p : products) readAll("SELECT * FROM Product WHERE ID=?", p, nullptr);
    }
    sqlite3_close(db);
}

void BM_ReadLayout(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(LoadSaleTicketLayout());
}

void BM_RenderPdf(benchmark::State& state)
{
    openProgramConnection();
    ReportRun::setOutputFileName(gDir->filePath(QStringLiteral("ticket.pdf")));
    PrintSaleReport(randomOrder());   // the first print loads the fonts
    for (auto _ : state) PrintSaleReport(randomOrder());
}

void BM_EditorOpen(benchmark::State& state)
{
    for (auto _ : state) {
        frmSalePrintSetup w;
        w.Form_Load();
        w.show();
        w.repaint();
        w.ardMain->viewport()->repaint();
        state.PauseTiming();
        w.hide();
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MsgBox::startRecording();
    gCurrentUserID = 1;
    QTemporaryDir dir;
    gDir = &dir;
    const QString keep = qEnvironmentVariable("BENCH_TICKET_DB");
    gPath = keep.isEmpty() ? dir.filePath(QStringLiteral("bench.db")) : keep;
    if (keep.isEmpty() || !QFile::exists(keep)) {
        if (!TestDb::createSqliteFile(gPath)) return 1;
        DbError e;
        auto c = SqlCipherConnection::open(gPath, TestDb::sqlitePassword(), &e);
        if (!c) return 1;
        std::fprintf(stderr, "populating %d customers and %d orders...\n", kCustomers, kOrders);
        if (!populate(c->handle())) return 1;
    }
    GridPrinter::setPrinterProbe([] { return true; });
    // A saved layout with every field shown, as the editor writes it.
    SetSaleTicketPath(dir.filePath(QStringLiteral("sale.rpx")));
    ReportLayout saved = SaleTicketBuiltInLayout();
    for (ReportLabel& l : saved.labels) l.visible = true;
    saved.save(SaleTicketPath());
    openProgramConnection();

    benchmark::RegisterBenchmark("Ticket/fill, cold file", BM_FillCold)->Unit(benchmark::kMillisecond)->Iterations(20);
    benchmark::RegisterBenchmark("Ticket/fill, warm", BM_FillWarm)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Ticket/bare engine, same reads", BM_BareEngineReads)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Ticket/read layout file", BM_ReadLayout)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Ticket/print to PDF after the first", BM_RenderPdf)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Ticket/open the layout editor", BM_EditorOpen)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!MsgBox::recorded().empty())
        std::fprintf(stderr, "boxes shown: %d, first: %s\n", int(MsgBox::recorded().size()),
                     qPrintable(MsgBox::recorded().front().text));
    gConnection.reset();
    return 0;
}
