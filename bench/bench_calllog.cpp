// The call log and the system reset on a standard-edition file with 200,000 customers, 1,000,000 orders (two
// lines each), 10,000 stock documents and 1,000,000 logged calls (seven in ten from a customer's number).
// The file is written beforehand and not analysed (the program never runs ANALYZE). Each figure stands
// beside a bare engine loop over the same statement in the same run.
// Run: cmake -DDORVEX_BENCH=ON, build bench_calllog, ./bench/bench_calllog (BENCH_CALLLOG_DB=file keeps the
// populated file between runs; the reset runs on a copy of it).
#include "Connection.h"
#include "SqlCipherConnection.h"
#include "TestDb.h"
#include "core/Globals.h"
#include "core/ResetSystem.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"
#include "telephony/frmHistoryCall.h"

#include "BenchData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

namespace {

constexpr int kCustomers = 200000;
constexpr int kOrders = 1000000;
constexpr int kStores = 10000;
constexpr int kCalls = 1000000;

using BenchData::exec;

bool populate(sqlite3* db)
{
    std::mt19937 rng(7);
    exec(db, "BEGIN");
    if (!BenchData::insertCustomers(db, kCustomers, 50)) return false;
    sqlite3_stmt* sale = nullptr;
    sqlite3_stmt* line = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Sale(CustomerID,SenderID,UserID,TotalAmount,TotalMoney,TotalContainer,CreateDate,"
                           "FinishFlag,StationID) VALUES(?,1,1,2,25,1,?,'1',1)", -1, &sale, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Sale_Detail(SaleID,ProductID,Price,MyAmount,MyMoney,IsContainer) "
                           "VALUES(?,?,12.5,1,12.5,?)", -1, &line, nullptr);
    std::uniform_int_distribution<int> cust(1, kCustomers);
    const QDate start = QDate::currentDate().addDays(-730);
    for (int n = 0; n < kOrders; ++n) {
        const QByteArray date = start.addDays(int(qint64(n) * 729 / kOrders)).toString(Qt::ISODate).toUtf8();
        sqlite3_bind_int(sale, 1, cust(rng));
        sqlite3_bind_text(sale, 2, date.constData(), date.size(), SQLITE_TRANSIENT);
        if (sqlite3_step(sale) != SQLITE_DONE) return false;
        sqlite3_reset(sale);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (int bottle = 0; bottle < 2; ++bottle) {
            sqlite3_bind_int64(line, 1, id);
            sqlite3_bind_int(line, 2, bottle + 1);
            sqlite3_bind_text(line, 3, bottle ? "1" : "0", 1, SQLITE_STATIC);
            sqlite3_step(line);
            sqlite3_reset(line);
        }
    }
    sqlite3_finalize(sale);
    sqlite3_finalize(line);
    exec(db, "INSERT INTO Sender(name,phone,detail) VALUES('送水员','1','')");
    exec(db, "INSERT INTO Product(name,unit,detail,price) VALUES('纯净水','桶','',12.5)");
    sqlite3_stmt* store = nullptr;
    sqlite3_stmt* sline = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Store(PaperID,CreateDate,TotalAmount,TotalMoney,Detail) "
                           "VALUES(?,'2025-01-01',10,100,'')", -1, &store, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Store_Detail(StoreID,ProductID,Price,MyAmount,MyMoney) VALUES(?,1,10,5,50)",
                       -1, &sline, nullptr);
    for (int n = 0; n < kStores; ++n) {
        const QByteArray paper = QByteArray("R") + QByteArray::number(n);
        sqlite3_bind_text(store, 1, paper.constData(), paper.size(), SQLITE_TRANSIENT);
        sqlite3_step(store);
        sqlite3_reset(store);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (int i = 0; i < 2; ++i) {
            sqlite3_bind_int64(sline, 1, id);
            sqlite3_step(sline);
            sqlite3_reset(sline);
        }
    }
    sqlite3_finalize(store);
    sqlite3_finalize(sline);
    sqlite3_stmt* call = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Call(PhoneNumber,CreateDate) VALUES(?,?)", -1, &call, nullptr);
    std::uniform_int_distribution<int> pct(0, 9);
    const QDateTime t0(QDate::currentDate().addDays(-365), QTime(8, 0));
    for (int n = 0; n < kCalls; ++n) {
        const QByteArray number = (pct(rng) < 7 ? BenchData::phoneOf(cust(rng)) : QStringLiteral("0571%1").arg(n)).toUtf8();
        const QByteArray when = t0.addSecs(qint64(n) * 31).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        sqlite3_bind_text(call, 1, number.constData(), number.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(call, 2, when.constData(), when.size(), SQLITE_TRANSIENT);
        if (sqlite3_step(call) != SQLITE_DONE) return false;
        sqlite3_reset(call);
    }
    sqlite3_finalize(call);
    return exec(db, "COMMIT");
}

double statusMB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(key)) return l.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

