#pragma once
// A standard-edition benchmark file opened as the program opens it, warm or cold, and the bare engine loop
// that the program's figures are set beside: the same statement with the same values, every cell read.
#include "Connection.h"
#include "Currency.h"
#include "SqlCipherConnection.h"
#include "TestDb.h"

#include "BenchData.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace BenchSqlite {

// The benchmark's database file.
inline QString gPath;

// Opens the file as the program does; cold: its pages are dropped from the system's cache first.
inline bool openDatabase(bool cold)
{
    gConnection.reset();
    if (cold) {
        const int fd = ::open(QFile::encodeName(gPath).constData(), O_RDONLY);
        if (fd >= 0) {
            ::fdatasync(fd);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
    DbError e;
    std::unique_ptr<SqlCipherConnection> c = SqlCipherConnection::open(gPath, TestDb::sqlitePassword(), &e);
    if (!c) return false;
    gConnection = std::move(c);
    return true;
}

// Sets gPath to the file named by the environment variable keepVariable (kept for the next run) or to one in
// dir, writes it with populate when it does not exist yet (what: the line printed meanwhile), and opens it.
inline bool prepareFile(const QTemporaryDir& dir, const char* keepVariable, const QString& what,
                        const std::function<bool(sqlite3*)>& populate)
{
    const QString keep = qEnvironmentVariable(keepVariable);
    gPath = keep.isEmpty() ? dir.filePath(QStringLiteral("bench.db")) : keep;
    if (keep.isEmpty() || !QFile::exists(keep)) {
        if (!TestDb::createSqliteFile(gPath)) return false;
        DbError e;
        std::unique_ptr<SqlCipherConnection> c = SqlCipherConnection::open(gPath, TestDb::sqlitePassword(), &e);
        if (!c) return false;
        std::fprintf(stderr, "%s\n", qPrintable(what));
        if (!populate(c->handle())) return false;
    }
    return openDatabase(false);
}

inline sqlite3* handle() { return static_cast<SqlCipherConnection*>(gConnection.get())->handle(); }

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
    std::fprintf(stderr, "plan of %s\n", qPrintable(sql.text().right(160)));
    while (sqlite3_step(st) == SQLITE_ROW)
        std::fprintf(stderr, "  %s\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
}

inline int bind(sqlite3_stmt* st, const Sql& sql)
{
    int i = 1;
    for (const QVariant& v : sql.values()) {
        if (v.metaType() == QMetaType::fromType<Currency>()) {
            sqlite3_bind_double(st, i, v.value<Currency>().toDouble());
        } else if (v.metaType().id() == QMetaType::QDate) {
            const QByteArray d = v.toDate().toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(st, i, d.constData(), d.size(), SQLITE_TRANSIENT);
        } else if (IsIntegerMetaType(v.metaType().id())) {
            sqlite3_bind_int64(st, i, v.toLongLong());
        } else {
            const QByteArray s = v.toString().toUtf8();
            sqlite3_bind_text(st, i, s.constData(), s.size(), SQLITE_TRANSIENT);
        }
        ++i;
    }
    return i - 1;
}

// The bare engine loop: the same statement and values, every cell of every row read. Milliseconds.
inline double bareLoop(const Sql& sql)
{
    printPlan(sql);
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.text().toUtf8();
    if (sqlite3_prepare_v2(handle(), text.constData(), text.size(), &st, nullptr) != SQLITE_OK) return -1;
    bind(st, sql);
    qint64 sink = 0;
    const int cols = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: sink += sqlite3_column_int64(st, c); break;
            case SQLITE_FLOAT: sink += qint64(sqlite3_column_double(st, c)); break;
            case SQLITE_TEXT: sink += sqlite3_column_bytes(st, c); sink += *sqlite3_column_text(st, c); break;
            default: break;
            }
        }
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sink);
    return double(t.nsecsElapsed()) / 1e6;
}

// Runs the iterations of a measurement: run() is timed (cold: on the file opened afresh from a dropped cache),
// then bare() gives the bare loop's milliseconds in the same state. The averages, in milliseconds.
struct Figures {
    double program = 0;
    double bare = 0;
};
inline Figures measure(benchmark::State& state, bool cold, const std::function<void()>& run,
                       const std::function<double()>& bare)
{
    Figures f;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold) openDatabase(true);
        QElapsedTimer t;
        state.ResumeTiming();
        t.start();
        run();
        f.program += double(t.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        if (cold) openDatabase(true);
        f.bare += bare();
        ++n;
        state.ResumeTiming();
    }
    if (n > 0) {
        f.program /= n;
        f.bare /= n;
    }
    return f;
}

}  // namespace BenchSqlite
