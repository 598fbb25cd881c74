// The period reports and their chart on a standard-edition file of 1,000,000 orders over four years (100,000
// customers, some with thousands of orders; 20 delivery men; 10,000 open), as an operator meets them: the file
// is written beforehand by a separate process and never analysed; each report's first run is cold (the file's
// pages dropped from the system's cache, the connection opened again) beside the warm median, each beside a
// bare sqlite3_step loop over the same statements. The report window loads when it opens.
// With PGHOST set (and psqlODBC registered as "SQL Server", as scripts/test.sh does) the same reports run on
// PostgreSQL too, on the same rows copied from the file, warm, beside the server's own execution time of the
// statement ("engine ms").
// Run: cmake -DDORVEX_BENCH=ON, build bench_report, ./bench/bench_report
// (BENCH_REPORT_DB=<file> keeps the written file for the next run; BENCH_PLAN=1 prints the plans.)
#include "RecordStorage.h"
#include "ServerConnection.h"
#include "core/Globals.h"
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
    BenchData::OrderPlan plan;
    plan.customers = kCustomers;
    plan.orders = kOrders;
    plan.days = kDays;
    plan.senders = kSenders;
    return BenchData::insertOrders(db, rng, plan) && exec(db, "COMMIT");
}

struct Case {
    const char* name;
    int type;
    int days;    // the range: the last `days` days
    int id;
};
const int kBusiest = BenchData::heavyCustomer(kCustomers, 1);
const int kHousehold = BenchData::regularHousehold(kCustomers);
const Case kCases[] = {
    {"month report, all orders, 4 years", 3, kDays, 0},
    {"day report, all orders, 1 year", 0, 365, 0},
    {"day report, a weekly household, 4 years", 1, kDays, kHousehold},
    {"month report, a weekly household, 4 years", 4, kDays, kHousehold},
    {"day report, the busiest customer, 4 years", 1, kDays, kBusiest},
    {"month report, the busiest customer, 4 years", 4, kDays, kBusiest},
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

void registerReports(bool postgres)
{
    const std::string engine = postgres ? "PostgreSQL/" : "SQLite/";
    for (const Case& c : kCases) {
        // The server's cache is not the program's to drop: PostgreSQL is measured warm, beside its own time.
        BenchSqlite::add({engine + c.name, [c] { load(shown(), c); }, [postgres] { useEngine(postgres); },
                          postgres ? std::function<double()>([] { return postgresEngineMs(shown()->curFullSQL); })
                                   : std::function<double()>(),
                          5, !postgres, [] { return double(shown()->dbgMain->rowCount()); }, !postgres});
    }
}

// The chart of four years by day: read from the report, laid out, shown and drawn.
void registerChart()
{
    BenchSqlite::add({"SQLite/chart, 4 years by day", [] {
                          frmReport* w = shown();
                          frmChart chart;
                          chart.curChartCaption = w->curReportCaption;
                          chart.setRows(w->rsClone.get(), false);
                          chart.Form_Load();
                          chart.show();
                          chart.chtMain->viewport()->repaint();
                          chart.hide();
                      }, [] {
                          useEngine(false);
                          load(shown(), {"", 0, kDays, 0});
                      }, nullptr, 5, false, nullptr});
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
    if (!BenchSqlite::prepareFile(dir, "BENCH_REPORT_DB",
                                  QStringLiteral("writing %1 customers and %2 orders over %3 days...")
                                      .arg(kCustomers).arg(kOrders).arg(kDays)))
        return 1;

    registerReports(false);
    registerChart();
    if (!qEnvironmentVariableIsEmpty("PGHOST")) {
        const QString db = TestDb::createPostgresDatabase();
        DbError e;
        std::unique_ptr<ServerConnection> pg =
            db.isEmpty() ? nullptr : ServerConnection::open(TestDb::postgresConnectionString(db), 10, &e);
        if (pg) {
            gParked = std::move(pg);
            useEngine(true);
            std::fprintf(stderr, "copying the file's customers, delivery men and orders to PostgreSQL...\n");
            useEngine(false);
            sqlite3* file = BenchSqlite::handle();
            for (const char* table : {"Customer", "Sender", "Sale"})
                if (!BenchData::copyTable(file, *gParked, table)) return 1;
            registerReports(true);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchSqlite::printSummary();
    if (!MsgBox::recorded().empty())
        std::fprintf(stderr, "boxes shown: %d, first: %s\n", int(MsgBox::recorded().size()),
                     qPrintable(MsgBox::recorded().front().text));
    frmReport::instance()->hide();
    gConnection.reset();
    gParked.reset();
    return 0;
}
