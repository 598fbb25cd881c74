// The day report and the day closing on a standard-edition file with 1,000,000 orders over four years (10,000
// of them open: the last week's, and older ones still owing money or bottles; some customers with thousands of
// orders), a generated stock issue for each booked order, 50 products and their monthly receipts, as an
// operator meets them: the file is written beforehand by a separate process and never analysed.
//  - the day report: its first run cold (the file's pages dropped from the system's cache, the connection
//    opened again) beside the warm median, each beside a bare sqlite3_step loop over the same statements;
//  - the closing of the open orders on a copy of the file, beside the statements it sent, run bare in one
//    transaction on another copy; both copies' pages dropped from the cache.
// Run: cmake -DDORVEX_BENCH=ON, build bench_dayreport, then ./bench/bench_dayreport
// (BENCH_DAYREPORT_DB names a file to keep the written database in and reuse).
#include "SqlCipherConnection.h"
#include "TestDb.h"
#include "core/Globals.h"
#include "core/InputCheck.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"
#include "reports/DayClosing.h"
#include "reports/DayReport.h"

#include "BenchSqlite.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QInputDialog>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sys/resource.h>

namespace {

constexpr int kOrders = 1000000;
constexpr int kOpen = 10000;
constexpr int kProducts = 50;
constexpr int kDays = 1461;

QDate reportDay() { return QDate::currentDate().addDays(-180); }

using BenchData::exec;

bool populate(sqlite3* db)
{
    std::mt19937 rng(5);
    exec(db, "BEGIN");
    if (!BenchData::insertCustomers(db, 200000)) return false;
    exec(db, "INSERT INTO Product(Name,Unit,Price,IsContainer,ContainerID,Status) VALUES('空桶','个',30,'1',0,'1')");
    for (int p = 2; p <= kProducts; ++p) {
        const QByteArray sql = QStringLiteral("INSERT INTO Product(Name,Unit,Price,IsContainer,ContainerID,Status) "
                                              "VALUES('水%1','桶',12.5,'0',1,'1')").arg(p).toUtf8();
        exec(db, sql.constData());
    }
    for (int s = 1; s <= 20; ++s) {
        const QByteArray sql = QStringLiteral("INSERT INTO Sender(Name,Phone,Price,Status) VALUES('送水工%1','139',5,'1')")
                                   .arg(s).toUtf8();
        exec(db, sql.constData());
    }
    sqlite3_stmt *store = nullptr, *storeLine = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Store(PaperID,CreateDate,TotalAmount,TotalMoney,Detail,UserID,HandInput,"
                           "Direction,FinishFlag,StationID) VALUES(?,?,?,?,'根据销售单自动生成',1,'0','1','1',1)",
                       -1, &store, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Store_Detail(StoreID,ProductID,Price,MyAmount,MyMoney) VALUES(?,?,12.5,?,?)", -1,
                       &storeLine, nullptr);
    BenchData::OrderPlan plan;
    plan.customers = 200000;
    plan.orders = kOrders;
    plan.open = kOpen;
    plan.days = kDays;
    plan.senders = 20;
    plan.withLines = true;
    plan.firstWater = 2;
    plan.lastWater = kProducts;
    // The closing's issue document for each booked order.
    plan.after = [&](sqlite3_int64 id, const QByteArray& date, int q, int product, bool booked) {
        if (!booked) return true;
        const QByteArray paper = QByteArray::number(qint64(id));
        sqlite3_bind_text(store, 1, paper.constData(), paper.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(store, 2, date.constData(), date.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int(store, 3, q);
        sqlite3_bind_double(store, 4, 12.5 * q);
        const bool ok = sqlite3_step(store) == SQLITE_DONE;
        sqlite3_reset(store);
        sqlite3_bind_int64(storeLine, 1, sqlite3_last_insert_rowid(db));
        sqlite3_bind_int(storeLine, 2, product);
        sqlite3_bind_int(storeLine, 3, q);
        sqlite3_bind_double(storeLine, 4, 12.5 * q);
        sqlite3_step(storeLine);
        sqlite3_reset(storeLine);
        return ok;
    };
    if (!BenchData::insertOrders(db, rng, plan)) return false;
    // Receipts, one a month for every product.
    const QDate first = QDate::currentDate().addDays(-(kDays - 1));
    for (QDate d = first; d <= QDate::currentDate(); d = d.addMonths(1)) {
        const QByteArray sql = QStringLiteral("INSERT INTO Store(PaperID,CreateDate,TotalAmount,TotalMoney,Detail,UserID,"
                                              "HandInput,Direction,FinishFlag,StationID) VALUES('R','%1',0,0,'',1,'1','0',"
                                              "'1',1)").arg(d.toString(Qt::ISODate)).toUtf8();
        exec(db, sql.constData());
        const sqlite3_int64 doc = sqlite3_last_insert_rowid(db);
        for (int p = 1; p <= kProducts; ++p) {
            sqlite3_bind_int64(storeLine, 1, doc);
            sqlite3_bind_int(storeLine, 2, p);
            sqlite3_bind_int(storeLine, 3, 5000);
            sqlite3_bind_double(storeLine, 4, 62500);
            sqlite3_step(storeLine);
            sqlite3_reset(storeLine);
        }
    }
    for (sqlite3_stmt* s : {store, storeLine}) sqlite3_finalize(s);
    return exec(db, "COMMIT");
}

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The closing's statements, as the program sent them, with nothing of the program around them: one
// transaction on a file of its own. Milliseconds.
double bareClosing(const QString& path, const std::vector<Sql>& statements)
{
    DbError e;
    std::unique_ptr<SqlCipherConnection> file = SqlCipherConnection::open(path, TestDb::sqlitePassword(), &e);
    if (!file) return -1;
    sqlite3* db = file->handle();   // opened with the program's settings (page size, cache)
    QElapsedTimer t;
    t.start();
    exec(db, "BEGIN");
    const double ms = BenchSqlite::replay(statements, db);
    exec(db, "COMMIT");
    const double total = t.nsecsElapsed() / 1e6;
    return ms < 0 ? -1 : total;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (const int rc = BenchSqlite::populateRun(argc, argv, populate); rc >= 0) return rc;
    gCurrentUserID = 1;
    QTemporaryDir dir;
    if (!BenchSqlite::prepareFile(dir, "BENCH_DAYREPORT_DB",
                                  QStringLiteral("writing %1 orders (%2 open) and their stock documents...").arg(kOrders).arg(kOpen)))
        return 1;
    BenchSqlite::add({"DayReport/the day report, half a year back", [] {
                          DayReportTable t;
                          if (!BuildDayReport(reportDay(), 1, &t)) std::fprintf(stderr, "report failed\n");
                      }, nullptr, nullptr, 5, true, nullptr});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Closing the open orders (cut-off today), on copies of the file whose pages are not in the cache.
    const QString copy1 = dir.filePath(QStringLiteral("closing.db")), copy2 = dir.filePath(QStringLiteral("bare.db"));
    QFile::remove(copy1);
    QFile::remove(copy2);
    gConnection.reset();
    QFile::copy(BenchSqlite::gPath, copy1);
    QFile::copy(BenchSqlite::gPath, copy2);
    BenchSqlite::dropCache(copy1);
    BenchSqlite::dropCache(copy2);
    DbError e;
    std::unique_ptr<SqlCipherConnection> closingFile = SqlCipherConnection::open(copy1, TestDb::sqlitePassword(), &e);
    if (!closingFile) return 1;
    auto counting = std::make_unique<CountingConnection>(std::move(closingFile));
    std::vector<Sql> statements;
    counting->recorded = &statements;
    counting->recordWrites = true;
    gConnection = std::move(counting);
    Modal::setHandler([](QWidget* w) {
        if (auto* input = qobject_cast<QInputDialog*>(w)) {
            input->setTextValue(QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy")));
            return int(QDialog::Accepted);
        }
        return 0;
    });
    MsgBox::startRecording();
    const long before = peakKb();
    QElapsedTimer t;
    t.start();
    const int booked = RunDayClosing();
    const double closing = t.nsecsElapsed() / 1e6;
    const long grown = peakKb() - before;
    gConnection.reset();
    const double bare = bareClosing(copy2, statements);
    BenchSqlite::printSummary();
    std::printf("closing (cold copy)  %8.1f ms, %d orders booked, peak memory grew %ld kB\n", closing, booked, grown);
    std::printf("its %d statements bare %8.1f ms   ratio %.2f\n", int(statements.size()), bare, closing / bare);
    return 0;
}
