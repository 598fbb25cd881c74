#pragma once
// A standard-edition benchmark measured as a user meets it:
//  - the file is written beforehand by a separate process (the benchmark started again with --bench-populate),
//    so that no page of it is warm from the writing connection;
//  - a measurement that starts from nothing (opening a window) has its first run made in a freshly started
//    process (the benchmark started again, running main up to that one measurement), once with the file's pages
//    in the system's cache and once with them dropped, beside the bare loop's first run in a fresh process of its
//    own (each the median of a few such processes, freshRuns); the others' first run is cold in this process (the
//    file's pages dropped from the system's cache, the connection opened afresh); either stands beside the median
//    of the warm runs (BENCH_WARM_RUNS sets how many), which start after that first run;
//  - each run is set beside the bare engine loop: the same statements with the same values stepped through with
//    sqlite3_step, every cell read with one engine call (sqlite3_column_value), as the program reads it (by
//    default the very queries the run sent, recorded on the connection), made right after it; a ratio is the
//    median of these pairs' own ratios;
//  - beside a warm run's ratio stands that of its time in the reading statements alone (the rows read and kept)
//    to the same bare run: the difference between the two is the window's own work on the rows.
// The figures are printed as one table at the end (printSummary).
#include "Connection.h"
#include "Currency.h"
#include "SqlCipherConnection.h"
#include "TestDb.h"
#include "mDatabase.h"

#include "BenchData.h"
#include "CountingConnection.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace BenchSqlite {

// The benchmark's database file and the program's connection to it.
inline QString gPath;
// The environment variable that names a kept file (prepareFile); a fresh process measuring a first run is
// given the file through it.
inline QByteArray gKeepVariable;
// Set in a process started to measure one first run (freshRun): "cached" or "dropped".
inline QByteArray freshMode() { return qgetenv("BENCH_FRESH"); }
inline CountingConnection* gCounting = nullptr;

inline sqlite3* handle() { return gCounting ? gCounting->handle() : nullptr; }

// Drops the file's pages from the system's cache.
inline void dropCache(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Opens the file as the program does (through a counting connection); cold: its pages are dropped from the
// system's cache first, and the new connection starts with an empty page cache of its own.
inline bool openDatabase(bool cold)
{
    gConnection.reset();
    gCounting = nullptr;
    if (cold) dropCache(gPath);
    DbError e;
    std::unique_ptr<SqlCipherConnection> c = SqlCipherConnection::open(gPath, TestDb::sqlitePassword(), &e);
    if (!c) return false;
    auto counting = std::make_unique<CountingConnection>(std::move(c));
    gCounting = counting.get();
    gConnection = std::move(counting);
    return true;
}

// The writing process: when started with --bench-populate <file>, writes the file with populate and returns
// the exit code; otherwise -1. Call it first thing in main.
inline int populateRun(int argc, char** argv, const std::function<bool(sqlite3*)>& populate)
{
    if (argc < 3 || std::strcmp(argv[1], "--bench-populate") != 0) return -1;
    const QString path = QFile::decodeName(argv[2]);
    if (!TestDb::createSqliteFile(path)) return 1;
    DbError e;
    std::unique_ptr<SqlCipherConnection> c = SqlCipherConnection::open(path, TestDb::sqlitePassword(), &e);
    if (!c) return 1;
    QElapsedTimer t;
    t.start();
    const bool ok = populate(c->handle());
    c.reset();
    std::fprintf(stderr, "written by a separate process in %.1f s\n", double(t.elapsed()) / 1000);
    return ok ? 0 : 1;
}

// Keeps a file kept from an earlier day in step with today: its newest order (or stock document) is today's.
inline void keepDatesCurrent(sqlite3* db)
{
    for (const char* table : {"Sale", "Store"}) {
        sqlite3_stmt* st = nullptr;
        const QByteArray max = QByteArray("SELECT MAX(CreateDate) FROM ") + table;
        sqlite3_prepare_v2(db, max.constData(), -1, &st, nullptr);
        QDate newest;
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            newest = QDate::fromString(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).left(10),
                                       Qt::ISODate);
        sqlite3_finalize(st);
        if (!newest.isValid()) continue;
        const qint64 shift = newest.daysTo(QDate::currentDate());
        if (shift == 0) return;
        const QByteArray days = "'" + QByteArray::number(shift) + " days'";
        BenchData::exec(db, "BEGIN");
        for (const char* t : {"Sale", "Store"})
            BenchData::exec(db, (QByteArray("UPDATE ") + t + " SET CreateDate=date(CreateDate," + days + ")").constData());
        BenchData::exec(db, "COMMIT");
        return;
    }
}