sqlite3* handle() { return static_cast<SqlCipherConnection*>(gConnection.get())->handle(); }

frmHistoryCall* gLog = nullptr;
void paint() { gLog->dbgMain->view()->viewport()->repaint(); }

// The bare engine: the same statement stepped through, every column read.
int bareLoop(const QByteArray& sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(handle(), sql.constData(), -1, &st, nullptr);
    int rows = 0;
    qint64 sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < 5; ++c) sink += sqlite3_column_bytes(st, c);
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sink);
    return rows;
}

QByteArray logStatement(const char* order)
{
    return gLog->curShortSQL.text().toUtf8() + order;
}

void BM_Open(benchmark::State& state)
{
    double peak = 0;
    for (auto _ : state) {
        resetPeak();
        gLog->Form_Load();
        paint();
        peak = qMax(peak, statusMB("VmHWM:"));
    }
    state.counters["rows"] = gLog->dbgMain->rowCount();
    state.counters["peak RSS MB"] = peak;
}

void BM_Refresh(benchmark::State& state)
{
    gLog->Form_Load();
    gLog->dbgMain->setBookmark(500000);
    for (auto _ : state) {
        gLog->DataRefresh();
        paint();
    }
    state.counters["rows"] = gLog->dbgMain->rowCount();
    state.counters["RSS MB"] = statusMB("VmRSS:");
}

void BM_BareOpen(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state) rows = bareLoop(logStatement(" ORDER BY a.ID Asc"));
    state.counters["rows"] = rows;
}

// Heading clicks on "客户姓名" (ascending and descending alternate).
void BM_SortByName(benchmark::State& state)
{
    gLog->Form_Load();
    resetPeak();
    for (auto _ : state) {
        emit gLog->dbgMain->HeadClick(3);
        paint();
    }
    state.counters["rows"] = gLog->dbgMain->rowCount();
    state.counters["peak RSS MB"] = statusMB("VmHWM:");
}

void BM_BareSortByName(benchmark::State& state)
{
    int rows = 0;
    bool asc = true;
    for (auto _ : state) {
        rows = bareLoop(logStatement(asc ? " ORDER BY b.Name Asc" : " ORDER BY b.Name Desc"));
        asc = !asc;
    }
    state.counters["rows"] = rows;
}

