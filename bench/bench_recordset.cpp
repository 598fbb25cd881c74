// OpenRecordset as the two editions meet their data, beside a bare loop over the engine's own client library
// in the same run: 100,000 Sale rows and every order (1,000,000 by default; BENCH_ROWS sets another count), from
// the benchmarks' shared order generator, and the customer list's statement over 200,000 customers ("cust").
//
// Each figure comes from a process of its own, so that memory and caches start as a program's do:
//  - the standard edition's file is written by a separate process, never analysed, then opened; the cold run
//    drops the file's pages from the system's cache first;
//  - PostgreSQL (when PGHOST is set; the test command's way of registering psqlODBC as "SQL Server") is filled
//    by a connection of its own; the cold run is the first on a new connection (the server's cache is warm:
//    a server is not restarted for one workstation);
//  - peak memory is the growth of the process's peak resident size over its size before the first run.
// The network edition is measured as it runs (libpq) and through psqlODBC, the way it read before; the bare
// loop reads in libpq's single-row mode as the program does, and the whole-result PQexec is a row of its own.
#include "Connection.h"
#include "OdbcConnection.h"
#include "ServerConnection.h"
#include "SqlCipherConnection.h"
#include "TestDb.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"

#include "BenchData.h"
#include "BenchSqlite.h"

#include <sqlcipher/sqlite3.h>
#ifdef DORVEX_HAVE_LIBPQ
#include <libpq-fe.h>
#endif

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>


#include <algorithm>
#include <cstdio>
#include <random>

namespace {

constexpr int kWarmRuns = 7;

// "100k", "all" (orders) or "cust" (the customer list's statement over 200,000 customers).
QString queryOf(const QString& which)
{
    if (which == QLatin1String("cust")) return QStringLiteral("SELECT * FROM Customer ORDER BY ID Asc");
    return which == QLatin1String("100k") ? QStringLiteral("SELECT * FROM Sale WHERE ID <= 100000")
                                          : QStringLiteral("SELECT * FROM Sale");
}

constexpr int kCustomers = 200000;


int openRecordset(const QString& sql)
{
    RecordSetPtr rs = OpenRecordset(Sql(sql));
    return rs ? rs->RecordCount() : -1;
}

std::unique_ptr<SqlCipherConnection> openSqlite(const QString& path)
{
    DbError e;
    auto c = SqlCipherConnection::open(path, TestDb::sqlitePassword(), &e);
    if (!c) std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(e.description));
    return c;
}

#ifdef DORVEX_HAVE_LIBPQ
// The bare libpq loop as the program reads: single-row mode, every value's text touched once as its row
// arrives.
int bareLibpq(PGconn* pg, const QByteArray& sql)
{
    if (!PQsendQuery(pg, sql.constData()) || !PQsetSingleRowMode(pg)) return -1;
    int rows = 0;
    qint64 sum = 0;
    bool ok = true;
    while (PGresult* r = PQgetResult(pg)) {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_SINGLE_TUPLE) {
            const int n = PQnfields(r);
            for (int i = 0; i < n; ++i) sum += PQgetlength(r, 0, i) + PQgetvalue(r, 0, i)[0];
            ++rows;
        } else if (status != PGRES_TUPLES_OK) {
            ok = false;
        }
        PQclear(r);
    }
    benchmark::DoNotOptimize(sum);
    return ok ? rows : -1;
}

// The same with the whole result fetched at once (PQexec), for comparison.
int wholeLibpq(PGconn* pg, const QByteArray& sql)
{
    PGresult* r = PQexec(pg, sql.constData());
    const int rows = PQntuples(r);
    const int n = PQnfields(r);
    qint64 sum = 0;
    for (int row = 0; row < rows; ++row)
        for (int i = 0; i < n; ++i) sum += PQgetlength(r, row, i) + PQgetvalue(r, row, i)[0];
    benchmark::DoNotOptimize(sum);
    PQclear(r);
    return rows;
}
#endif

// ---------------------------------------------------------------------------------------------------------
// In a measuring process.

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// One way of reading the result: open (cold: the file's pages dropped, a new connection), then run (the rows).
struct Path {
    const char* name;
    std::function<void()> open;
    std::function<int()> run;
};