// Sets gPath to the file named by the environment variable keepVariable (kept for the next run) or to one in
// dir; when it does not exist yet, a separate process writes it (what: the line printed meanwhile). Then the
// file is opened cold.
inline bool prepareFile(const QTemporaryDir& dir, const char* keepVariable, const QString& what)
{
    gKeepVariable = keepVariable;
    const QString keep = qEnvironmentVariable(keepVariable);
    gPath = keep.isEmpty() ? dir.filePath(QStringLiteral("bench.db")) : keep;
    if (keep.isEmpty() || !QFile::exists(keep)) {
        std::fprintf(stderr, "%s\n", qPrintable(what));
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedChannels);
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--bench-populate"), gPath});
        if (!writer.waitForFinished(-1) || writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0) {
            std::fprintf(stderr, "writing %s failed\n", qPrintable(gPath));
            return false;
        }
    } else {
        if (!openDatabase(false)) return false;
        keepDatesCurrent(handle());
    }
    return openDatabase(freshMode().isEmpty());
}

inline int bind(sqlite3_stmt* st, const Sql& sql);

// With BENCH_PLAN set, prints the engine's plan of each statement measured.
inline void printPlan(const Sql& sql)
{
    static QSet<QString> printed;
    if (!qEnvironmentVariableIsSet("BENCH_PLAN") || printed.contains(sql.text())) return;
    printed.insert(sql.text());
    sqlite3_stmt* st = nullptr;
    const QByteArray text = "EXPLAIN QUERY PLAN " + sql.text().toUtf8();
    if (sqlite3_prepare_v2(handle(), text.constData(), text.size(), &st, nullptr) != SQLITE_OK) return;
    bind(st, sql);
    std::fprintf(stderr, "plan of %s\n", qPrintable(sql.text().right(200)));
    while (sqlite3_step(st) == SQLITE_ROW)
        std::fprintf(stderr, "  %s\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
}

inline int bind(sqlite3_stmt* st, const Sql& sql)
{
    int i = 1;
    for (const QVariant& v : sql.values()) {
        if (v.isNull()) {
            sqlite3_bind_null(st, i);
        } else if (v.metaType() == QMetaType::fromType<Currency>()) {
            sqlite3_bind_double(st, i, v.value<Currency>().toDouble());
        } else if (v.metaType().id() == QMetaType::QDate) {
            const QByteArray d = v.toDate().toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(st, i, d.constData(), d.size(), SQLITE_TRANSIENT);
        } else if (IsIntegerMetaType(v.metaType().id())) {
            sqlite3_bind_int64(st, i, v.toLongLong());
        } else if (v.metaType().id() == QMetaType::Double) {
            sqlite3_bind_double(st, i, v.toDouble());
        } else {
            const QByteArray s = v.toString().toUtf8();
            sqlite3_bind_text(st, i, s.constData(), s.size(), SQLITE_TRANSIENT);
        }
        ++i;
    }
    return i - 1;
}

// The bare engine loop: the same statement and values, every cell of every row read (on db, by default the
// benchmark's connection). Milliseconds.
inline double bareLoop(const Sql& sql, sqlite3* db = nullptr)
{
    if (!db) {
        printPlan(sql);
        db = handle();
    }
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.text().toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), text.size(), &st, nullptr) != SQLITE_OK) return -1;
    bind(st, sql);
    qint64 sink = 0;
    const int cols = sqlite3_column_count(st);
    {
        // One engine call per cell, as the program reads: the value, whose type and content are then read
        // without the statement (under the connection's lock, as the engine asks for such values).
        sqlite3_mutex* mutex = sqlite3_db_mutex(db);
        sqlite3_mutex_enter(mutex);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < cols; ++c) {
                sqlite3_value* v = sqlite3_column_value(st, c);
                switch (sqlite3_value_type(v)) {
                case SQLITE_INTEGER: sink += sqlite3_value_int64(v); break;
                case SQLITE_FLOAT: sink += qint64(sqlite3_value_double(v)); break;
                case SQLITE_TEXT: sink += *sqlite3_value_text(v); sink += sqlite3_value_bytes(v); break;
                default: break;
                }
            }
        }
        sqlite3_mutex_leave(mutex);
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sink);
    return double(t.nsecsElapsed()) / 1e6;
}

// Every recorded statement as a bare loop, one after the other. Milliseconds.
inline double replay(const std::vector<Sql>& queries, sqlite3* db = nullptr)
{
    double ms = 0;
    for (const Sql& q : queries) {
        const double one = bareLoop(q, db);
        if (one < 0) return -1;
        ms += one;
    }
    return ms;
}

