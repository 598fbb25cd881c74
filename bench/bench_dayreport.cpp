// The day report of today and the day closing on a standard-edition file with 1,000,000 orders over four years (10,000
// of them open: the last week's, and older ones still owing money or bottles; some customers with thousands of
// orders), a generated stock issue for each booked order, 50 products and their monthly receipts, as an
// operator meets them: the file is written beforehand by a separate process and never analysed.
//  - the day report: its first run cold (the file's pages dropped from the system's cache, the connection
//    opened again) beside the warm median, each beside a bare sqlite3_step loop over the same statements;
//  - the closing of the open orders on a copy of the file, beside the statements it sent, run bare in one
//    transaction on another copy; both copies' pages dropped from the cache.
//  - the closing again on the same history with 100,000 open orders;
//  - with PGHOST set (the test command's PostgreSQL), both closings on PostgreSQL too, beside the statements
//    they sent run on a copy of the database.
// Run: cmake -DDORVEX_BENCH=ON, build bench_dayreport, then ./bench/bench_dayreport
// (BENCH_DAYREPORT_DB and BENCH_DAYREPORT_DB_100K name files to keep the written databases in and reuse).
#include "ServerConnection.h"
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
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sys/resource.h>

namespace {

constexpr int kOrders = 1000000;
constexpr int kProducts = 50;
constexpr int kDays = 1461;

// The open orders of the file a populating process writes (BENCH_DAYREPORT_OPEN, by default 10,000).
int openOrders()
{
    const int n = qEnvironmentVariableIntValue("BENCH_DAYREPORT_OPEN");
    return n > 0 ? n : 10000;
}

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
    plan.open = openOrders();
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

// Closes the open orders (cut-off today) on a copy of the file whose pages are not in the cache, then runs the
// statements it sent bare on another copy. Prints one line.
bool measureClosing(const QTemporaryDir& dir, const char* label)
{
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
    if (!closingFile) return false;
    auto counting = std::make_unique<CountingConnection>(std::move(closingFile));
    std::vector<Sql> statements;
    counting->recorded = &statements;
    counting->recordWrites = true;
    gConnection = std::move(counting);
    const long before = peakKb();
    QElapsedTimer t;
    t.start();
    const int booked = RunDayClosing();
    const double closing = t.nsecsElapsed() / 1e6;
    const long grown = peakKb() - before;
    gConnection.reset();
    const double bare = bareClosing(copy2, statements);
    QFile::remove(copy1);
    QFile::remove(copy2);
    char line[300];
    std::snprintf(line, sizeof line,
                  "closing, %s (cold copy) %8.1f ms, %d orders booked, peak memory grew %ld kB; its %d statements "
                  "bare %8.1f ms, ratio %.2f",
                  label, closing, booked, grown, int(statements.size()), bare, closing / bare);
    BenchSqlite::note(line);
    return true;
}

// The same closing on PostgreSQL: the file's rows copied row for row into a database, which is copied again for
// the bare side; the program closes the first (libpq), the statements it sent run again on the second through
// the same connection code, in one transaction. Prints one line.
bool measureServerClosing(const char* label)
{
    auto failed = [](const char* step, const QString& error) {
        std::fprintf(stderr, "closing on PostgreSQL, %s: %s\n", step, qPrintable(error));
        return false;
    };
    const QString db = TestDb::createPostgresDatabase();
    DbError e;
    std::unique_ptr<ServerConnection> pg =
        db.isEmpty() ? nullptr : ServerConnection::open(TestDb::postgresConnectionString(db), 10, &e);
    if (!pg) return failed("database", e.description);
    std::fprintf(stderr, "copying the file to PostgreSQL (%s)...\n", label);
    {
        DbError fe;
        std::unique_ptr<SqlCipherConnection> file = SqlCipherConnection::open(BenchSqlite::gPath, TestDb::sqlitePassword(), &fe);
        if (!file) return false;
        for (const char* table : {"Customer", "Product", "Sender", "Sale", "Sale_Detail", "Store", "Store_Detail"})
            if (!BenchData::copyTable(file->handle(), *pg, table)) return false;
    }
    QString error;
    for (const char* table : {"Customer", "Product", "Sender", "Sale", "Store"}) {   // the tables with keys
        const QString sql = QStringLiteral("SELECT setval(pg_get_serial_sequence('%1','id'), (SELECT max(ID) FROM %1))")
                                .arg(QLatin1String(table));
        if (!pg->query(Sql(sql), &error)) return failed("keys", error);
    }
    pg->execute(Sql("ANALYZE"), nullptr);   // a server gathers its statistics by itself
    pg.reset();
    // The copy for the bare side, once the connections above have left the database.
    const QString bareDb = db + QStringLiteral("_bare");
    DbError ae;
    std::unique_ptr<ServerConnection> admin = ServerConnection::open(TestDb::postgresConnectionString(QStringLiteral("postgres")), 10, &ae);
    if (!admin) return failed("admin connection", ae.description);
    bool copied = false;
    for (int attempt = 0; attempt < 20 && !copied; ++attempt) {
        if (attempt) QThread::msleep(500);
        copied = admin->execute(Sql(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(bareDb, db)), &error);
    }
    if (!copied) return failed("copy of the database", error);
    admin.reset();

    std::unique_ptr<Connection> program = ServerConnection::open(TestDb::postgresConnectionString(db), 10, &e);
    if (!program) return failed("connection", e.description);
    auto counting = std::make_unique<CountingConnection>(std::move(program));
    std::vector<Sql> statements;
    counting->recorded = &statements;
    counting->recordWrites = true;
    gConnection = std::move(counting);
    QElapsedTimer t;
    t.start();
    const int booked = RunDayClosing();
    const double closing = t.nsecsElapsed() / 1e6;
    gConnection.reset();

    std::unique_ptr<ServerConnection> bare = ServerConnection::open(TestDb::postgresConnectionString(bareDb), 10, &e);
    if (!bare) return failed("connection to the copy", e.description);
    t.restart();
    bool ok = bare->BeginTrans();
    for (const Sql& q : statements) {
        QString error;
        const bool read = q.text().trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
        ok = ok && (read ? bare->query(q, &error) != nullptr : bare->execute(q, &error));
    }
    ok = ok && bare->Commit() == Connection::CommitOutcome::Committed;
    const double bareMs = t.nsecsElapsed() / 1e6;
    char line[300];
    std::snprintf(line, sizeof line,
                  "closing on PostgreSQL, %s: %8.1f ms, %d orders booked; its %d statements on the server alone %8.1f "
                  "ms%s, ratio %.2f",
                  label, closing, booked, int(statements.size()), bareMs, ok ? "" : " (FAILED)", closing / bareMs);
    BenchSqlite::note(line);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (const int rc = BenchSqlite::populateRun(argc, argv, populate); rc >= 0) return rc;
    gCurrentUserID = 1;
    Modal::setHandler([](QWidget* w) {
        if (auto* input = qobject_cast<QInputDialog*>(w)) {
            input->setTextValue(QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy")));
            return int(QDialog::Accepted);
        }
        return 0;
    });
    MsgBox::startRecording();
    QTemporaryDir dir;
    qputenv("BENCH_DAYREPORT_OPEN", "10000");
    if (!BenchSqlite::prepareFile(dir, "BENCH_DAYREPORT_DB",
                                  QStringLiteral("writing %1 orders (10,000 open) and their stock documents...").arg(kOrders)))
        return 1;
    BenchSqlite::add({"DayReport/the day report of today, 10,000 open", [] {
                          DayReportTable t;
                          if (!BuildDayReport(QDate::currentDate(), 1, &t)) std::fprintf(stderr, "report failed\n");
                      }, nullptr, nullptr, 5, true, nullptr, true});
    // The stock part as one grouped statement, the engine sorting every line (the report's former plan), bare.
    BenchSqlite::add({"DayReport/stock part as one GROUP BY, bare engine loop", [] {
                          BenchSqlite::bareLoop(
                              Sql("SELECT Store_Detail.ProductID AS ID, Store.Direction AS Direction, "
                                  "SUM(Store_Detail.MyAmount) AS ProductAmount, SUM(Store_Detail.MyMoney) AS ProductMoney "
                                  "FROM Store_Detail CROSS JOIN Store WHERE Store.ID=Store_Detail.StoreID AND "
                                  "Store.Direction IN ('0','1') AND Store.CreateDate<=? AND Store.StationID=? "
                                  "GROUP BY Store_Detail.ProductID, Store.Direction",
                                  {QDate::currentDate(), 1}));
                      }, nullptr, nullptr, 3, false, nullptr});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!BenchSqlite::freshMode().isEmpty()) return 0;
    if (!measureClosing(dir, "10,000 open")) return 1;
    const bool server = !qEnvironmentVariableIsEmpty("PGHOST");
    if (server && !measureServerClosing("10,000 open")) std::fprintf(stderr, "the closing on PostgreSQL failed\n");

    // The same history with 100,000 open orders (a business that closes the day seldom).
    QTemporaryDir dir100k;
    qputenv("BENCH_DAYREPORT_OPEN", "100000");
    if (!BenchSqlite::prepareFile(dir100k, "BENCH_DAYREPORT_DB_100K",
                                  QStringLiteral("writing %1 orders (100,000 open) and their stock documents...").arg(kOrders)))
        return 1;
    if (!measureClosing(dir100k, "100,000 open")) return 1;
    if (server && !measureServerClosing("100,000 open")) std::fprintf(stderr, "the closing on PostgreSQL failed\n");
    BenchSqlite::printSummary();
    return 0;
}