// The ways of reading on an engine ("sqlite" or "pg"; where: the file or the database name): the program's
// first, the bare loop last.
std::vector<Path> pathsOf(const QString& engine, const QString& where, const QString& sql)
{
    static std::unique_ptr<SqlCipherConnection> bareSqliteConnection;
    if (engine == QLatin1String("sqlite"))
        return {{"program", [=] { BenchSqlite::dropCache(where); gConnection = openSqlite(where); },
                 [=] { return openRecordset(sql); }},
                {"bare", [=] { BenchSqlite::dropCache(where); bareSqliteConnection = openSqlite(where); },
                 [=] { return BenchSqlite::bareLoop(Sql(sql), bareSqliteConnection->handle()) < 0 ? -1 : 0; }}};
    std::vector<Path> paths;
#ifdef DORVEX_HAVE_LIBPQ
    static std::unique_ptr<Connection> viaOdbc;
    static PGconn* pg = nullptr;
    const QString cs = TestDb::postgresConnectionString(where);
    paths = {{"program", [=] { DbError e; gConnection = ServerConnection::open(cs, 10, &e); },
              [=] { return openRecordset(sql); }},
             {"odbc", [=] { DbError e; viaOdbc = OdbcConnection::open(cs, 10, &e); },
              [=] {
                  std::swap(gConnection, viaOdbc);
                  const int n = openRecordset(sql);
                  std::swap(gConnection, viaOdbc);
                  return n;
              }},
             {"pqexec", [=] { PQfinish(pg); pg = PQconnectdb(("dbname=" + where.toUtf8()).constData()); },
              [=] { return wholeLibpq(pg, sql.toUtf8()); }},
             {"bare", [=] { PQfinish(pg); pg = PQconnectdb(("dbname=" + where.toUtf8()).constData()); },
              [=] { return bareLibpq(pg, sql.toUtf8()); }}};
#endif
    return paths;
}

// Times: each path's first run after its cold opening, then kWarmRuns rounds of every path in turn (so that
// the machine's load falls on all alike). Prints "name cold warm-median rows" per path.
int measureTimes(const QString& engine, const QString& where, const QString& which, const QString& only = QString())
{
    std::vector<Path> paths = pathsOf(engine, where, queryOf(which));
    // Only one path (to profile it): --times <engine> <where> <which> <path>.
    if (!only.isEmpty())
        paths.erase(std::remove_if(paths.begin(), paths.end(), [&](const Path& p) { return only != QLatin1String(p.name); }),
                    paths.end());
    std::vector<double> cold(paths.size());
    std::vector<std::vector<double>> warm(paths.size());
    std::vector<int> rows(paths.size());
    QElapsedTimer t;
    for (size_t i = 0; i < paths.size(); ++i) {
        paths[i].open();
        t.start();
        rows[i] = paths[i].run();
        cold[i] = msSince(t);
    }
    for (int round = 0; round < kWarmRuns; ++round)
        for (size_t i = 0; i < paths.size(); ++i) {
            t.restart();
            paths[i].run();
            warm[i].push_back(msSince(t));
        }
    for (size_t i = 0; i < paths.size(); ++i) {
        std::sort(warm[i].begin(), warm[i].end());
        std::printf("%s %.3f %.3f %d\n", paths[i].name, cold[i], warm[i][warm[i].size() / 2], rows[i]);
    }
    for (const auto& b : MsgBox::recorded()) std::fprintf(stderr, "box: %s\n", qPrintable(b.text));
    return std::count(rows.begin(), rows.end(), -1) ? 1 : 0;
}

// Memory: the growth of the peak resident size over the size before one cold run of the path.
int measureMemory(const QString& engine, const QString& where, const QString& which, const QString& name)
{
    for (const Path& p : pathsOf(engine, where, queryOf(which))) {
        if (name != QLatin1String(p.name)) continue;
        p.open();
        const double base = BenchData::statusMB("VmRSS:");
        BenchData::resetPeak();
        const int rows = p.run();
        std::printf("%.1f\n", BenchData::statusMB("VmHWM:") - base);
        return rows >= 0 ? 0 : 1;
    }
    return 2;
}

// ---------------------------------------------------------------------------------------------------------
// In the driving process.

// Runs this program with args; its standard output's lines, none on failure.
QList<QByteArray> runChild(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "measuring %s failed\n", qPrintable(args.join(QLatin1Char(' '))));
        return {};
    }
    return p.readAllStandardOutput().trimmed().split('\n');
}