// Statements run on the open connection; the call log's window counts them.
int gStatements = 0;
int traceStatement(unsigned, void*, void*, void*)
{
    ++gStatements;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MsgBox::startRecording();
    gCurrentUserID = 1;
    QTemporaryDir dir;
    const QString keep = qEnvironmentVariable("BENCH_CALLLOG_DB");
    const QString path = keep.isEmpty() ? dir.filePath(QStringLiteral("bench.db")) : keep;
    if (keep.isEmpty() || !QFile::exists(keep)) {
        if (!TestDb::createSqliteFile(path)) return 1;
        DbError e;
        auto c = SqlCipherConnection::open(path, TestDb::sqlitePassword(), &e);
        if (!c) return 1;
        std::fprintf(stderr, "populating %d customers, %d orders, %d stock documents, %d calls...\n", kCustomers,
                     kOrders, kStores, kCalls);
        if (!populate(c->handle())) return 1;
    }
    // The reset's file: a copy, written beforehand as the rest.
    const QString resetPath = dir.filePath(QStringLiteral("reset.db"));
    const QString barePath = dir.filePath(QStringLiteral("bare.db"));
    QFile::copy(path, resetPath);
    QFile::copy(path, barePath);

    DbError e;
    gConnection = SqlCipherConnection::open(path, TestDb::sqlitePassword(), &e);
    if (!gConnection) return 1;
    gLog = frmHistoryCall::instance();
    gLog->resize(1400, 900);
    gLog->show();   // loads the log once: the first reading on a new connection

    // The query plan: the customer side must be found through IX_Customer_Phone.
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(handle(), ("EXPLAIN QUERY PLAN " + logStatement(" ORDER BY a.ID Asc")).constData(), -1, &st,
                           nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            std::fprintf(stderr, "plan: %s\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
    }
    // Cold: a new connection (empty page cache) opening the log.
    gConnection.reset();
    gConnection = SqlCipherConnection::open(path, TestDb::sqlitePassword(), &e);
    sqlite3_trace_v2(handle(), SQLITE_TRACE_STMT, traceStatement, nullptr);
    QElapsedTimer t;
    t.start();
    gLog->Form_Load();
    paint();
    std::fprintf(stderr, "cold open (new connection): %lld ms, %d rows, %d statement(s), RSS %.0f MB\n",
                 t.elapsed(), gLog->dbgMain->rowCount(), gStatements, statusMB("VmRSS:"));
    gStatements = 0;
    paint();
    std::fprintf(stderr, "statements run by painting: %d\n", gStatements);
    // The bare engine loop on a new connection of its own, for the cold ratio.
    {
        auto keepOpen = std::move(gConnection);
        gConnection = SqlCipherConnection::open(path, TestDb::sqlitePassword(), &e);
        t.restart();
        const int rows = bareLoop(logStatement(" ORDER BY a.ID Asc"));
        std::fprintf(stderr, "cold bare engine loop (new connection): %lld ms, %d rows\n", t.elapsed(), rows);
        gConnection = std::move(keepOpen);
    }

    benchmark::RegisterBenchmark("CallLog/open", BM_Open)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("CallLog/refresh", BM_Refresh)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("CallLog/bare engine loop, open", BM_BareOpen)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("CallLog/heading sort 客户姓名", BM_SortByName)->Unit(benchmark::kMillisecond)->Iterations(4);
    benchmark::RegisterBenchmark("CallLog/bare engine loop, sort by name", BM_BareSortByName)
        ->Unit(benchmark::kMillisecond)->Iterations(4);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gLog->hide();

    // The reset on its copy (both questions answered Yes), beside the seven deletes run bare on the other copy.
    gConnection = SqlCipherConnection::open(resetPath, TestDb::sqlitePassword(), &e);
    t.restart();
    ResetSystem();
    const qint64 program = t.elapsed();
    gConnection = SqlCipherConnection::open(barePath, TestDb::sqlitePassword(), &e);
    t.restart();
    exec(handle(), "BEGIN; Delete from Sender; delete from Product; delete from Customer; delete from sale; "
                   "delete from sale_detail; delete from store; delete from store_detail; COMMIT;");
    const qint64 bare = t.elapsed();
    std::fprintf(stderr, "reset: %lld ms; the seven deletes bare: %lld ms (ratio %.2f)\n", program, bare,
                 bare ? double(program) / double(bare) : 0.0);
    for (const MsgBox::Shown& b : MsgBox::recorded()) std::fprintf(stderr, "box: %s | %s\n", qPrintable(b.title), qPrintable(b.text));
    gConnection.reset();
    return 0;
}
