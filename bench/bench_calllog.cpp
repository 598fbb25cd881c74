// The call log and the system reset on a standard-edition file with 200,000 customers, 1,000,000 orders over
// three years (two lines each; some customers with thousands of orders), 10,000 stock documents and 1,000,000
// logged calls (seven in ten from a customer's number, the busy customers calling most), as an operator meets
// them: the file is written beforehand by a separate process and never analysed; each figure's first run is cold
// (the file's pages dropped from the system's cache, the connection opened again) beside the warm median and
// beside a bare sqlite3_step loop over the same statements. The log loads when it opens, whatever
// AutoDataRefresh says.
// Run: cmake -DDORVEX_BENCH=ON, build bench_calllog, ./bench/bench_calllog (BENCH_CALLLOG_DB=<file> keeps the
// written file between runs; the reset runs on a copy of it).
#include "Connection.h"
#include "SqlCipherConnection.h"
#include "TestDb.h"
#include "core/Globals.h"
#include "core/ResetSystem.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"
#include "telephony/frmHistoryCall.h"

#include "BenchPaint.h"
#include "BenchSqlite.h"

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
    exec(db, "INSERT INTO Sender(name,phone,detail) VALUES('送水员','1','')");
    exec(db, "INSERT INTO Product(name,unit,detail,price,IsContainer) VALUES('空桶','个','',30,'1')");
    exec(db, "INSERT INTO Product(name,unit,detail,price) VALUES('纯净水','桶','',12.5)");
    BenchData::OrderPlan plan;
    plan.customers = kCustomers;
    plan.orders = kOrders;
    plan.withLines = true;
    if (!BenchData::insertOrders(db, rng, plan)) return false;
    sqlite3_stmt* store = nullptr;
    sqlite3_stmt* sline = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Store(PaperID,CreateDate,TotalAmount,TotalMoney,Detail) "
                           "VALUES(?,'2025-01-01',10,100,'')", -1, &store, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Store_Detail(StoreID,ProductID,Price,MyAmount,MyMoney) VALUES(?,2,10,5,50)",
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
    BenchData::CustomerSpread caller(kCustomers);
    const QDateTime t0(QDate::currentDate().addDays(-365), QTime(8, 0));
    for (int n = 0; n < kCalls; ++n) {
        const QByteArray number = (pct(rng) < 7 ? BenchData::phoneOf(caller(rng)) : QStringLiteral("0571%1").arg(n)).toUtf8();
        const QByteArray when = t0.addSecs(qint64(n) * 31).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        sqlite3_bind_text(call, 1, number.constData(), number.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(call, 2, when.constData(), when.size(), SQLITE_TRANSIENT);
        if (sqlite3_step(call) != SQLITE_DONE) return false;
        sqlite3_reset(call);
    }
    sqlite3_finalize(call);
    return exec(db, "COMMIT");
}

using BenchSqlite::handle;

frmHistoryCall* gLog = nullptr;
void paint() { BenchPaint::visible(gLog->dbgMain->view()->viewport()); }
double rows() { return gLog->dbgMain->rowCount(); }

void registerAll()
{
    using BenchSqlite::add;
    add({"CallLog/open", [] {
             gLog->Form_Load();
             paint();
         }, nullptr, nullptr, 3, true, rows});
    add({"CallLog/refresh, row 500000 kept", [] {
             gLog->DataRefresh();
             paint();
         }, [] {
             if (gLog->dbgMain->rowCount() == 0) gLog->DataRefresh();
             gLog->dbgMain->setBookmark(500000);
         }, nullptr, 3, true, rows});
    // Heading clicks on "客户姓名" (ascending and descending alternate).
    add({"CallLog/heading sort 客户姓名", [] {
             emit gLog->dbgMain->HeadClick(3);
             paint();
         }, [] {
             if (gLog->dbgMain->rowCount() == 0) gLog->DataRefresh();
         }, nullptr, 4, true, rows});
    add({"CallLog/paint, statements run", [] {
             const int before = BenchSqlite::gCounting->statements;
             paint();
             if (BenchSqlite::gCounting->statements != before) std::fprintf(stderr, "painting ran statements\n");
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
    if (!BenchSqlite::prepareFile(dir, "BENCH_CALLLOG_DB",
                                  QStringLiteral("writing %1 customers, %2 orders, %3 stock documents, %4 calls...")
                                      .arg(kCustomers).arg(kOrders).arg(kStores).arg(kCalls)))
        return 1;
    // The reset's files: copies, their pages dropped from the cache as the file's own.
    const QString resetPath = dir.filePath(QStringLiteral("reset.db"));
    const QString barePath = dir.filePath(QStringLiteral("bare.db"));
    gConnection.reset();
    QFile::copy(BenchSqlite::gPath, resetPath);
    QFile::copy(BenchSqlite::gPath, barePath);
    BenchSqlite::dropCache(resetPath);
    BenchSqlite::dropCache(barePath);
    BenchSqlite::openDatabase(true);

    gLog = frmHistoryCall::instance();
    gLog->resize(1400, 900);
    gLog->show();   // loads the log: the first run below is cold again
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gLog->hide();

    // The reset on its copy (both questions answered Yes), beside the seven deletes run bare on the other copy;
    // both on files whose pages are not in the cache.
    DbError e;
    gConnection = SqlCipherConnection::open(resetPath, TestDb::sqlitePassword(), &e);
    QElapsedTimer t;
    t.start();
    ResetSystem();
    const qint64 program = t.elapsed();
    gConnection = SqlCipherConnection::open(barePath, TestDb::sqlitePassword(), &e);
    sqlite3* bare = static_cast<SqlCipherConnection*>(gConnection.get())->handle();
    t.restart();
    exec(bare, "BEGIN; Delete from Sender; delete from Product; delete from Customer; delete from sale; "
               "delete from sale_detail; delete from store; delete from store_detail; COMMIT;");
    const qint64 bareMs = t.elapsed();
    gConnection.reset();
    BenchSqlite::printSummary();
    std::printf("reset (cold copy): %lld ms; the seven deletes bare (cold copy): %lld ms; ratio %.2f\n", program, bareMs,
                bareMs ? double(program) / double(bareMs) : 0.0);
    for (const MsgBox::Shown& b : MsgBox::recorded()) std::fprintf(stderr, "box: %s | %s\n", qPrintable(b.title), qPrintable(b.text));
    return 0;
}