// The orders of the shared generator (skewed customers, dates over three years, the open ones of the last
// week), written into the file.
bool fillSqlite(sqlite3* db, int rows)
{
    std::mt19937 rng(7);
    BenchData::OrderPlan plan;
    plan.orders = rows;
    plan.senders = 20;
    plan.detail = "送货上门";
    return BenchData::exec(db, "BEGIN") && BenchData::insertOrders(db, rng, plan) &&
           BenchData::insertCustomers(db, kCustomers, 50) && BenchData::exec(db, "COMMIT");
}

// Times and memory of every path of an engine, each beside the bare loop's; *programPeak: the program's memory.
void report(const char* label, const QString& engine, const QString& where, const char* which, double* programPeak)
{
    struct Figures {
        QByteArray name;
        double cold = 0, warm = 0, peak = 0;
        int rows = 0;
    };
    std::vector<Figures> all;
    for (const QByteArray& line : runChild({"--times", engine, where, which})) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() != 4) continue;
        Figures x{f[0], f[1].toDouble(), f[2].toDouble(), 0, f[3].toInt()};
        const QList<QByteArray> m = runChild({"--memory", engine, where, which, QString::fromLatin1(x.name)});
        x.peak = m.isEmpty() ? -1 : m.first().toDouble();
        all.push_back(x);
    }
    if (all.empty()) return;
    const Figures& bare = all.back();
    for (const Figures& x : all) {
        if (&x == &bare) continue;
        std::printf("%-9s %-5s %-8s %8d  %8.1f %8.1f  %8.1f %8.1f  %5.2f %5.2f  %7.1f %7.1f\n", label, which,
                    x.name.constData(), x.rows, x.cold, x.warm, bare.cold, bare.warm, x.cold / bare.cold,
                    x.warm / bare.warm, x.peak, bare.peak);
        if (x.name == "program" && programPeak) *programPeak = x.peak;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    MsgBox::startRecording();
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--times")) return measureTimes(args[2], args[3], args[4]);
    if (args.size() == 6 && args[1] == QLatin1String("--times")) return measureTimes(args[2], args[3], args[4], args[5]);
    if (args.size() == 6 && args[1] == QLatin1String("--memory"))
        return measureMemory(args[2], args[3], args[4], args[5]);
    if (args.size() == 4 && args[1] == QLatin1String("--populate")) {
        // The standard edition's file, written by this process and closed before anything is timed.
        if (!TestDb::createSqliteFile(args[2])) return 1;
        auto c = openSqlite(args[2]);
        return c && fillSqlite(c->handle(), args[3].toInt()) ? 0 : 1;
    }

    const int rows = qEnvironmentVariableIsSet("BENCH_ROWS") ? qEnvironmentVariableIntValue("BENCH_ROWS") : 1000000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    std::fprintf(stderr, "writing %d Sale rows...\n", rows);
    if (QProcess::execute(app.applicationFilePath(), {QStringLiteral("--populate"), file, QString::number(rows)}) != 0)
        return 1;
    QString pgDb;
    if (!qEnvironmentVariableIsEmpty("PGHOST")) {
        pgDb = TestDb::createPostgresDatabase();
        DbError e;
        auto c = pgDb.isEmpty() ? nullptr : ServerConnection::open(TestDb::postgresConnectionString(pgDb), 10, &e);
        // The same rows as the file's, copied row for row.
        auto from = openSqlite(file);
        if (!c || !from || !BenchData::copyTable(from->handle(), *c, "Sale") ||
            !BenchData::copyTable(from->handle(), *c, "Customer"))
            pgDb.clear();
        if (!pgDb.isEmpty()) std::fprintf(stderr, "PostgreSQL database %s\n", qPrintable(pgDb));
    }

    std::printf("%-9s %-5s %-8s %8s  %8s %8s  %8s %8s  %5s %5s  %7s %7s\n", "edition", "rows", "path", "count",
                "cold ms", "warm ms", "bare", "bare", "ratio", "warm", "peak MB", "bare MB");
    double standardPeak = 0, networkPeak = 0;
    for (const char* which : {"100k", "all", "cust"}) {
        const bool allOrders = qstrcmp(which, "all") == 0;   // the memory compared below
        report("standard", QStringLiteral("sqlite"), file, which, allOrders ? &standardPeak : nullptr);
        if (!pgDb.isEmpty()) report("network", QStringLiteral("pg"), pgDb, which, allOrders ? &networkPeak : nullptr);
    }
    if (standardPeak > 0 && networkPeak > 0)
        std::printf("memory of every order listed: network %.1f MB = %.2f x standard %.1f MB\n", networkPeak,
                    networkPeak / standardPeak, standardPeak);
    return 0;
}
