// The period reports and their chart on a standard-edition database of 1,000,000 orders over four years
// (100,000 customers, 20 delivery men), as an operator meets them: the file is written first, never ANALYZEd,
// and opened afresh; each report is measured warm and cold (the file's pages dropped from the system's cache and
// the connection opened again) and set beside a bare engine loop over the same statement (counter "ratio").
// With PGHOST set (and psqlODBC registered as "SQL Server", as scripts/test.sh does) the same reports run on
// PostgreSQL too, beside the server's own execution time of the statement ("engine ms").
// Run: cmake -DDORVEX_BENCH=ON, build bench_report, ./bench/bench_report
// (BENCH_REPORT_DB=<file> keeps the populated file for the next run; BENCH_PLAN=1 prints the plans.)
#include "ServerConnection.h"
#include "core/Globals.h"
#include "core/InputCheck.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"
#include "reports/frmChart.h"
#include "reports/frmReport.h"

#include "BenchData.h"
#include "BenchSqlite.h"

#include <QApplication>
#include <QChartView>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>

#include <random>

namespace {

constexpr int kCustomers = 100000;
constexpr int kOrders = 1000000;
constexpr int kSenders = 20;
constexpr int kDays = 1461;   // four years

using BenchData::exec;
using BenchSqlite::bareLoop;
using BenchSqlite::gPath;
using BenchSqlite::openDatabase;

QDate firstDay() { return QDate::currentDate().addDays(-(kDays - 1)); }

bool populate(sqlite3* db)
{
    std::mt19937 rng(17);
    exec(db, "BEGIN");
    if (!BenchData::insertCustomers(db, kCustomers)) return false;
    for (int s = 1; s <= kSenders; ++s)
        exec(db, QStringLiteral("INSERT INTO Sender(Name,Phone,Price,Status) VALUES('送水员%1','139',5,'1')")
                     .arg(s).toUtf8().constData());
    sqlite3_stmt* sale = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Sale(CustomerID,SenderID,UserID,TotalAmount,TotalMoney,TotalContainer,InMoney,"
                           "OutAmount,InContainer,TransferFee,Detail,CreateDate,FinishFlag,StationID) "
                           "VALUES(?,?,1,?,?,?,?,?,?,?,'',?,?,1)", -1, &sale, nullptr);
    std::uniform_int_distribution<int> cust(1, kCustomers), sender(1, kSenders), qty(1, 4);
    const QDate start = firstDay();
    for (int n = 0; n < kOrders; ++n) {
        const int q = qty(rng);
        // Dates rise with the key, as orders are entered day by day.
        const QByteArray date = start.addDays(int(qint64(n) * kDays / kOrders)).toString(Qt::ISODate).toUtf8();
        sqlite3_bind_int(sale, 1, cust(rng));
        sqlite3_bind_int(sale, 2, sender(rng));
        sqlite3_bind_int(sale, 3, q);
        sqlite3_bind_double(sale, 4, 12.5 * q);
        sqlite3_bind_int(sale, 5, q);
        sqlite3_bind_double(sale, 6, n % 5 ? 12.5 * q : 0);
        sqlite3_bind_int(sale, 7, q);
        sqlite3_bind_int(sale, 8, n % 7 ? q : 0);
        sqlite3_bind_double(sale, 9, n % 10 ? 0 : 2);
        sqlite3_bind_text(sale, 10, date.constData(), date.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(sale, 11, n > kOrders - 2000 ? "0" : "1", 1, SQLITE_STATIC);
        if (sqlite3_step(sale) != SQLITE_DONE) return false;
        sqlite3_reset(sale);
    }
    sqlite3_finalize(sale);
    return exec(db, "COMMIT");
}

// The same orders on PostgreSQL, written by the server itself.
const char* const kFillPostgres =
    "INSERT INTO Sale(CustomerID,SenderID,UserID,TotalAmount,TotalMoney,TotalContainer,InMoney,OutAmount,InContainer,"
    "TransferFee,Detail,CreateDate,FinishFlag,StationID) "
    "SELECT 1 + (i * 7919) % 100000, 1 + (i * 31) % 20, 1, i % 4 + 1, (i % 4 + 1) * 12.5, i % 4 + 1, "
    "CASE WHEN i % 5 = 0 THEN 0 ELSE (i % 4 + 1) * 12.5 END, i % 4 + 1, CASE WHEN i % 7 = 0 THEN 0 ELSE i % 4 + 1 END, "
    "CASE WHEN i % 10 = 0 THEN 2 ELSE 0 END, '', CAST(? AS DATE) + CAST(i * 1461 / 1000000 AS INTEGER), "
    "CASE WHEN i > 998000 THEN '0' ELSE '1' END, 1 FROM generate_series(CAST(0 AS BIGINT), 999999) AS g(i)";

struct Case {
    const char* name;
    int type;
    int days;    // the range: the last `days` days
    int id;
};
const Case kCases[] = {
    {"month report, all orders, 4 years", 3, kDays, 0},
    {"day report, all orders, 1 year", 0, 365, 0},
    {"day report, one customer, 4 years", 1, kDays, 1234},
    {"month report, one customer, 4 years", 4, kDays, 1234},
    {"day report, one delivery man, 4 years", 2, kDays, 7},
    {"month report, one delivery man, 4 years", 5, kDays, 7},
};

// The connection of the other engine waits here while one is measured.
std::unique_ptr<Connection> gParked;
bool gOnPostgres = false;

void useEngine(bool postgres)
{
    if (postgres == gOnPostgres) return;
    std::swap(gConnection, gParked);
    gOnPostgres = postgres;
}

frmReport* shown()
{
    frmReport* w = frmReport::instance();
    if (!w->isVisible()) {
        w->resize(1400, 900);
        w->show();
    }
    return w;
}

void load(frmReport* w, const Case& c)
{
    w->curReportType = c.type;
    w->curReportStart = QDate::currentDate().addDays(-(c.days - 1));
    w->curReportEnd = QDate::currentDate();
    w->mCurID = c.id;
    w->curStationID = 1;
    w->Form_Load();
    w->dbgMain->view()->viewport()->repaint();
}

// The server's own time for the statement (EXPLAIN ANALYZE without per-node timing). Milliseconds.
double postgresEngineMs(const Sql& sql)
{
    QString error;
    const auto table = gConnection->query(Sql(QStringLiteral("EXPLAIN (ANALYZE, TIMING OFF) ") + sql.text(), sql.values()), &error);
    if (!table) return -1;
    static const QRegularExpression re(QStringLiteral("Execution Time: ([0-9.]+) ms"));
    for (int r = 0; r < table->rowCount(); ++r) {
        const QRegularExpressionMatch m = re.match(table->columns[0].textAt(r));
        if (m.hasMatch()) return m.captured(1).toDouble();
    }
    return -1;
}

void BM_Report(benchmark::State& state, const Case& c, bool cold, bool postgres)
{
    useEngine(postgres);
    frmReport* w = shown();
    if (!cold) load(w, c);   // warm: run once before
    const BenchSqlite::Figures f = BenchSqlite::measure(state, cold, [&] { load(w, c); }, [&] {
        return postgres ? postgresEngineMs(w->curFullSQL) : bareLoop(w->curFullSQL);
    });
    state.counters["rows"] = w->dbgMain->rowCount();
    state.counters[postgres ? "engine ms" : "bare ms"] = f.bare;
    state.counters["ratio"] = f.bare > 0 ? f.program / f.bare : 0;
}

// The chart of four years by day: read from the report, laid out, shown and drawn.
void BM_Chart(benchmark::State& state)
{
    useEngine(false);
    frmReport* w = shown();
    load(w, {"", 0, kDays, 0});
    for (auto _ : state) {
        frmChart chart;
        chart.curChartCaption = w->curReportCaption;
        chart.setRows(w->rsClone.get(), false);
        chart.Form_Load();
        chart.show();
        chart.chtMain->viewport()->repaint();
        state.counters["points"] = chart.points(0).size();
        state.counters["labels"] = chart.axisLabels().size();
        state.PauseTiming();
        chart.hide();
        state.ResumeTiming();
    }
}

void registerReports(bool postgres)
{
    const std::string engine = postgres ? "PostgreSQL/" : "SQLite/";
    for (const Case& c : kCases)
        for (bool cold : {true, false}) {
            if (postgres && cold) continue;   // the server's cache is not the program's to drop
            benchmark::RegisterBenchmark((engine + c.name + (cold ? ", cold" : ", warm")).c_str(),
                                         [c, cold, postgres](benchmark::State& s) { BM_Report(s, c, cold, postgres); })
                ->Unit(benchmark::kMillisecond)->Iterations(cold ? 3 : 5);
        }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MsgBox::startRecording();
    gCurrentUserID = 1;
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    if (!BenchSqlite::prepareFile(dir, "BENCH_REPORT_DB",
                                  QStringLiteral("populating %1 customers and %2 orders over %3 days...")
                                      .arg(kCustomers).arg(kOrders).arg(kDays),
                                  populate))
        return 1;
    // A kept file was written on an earlier day: the newest orders are today's.
    RecordSetPtr last = OpenRecordset(Sql("SELECT MAX(CreateDate) AS D FROM Sale"));
    const QDate newest = last ? ParseInputDate(last->text(QStringLiteral("D"))) : QDate();
    if (newest.isValid() && newest != QDate::currentDate())
        ExecuteSQL(Sql("UPDATE Sale SET CreateDate=date(CreateDate, ?)",
                       {QStringLiteral("%1 days").arg(newest.daysTo(QDate::currentDate()))}));

    registerReports(false);
    benchmark::RegisterBenchmark("SQLite/chart, 4 years by day", BM_Chart)->Unit(benchmark::kMillisecond)->Iterations(5);
    if (!qEnvironmentVariableIsEmpty("PGHOST")) {
        const QString db = TestDb::createPostgresDatabase();
        DbError e;
        std::unique_ptr<ServerConnection> pg =
            db.isEmpty() ? nullptr : ServerConnection::open(TestDb::postgresConnectionString(db), 10, &e);
        if (pg) {
            gParked = std::move(pg);
            useEngine(true);
            std::fprintf(stderr, "populating PostgreSQL...\n");
            for (int s = 1; s <= kSenders; ++s)
                ExecuteSQL(Sql("INSERT INTO Sender(Name,Phone,Price,Status) VALUES(?,'139',5,'1')",
                               {QStringLiteral("送水员%1").arg(s)}));
            ExecuteSQL(Sql(kFillPostgres, {firstDay()}));
            useEngine(false);
            registerReports(true);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!MsgBox::recorded().empty())
        std::fprintf(stderr, "boxes shown: %d, first: %s\n", int(MsgBox::recorded().size()),
                     qPrintable(MsgBox::recorded().front().text));
    frmReport::instance()->hide();
    gConnection.reset();
    gParked.reset();
    return 0;
}
