// The day report and the day closing on a standard-edition file with 1,000,000 booked orders over four years,
// their 1,000,000 generated stock issues, 50 products, and 100,000 open orders (75,000 settled, 12,000 not
// delivered, the rest owing money or bottles). The file is written by the engine beforehand and opened anew
// for each cold figure; nothing runs ANALYZE.
//  - the day report, cold and warm, beside the engine's own stock query (a bare sqlite3_step loop);
//  - the closing of the 100,000 open orders on a copy of the file, beside its bare statements on another copy.
// Run: cmake -DDORVEX_BENCH=ON, build bench_dayreport, then ./bench/bench_dayreport
// (BENCH_DAYREPORT_DB names a file to keep the populated database in and reuse).
#include "SqlCipherConnection.h"
#include "TestDb.h"
#include "core/Globals.h"
#include "core/InputCheck.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"
#include "reports/DayClosing.h"
#include "reports/DayReport.h"

#include "BenchData.h"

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

constexpr int kBooked = 1000000;
constexpr int kOpen = 100000;
constexpr int kProducts = 50;
const QDate kFirst(2022, 1, 1);
const QDate kReportDay(2025, 6, 30);
const QDate kOpenDay(2026, 1, 1);   // open orders from here on, one week's worth of days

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
    sqlite3_stmt *sale = nullptr, *line = nullptr, *store = nullptr, *storeLine = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Sale(CustomerID,SenderID,UserID,TotalAmount,TotalMoney,TotalContainer,InMoney,"
                           "OutAmount,InContainer,TransferFee,Detail,CreateDate,FinishFlag,StationID) "
                           "VALUES(?,?,1,?,?,?,?,?,?,0,'',?,?,1)", -1, &sale, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Sale_Detail(SaleID,ProductID,Price,MyAmount,MyMoney,IsContainer) "
                           "VALUES(?,?,?,?,?,?)", -1, &line, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Store(PaperID,CreateDate,TotalAmount,TotalMoney,Detail,UserID,HandInput,"
                           "Direction,FinishFlag,StationID) VALUES(?,?,?,?,'根据销售单自动生成',1,'0','1','1',1)",
                       -1, &store, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Store_Detail(StoreID,ProductID,Price,MyAmount,MyMoney) VALUES(?,?,12.5,?,?)", -1,
                       &storeLine, nullptr);
    std::uniform_int_distribution<int> cust(1, 200000), qty(1, 4), product(2, kProducts), sender(1, 20), kind(0, 99);
    const int days = int(kFirst.daysTo(kOpenDay));
    for (int n = 0; n < kBooked + kOpen; ++n) {
        const bool open = n >= kBooked;
        const QDate date = open ? kOpenDay.addDays((n - kBooked) % 7) : kFirst.addDays(qint64(n) * days / kBooked);
        const QByteArray dateText = date.toString(Qt::ISODate).toUtf8();
        const int q = qty(rng), p = product(rng);
        // Open orders: 75 % settled, 12 % not delivered, the rest owing money or bottles.
        const int k = open ? kind(rng) : 0;
        const int out = open && k >= 75 && k < 87 ? 0 : q;
        const double paid = open && k >= 87 && k < 94 ? 0 : 12.5 * q;
        const int back = open && k >= 94 ? 0 : q;
        sqlite3_bind_int(sale, 1, cust(rng));
        sqlite3_bind_int(sale, 2, sender(rng));
        sqlite3_bind_int(sale, 3, q);
        sqlite3_bind_double(sale, 4, 12.5 * q);
        sqlite3_bind_int(sale, 5, q);
        sqlite3_bind_double(sale, 6, paid);
        sqlite3_bind_int(sale, 7, out);
        sqlite3_bind_int(sale, 8, back);
        sqlite3_bind_text(sale, 9, dateText.constData(), dateText.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(sale, 10, open ? "0" : "1", 1, SQLITE_STATIC);
        if (sqlite3_step(sale) != SQLITE_DONE) return false;
        sqlite3_reset(sale);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (int bottle = 0; bottle < 2; ++bottle) {
            sqlite3_bind_int64(line, 1, id);
            sqlite3_bind_int(line, 2, bottle ? 1 : p);
            sqlite3_bind_double(line, 3, bottle ? 30 : 12.5);
            sqlite3_bind_int(line, 4, q);
            sqlite3_bind_double(line, 5, bottle ? 0 : 12.5 * q);
            sqlite3_bind_text(line, 6, bottle ? "1" : "0", 1, SQLITE_STATIC);
            sqlite3_step(line);
            sqlite3_reset(line);
        }
        if (open) continue;
        const QByteArray paper = QByteArray::number(qint64(id));
        sqlite3_bind_text(store, 1, paper.constData(), paper.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(store, 2, dateText.constData(), dateText.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int(store, 3, q);
        sqlite3_bind_double(store, 4, 12.5 * q);
        sqlite3_step(store);
        sqlite3_reset(store);
        sqlite3_bind_int64(storeLine, 1, sqlite3_last_insert_rowid(db));
        sqlite3_bind_int(storeLine, 2, p);
        sqlite3_bind_int(storeLine, 3, q);
        sqlite3_bind_double(storeLine, 4, 12.5 * q);
        sqlite3_step(storeLine);
        sqlite3_reset(storeLine);
    }
    // Receipts, one a month for every product.
    for (QDate d = kFirst; d < kOpenDay; d = d.addMonths(1)) {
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
    for (sqlite3_stmt* s : {sale, line, store, storeLine}) sqlite3_finalize(s);
    return exec(db, "COMMIT");
}

sqlite3* openRaw(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray key = TestDb::sqlitePassword().toUtf8();
    sqlite3_key(db, key.constData(), key.size());
    exec(db, "PRAGMA cipher_page_size = 4096");
    return db;
}

// The engine alone: the stock query of the report as a bare step loop.
double bareStockQuery(sqlite3* db)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT Store_Detail.ProductID, Store.Direction, SUM(Store_Detail.MyAmount), "
                           "SUM(Store_Detail.MyMoney) FROM Store_Detail CROSS JOIN Store WHERE Store.ID=Store_Detail.StoreID "
                           "AND Store.Direction IN ('0','1') AND Store.CreateDate<=? AND Store.StationID=1 "
                           "GROUP BY Store_Detail.ProductID, Store.Direction", -1, &st, nullptr);
    const QByteArray day = kReportDay.toString(Qt::ISODate).toUtf8();
    sqlite3_bind_text(st, 1, day.constData(), day.size(), SQLITE_TRANSIENT);
    double sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) sink += sqlite3_column_double(st, 2);
    sqlite3_finalize(st);
    if (sink < 0) std::puts("");
    return t.nsecsElapsed() / 1e6;
}

void openProgram(const QString& path)
{
    gConnection.reset();
    DbError e;
    gConnection = SqlCipherConnection::open(path, TestDb::sqlitePassword(), &e);
    if (!gConnection) std::abort();
}

double report()
{
    DayReportTable t;
    QElapsedTimer timer;
    timer.start();
    if (!BuildDayReport(kReportDay, 1, &t)) std::abort();
    return timer.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The closing's statements with nothing of the program around them.
double bareClosing(const QString& path)
{
    sqlite3* db = openRaw(path);
    QElapsedTimer t;
    t.start();
    const char* const cut = "'2026-01-31'";
    const QString u = QStringLiteral(" FinishFlag='0' AND (TotalAmount-OutAmount)>0 AND CreateDate<=") + cut;
    const QString s = QStringLiteral(" FinishFlag='0' AND (TotalMoney-InMoney)=0 AND (TotalContainer-InContainer)=0 "
                                     "AND CreateDate<=") + cut;
    exec(db, "BEGIN");
    sqlite3_stmt* last = nullptr;
    sqlite3_prepare_v2(db, "SELECT max(ID) FROM Store", -1, &last, nullptr);
    sqlite3_step(last);
    const qint64 lastStore = sqlite3_column_int64(last, 0);
    sqlite3_finalize(last);
    exec(db, ("DELETE FROM Sale_Detail WHERE SaleID IN (SELECT ID FROM Sale WHERE" + u + ")").toUtf8().constData());
    exec(db, ("DELETE FROM Sale WHERE" + u).toUtf8().constData());
    exec(db, ("INSERT INTO Store(PaperID,CreateDate,TotalAmount,TotalMoney,Detail,UserID,HandInput,Direction,FinishFlag,"
              "StationID) SELECT CAST(ID AS VARCHAR(20)),CreateDate,TotalAmount,TotalMoney,'x',1,'0','1','1',StationID "
              "FROM Sale WHERE" + s + " ORDER BY ID").toUtf8().constData());
    const QString sale = QStringLiteral(" Sale.FinishFlag='0' AND (Sale.TotalMoney-Sale.InMoney)=0 AND "
                                        "(Sale.TotalContainer-Sale.InContainer)=0 AND Sale.CreateDate<=") + cut;
    exec(db, ("INSERT INTO Store_Detail(StoreID,ProductID,Price,MyAmount,MyMoney) SELECT Store.ID,Sale_Detail.ProductID,"
              "Sale_Detail.Price,Sale_Detail.MyAmount,Sale_Detail.MyMoney FROM Store, Sale, Sale_Detail WHERE "
              "Store.ID>" + QString::number(lastStore) + " AND Store.HandInput='0' AND Sale.ID=CAST(Store.PaperID AS "
              "INTEGER) AND Sale_Detail.SaleID=Sale.ID AND Sale_Detail.IsContainer<>'1' AND" + sale).toUtf8().constData());
    exec(db, ("UPDATE Sale SET FinishFlag='1' WHERE" + s).toUtf8().constData());
    exec(db, "UPDATE Store SET FinishFlag='1' WHERE FinishFlag<>'1'");
    exec(db, "COMMIT");
    const double ms = t.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gCurrentUserID = 1;
    QTemporaryDir dir;
    const QString keep = qEnvironmentVariable("BENCH_DAYREPORT_DB");
    const QString path = keep.isEmpty() ? dir.filePath(QStringLiteral("bench.db")) : keep;
    if (keep.isEmpty() || !QFile::exists(keep)) {
        if (!TestDb::createSqliteFile(path)) return 1;
        sqlite3* db = openRaw(path);
        std::fprintf(stderr, "populating %d booked and %d open orders...\n", kBooked, kOpen);
        if (!populate(db)) return 1;
        sqlite3_close(db);
    }

    // Day report: cold (a file just opened), then warm; the engine's stock query beside it.
    openProgram(path);
    const double cold = report();
    std::vector<double> warm;
    for (int i = 0; i < 5; ++i) warm.push_back(report());
    sqlite3* raw = openRaw(path);
    const double bareCold = bareStockQuery(raw);
    std::vector<double> bareWarm;
    for (int i = 0; i < 5; ++i) bareWarm.push_back(bareStockQuery(raw));
    sqlite3_close(raw);
    std::printf("day report          cold %8.1f ms   warm %8.1f ms\n", cold, median(warm));
    std::printf("engine stock query  cold %8.1f ms   warm %8.1f ms\n", bareCold, median(bareWarm));
    std::printf("ratio               cold %8.2f      warm %8.2f\n", cold / bareCold, median(warm) / median(bareWarm));

    // Closing the open orders, on copies of the file.
    const QString copy1 = dir.filePath(QStringLiteral("closing.db")), copy2 = dir.filePath(QStringLiteral("bare.db"));
    QFile::remove(copy1);
    QFile::remove(copy2);
    gConnection.reset();
    QFile::copy(path, copy1);
    QFile::copy(path, copy2);
    openProgram(copy1);
    Modal::setHandler([](QWidget* w) {
        if (auto* input = qobject_cast<QInputDialog*>(w)) {
            input->setTextValue(QStringLiteral("01-31-2026"));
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
    const double bare = bareClosing(copy2);
    std::printf("closing             %8.1f ms, %d orders booked, peak memory grew %ld kB\n", closing, booked, grown);
    std::printf("bare statements     %8.1f ms   ratio %.2f\n", bare, closing / bare);
    return 0;
}