inline double median(std::vector<double> v)
{
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One measurement of the program.
struct Measure {
    std::string name;
    std::function<void()> run;               // what is timed
    std::function<void()> prepare;           // before each run, not timed (the state the run starts from)
    // The bare loop's milliseconds, run after the program's run and the preparation again, in the same cache
    // state. Unset: the queries the run sent, replayed (none when the run also wrote).
    std::function<double()> bare;
    int warmRuns = 5;
    // A first run (cache dropped, connection opened afresh) beside the warm ones. false: the run reads nothing
    // from the file (or cannot be cold).
    bool cold = true;
    std::function<double()> rows;            // the rows listed, when it applies (read after the run)
    // The first run made in a freshly started process (this benchmark started again, running main as far as
    // this measurement), twice: with the file's pages in the system's cache and dropped from it. Only for a
    // measurement that starts from what main sets up (opening a window), not from an earlier measurement's.
    bool fresh = false;
};

struct Result {
    std::string name;
    double cached = -1, cachedBare = -1, cold = -1, coldBare = -1, warm = -1, warmBare = -1, peakMB = -1, rows = -1;
    // The median of the warm runs' own ratios: a program run and its bare run follow each other, so the
    // machine's changes of speed from one second to the next fall on both (the medians above may come from
    // runs far apart).
    double warmRatio = -1;
    // The same for the time the run spent in its reading statements alone (the rows read and kept, without
    // the window's work on them): what is left of warmRatio above it is the window's.
    double warmStatementRatio = -1;
    double coldRatio = -1, cachedRatio = -1;   // the same of the fresh processes, or of the one cold run
};
inline std::vector<Result> gResults;
inline std::vector<std::string> gNotes;

inline double ratio(double program, double bare) { return program >= 0 && bare > 0 ? program / bare : -1; }

// The statements a run sent, kept in a file for the process that runs them bare (amounts as doubles, bound as
// the bare loop binds them).
inline bool writeStatements(const QString& path, const std::vector<Sql>& statements)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QDataStream out(&f);
    out << qint32(statements.size());
    for (const Sql& q : statements) {
        QVariantList values;
        for (const QVariant& v : q.values())
            values << (v.metaType() == QMetaType::fromType<Currency>() ? QVariant(v.value<Currency>().toDouble()) : v);
        out << q.text() << values;
    }
    return out.status() == QDataStream::Ok;
}

inline std::vector<Sql> readStatements(const QString& path)
{
    std::vector<Sql> statements;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return statements;
    QDataStream in(&f);
    qint32 n = 0;
    in >> n;
    for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        QString text;
        QVariantList values;
        in >> text >> values;
        statements.emplace_back(text, values);
    }
    return statements;
}

// Freshly started processes measured for each first-run figure (BENCH_FRESH_RUNS, 3 unless set).
inline int freshRuns()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("BENCH_FRESH_RUNS", &ok);
    return ok && n > 0 ? n : 3;
}

// A first run of m in a freshly started process: mode "cached" (the file's pages in the system's cache) or
// "dropped"; the program's run, or with statementsFile the bare loop over those statements (m.bare when set).
// Milliseconds, -1 when the process failed.
inline double freshRun(const Measure& m, const char* mode, const QString& statementsFile = QString())
{
    std::string pattern = "^";
    for (char c : m.name) {
        if (std::strchr("\\^$.|?*+()[]{}", c)) pattern += '\\';
        pattern += c;
    }
    pattern += "(/|$)";   // the library adds "/iterations:n/manual_time" to the name
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BENCH_FRESH"), QString::fromLatin1(mode));
    if (!statementsFile.isEmpty()) env.insert(QStringLiteral("BENCH_FRESH_BARE"), statementsFile);
    if (!gKeepVariable.isEmpty()) env.insert(QString::fromLatin1(gKeepVariable), gPath);
    env.remove(QStringLiteral("PGHOST"));   // a server's copy of the data is not needed for a file's first run
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--benchmark_filter=") + QString::fromStdString(pattern)});
    if (!child.waitForFinished(-1)) return -1;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith("BENCH_FRESH ")) return line.mid(12).toDouble();
    std::fprintf(stderr, "the fresh process for %s gave no figure\n", m.name.c_str());
    return -1;
}

// The warm runs of m: BENCH_WARM_RUNS when set (more runs on a machine whose speed swings), else m's own.
inline int warmRuns(const Measure& m)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("BENCH_WARM_RUNS", &ok);
    return ok && n > 0 ? n : m.warmRuns;
}

// Registers m as a benchmark: its cold first run in this process (unless fresh, when one run not measured
// comes first instead), warmRuns warm runs (the benchmark's time; counters "warm ms" and "bare ms" are the
// medians, "ratio" the median of each run's own ratio), then, when fresh, its first run in freshly
// started processes, the program's and the bare loop's each in a process of its own (counters "cached ms" with
// the file in the system's cache, "cold ms" without).
inline void add(const Measure& m)
{
    benchmark::RegisterBenchmark(m.name.c_str(), [m](benchmark::State& state) {
        Result r;
        r.name = m.name;
        double peak = 0;
        std::vector<Sql> lastReads;
        bool lastWrote = false;
        // cold: the connection opened afresh, the file's pages dropped from the system's cache when drop;
        // bareMs null: no bare loop; statementMs: the run's time in its reading statements.
        auto once = [&](bool cold, double* bareMs, bool drop = true, double* statementMs = nullptr) {
            if (m.prepare) m.prepare();
            if (cold) openDatabase(drop);
            std::vector<Sql> reads;
            const int writesBefore = gCounting ? gCounting->writes : 0;
            if (gCounting) {
                gCounting->recorded = &reads;
                gCounting->queryMs = 0;
            }
            BenchData::resetPeak();
            QElapsedTimer t;
            t.start();
            m.run();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            if (statementMs) *statementMs = gCounting ? gCounting->queryMs : -1;
            peak = std::max(peak, BenchData::statusMB("VmHWM:"));
            if (m.rows) r.rows = m.rows();
            const bool wrote = gCounting && gCounting->writes != writesBefore;
            if (gCounting) gCounting->recorded = nullptr;
            lastWrote = wrote;
            if (!bareMs) return ms;
            // The bare loop starts from the state the run started from: after the same preparation (which may
            // read other pages into the engine's cache), and cold on a cold file.
            if (m.prepare && !wrote) m.prepare();
            if (cold) openDatabase(drop);
            *bareMs = m.bare ? m.bare() : (wrote || reads.empty() ? -1 : replay(reads));
            lastReads = std::move(reads);
            return ms;
        };
        const QByteArray fresh = freshMode();
        if (!fresh.isEmpty()) {
            // The measuring process: one first run, its figure on standard output, and nothing else of main.
            const QString statements = qEnvironmentVariable("BENCH_FRESH_BARE");
            double ms = -1;
            if (statements.isEmpty()) {
                ms = once(true, nullptr, fresh == "dropped");
            } else {
                if (m.prepare) m.prepare();
                openDatabase(fresh == "dropped");
                ms = m.bare ? m.bare() : replay(readStatements(statements));
            }
            std::printf("BENCH_FRESH %.3f\n", ms);
            std::fflush(stdout);
            std::_Exit(0);
        }
        if (m.cold && !m.fresh) {
            r.cold = once(true, &r.coldBare);
            r.coldRatio = ratio(r.cold, r.coldBare);
        }
        // A measurement whose first run is made in fresh processes has had no run in this one: the warm runs
        // start after one (this process's first, which pays for everything done for the first time).
        if (m.cold && m.fresh) once(false, nullptr);
        std::vector<double> warm, warmBare, pairRatios, statementRatios;
        for (auto _ : state) {
            double bareMs = -1, statementMs = -1;
            const double ms = once(false, &bareMs, true, &statementMs);
            state.SetIterationTime(ms / 1000);
            warm.push_back(ms);
            if (bareMs >= 0) warmBare.push_back(bareMs);
            if (bareMs > 0) pairRatios.push_back(ms / bareMs);
            if (bareMs > 0 && statementMs > 0) statementRatios.push_back(statementMs / bareMs);
        }
        r.warm = median(warm);
        r.warmBare = median(warmBare);
        r.warmRatio = median(pairRatios);
        r.warmStatementRatio = median(statementRatios);
        r.peakMB = peak;
        if (m.cold && m.fresh) {
            QTemporaryDir tmp;
            const QString file = tmp.filePath(QStringLiteral("statements"));
            const bool bare = (m.bare || (!lastWrote && !lastReads.empty())) && writeStatements(file, lastReads);
            // One process gives one figure, which swings with the machine: the median of a few, the program's
            // and the bare loop's processes taking turns.
            std::vector<double> cold, coldBare, coldRatios, cached, cachedBare, cachedRatios;
            // A process that failed has said so on its error output; its figure (and its pair's ratio) is left out.
            auto pair = [&](const char* mode, std::vector<double>& program, std::vector<double>& bareOnes,
                            std::vector<double>& ratios) {
                const double a = freshRun(m, mode);
                const double b = bare ? freshRun(m, mode, file) : -1;
                if (a >= 0) program.push_back(a);
                if (b >= 0) bareOnes.push_back(b);
                if (a >= 0 && b > 0) ratios.push_back(a / b);
            };
            for (int i = 0; i < freshRuns(); ++i) {
                pair("dropped", cold, coldBare, coldRatios);
                pair("cached", cached, cachedBare, cachedRatios);
            }
            r.cold = median(cold);
            r.coldBare = median(coldBare);
            r.coldRatio = median(coldRatios);
            r.cached = median(cached);
            r.cachedBare = median(cachedBare);
            r.cachedRatio = median(cachedRatios);
            state.counters["cached ms"] = r.cached;
            if (r.cachedRatio > 0) state.counters["cached ratio"] = r.cachedRatio;
        }
        if (m.cold) {
            state.counters["cold ms"] = r.cold;
            if (r.coldBare > 0) state.counters["cold bare ms"] = r.coldBare;
            if (r.coldRatio > 0) state.counters["cold ratio"] = r.coldRatio;
        }
        state.counters["warm ms"] = r.warm;
        if (r.warmBare > 0) {
            state.counters["bare ms"] = r.warmBare;
            state.counters["ratio"] = r.warmRatio;
            if (r.warmStatementRatio > 0) state.counters["statements ratio"] = r.warmStatementRatio;
        }
        state.counters["peak RSS MB"] = r.peakMB;
        if (r.rows >= 0) state.counters["rows"] = r.rows;
        gResults.push_back(r);
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(warmRuns(m));
}

// A line printed above the table (a setting the figures were measured with).
inline void note(const std::string& line) { gNotes.push_back(line); }

// The line for the lists: AutoDataRefresh is absent from a delivered file (off), so a list window opens empty
// and the operator presses the refresh command.
inline void noteDeliveredRefresh()
{
    const QString v = GetSysValue(QStringLiteral("AutoDataRefresh"));
    note("AutoDataRefresh as delivered: " + (v.isEmpty() ? std::string("absent (off)") : "\"" + v.toStdString() + "\"") +
         "; each list is measured as opening its window plus the refresh command, timed together.");
}

// The figures side by side, one line per measurement, and the process's peak memory.
inline void printSummary()
{
    auto cell = [](double v, const char* format) {
        char buf[32];
        if (v < 0) return std::string("     -");
        std::snprintf(buf, sizeof buf, format, v);
        return std::string(buf);
    };
    std::printf("\n");
    for (const std::string& n : gNotes) std::printf("%s\n", n.c_str());
    double load[3] = {-1, -1, -1};
    if (getloadavg(load, 3) == 3) std::printf("load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("%-58s %30s   %30s   %39s %8s %9s\n", "", "fresh process, file cached    ",
                "first run, file not cached    ", "warm (median)                    ", "", "");
    std::printf("(first run: the median of %d freshly started processes where the first columns are filled, else in "
                "this one; each ratio: the median of the ratios of a program run and the bare run made after it)\n",
                freshRuns());
    std::printf("(statements: the ratio of the warm run's time in its reading statements alone to the bare run's)\n");
    std::printf("%-58s %10s %10s %8s   %10s %10s %8s   %10s %10s %8s %10s %8s %9s\n", "measurement", "program ms",
                "bare ms", "ratio", "program ms", "bare ms", "ratio", "program ms", "bare ms", "ratio", "statements",
                "peak MB", "rows");
    for (const Result& r : gResults) {
        std::printf("%-58s %10s %10s %8s   %10s %10s %8s   %10s %10s %8s %10s %8s %9s\n", r.name.substr(0, 58).c_str(),
                    cell(r.cached, "%10.1f").c_str(), cell(r.cachedBare, "%10.1f").c_str(),
                    cell(r.cachedRatio, "%8.2f").c_str(), cell(r.cold, "%10.1f").c_str(),
                    cell(r.coldBare, "%10.1f").c_str(), cell(r.coldRatio, "%8.2f").c_str(),
                    cell(r.warm, "%10.1f").c_str(), cell(r.warmBare, "%10.1f").c_str(),
                    cell(r.warmRatio, "%8.2f").c_str(), cell(r.warmStatementRatio, "%10.2f").c_str(),
                    cell(r.peakMB, "%8.0f").c_str(),
                    cell(r.rows, "%9.0f").c_str());
    }
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("peak resident memory of the whole run: %.0f MB\n", double(u.ru_maxrss) / 1024);
    std::fflush(stdout);
}

}  // namespace BenchSqlite
