// OpenRecordset over 100,000 Sale rows, against a bare loop over the same query with the engine's own API,
// and the memory the record set keeps per row. PostgreSQL runs when PGHOST is set (psqlODBC registered as
// "SQL Server", as the test command does).
#include "Connection.h"
#include "OdbcConnection.h"
#include "SqlCipherConnection.h"
#include "TestDb.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"

#include <sqlcipher/sqlite3.h>
#ifdef DORVEX_HAVE_LIBPQ
#include <libpq-fe.h>
#endif

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

constexpr int kRows = 100000;
const char* const kQuery = "SELECT * FROM Sale";

std::unique_ptr<Connection> gSqlite;
std::unique_ptr<Connection> gPostgres;
QString gPostgresDb;
std::map<std::string, double> gBytesPerRow;

// Runs the record-set benchmark with conn installed as gConnection.
void openRecordset(benchmark::State& state, std::unique_ptr<Connection>& conn, const char* key)
{
    if (!conn) {
        state.SkipWithError("no database");
        return;
    }
    std::swap(gConnection, conn);
    size_t bytes = 0;
    int rows = 0;
    for (auto _ : state) {
        RecordSetPtr rs = OpenRecordset(kQuery);
        if (!rs) {
            state.SkipWithError("query failed");
            break;
        }
        rows = rs->RecordCount();
        bytes = rs->table().memoryBytes();
        benchmark::DoNotOptimize(rs);
    }
    std::swap(gConnection, conn);
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes/row"] = rows ? double(bytes) / rows : 0;
    gBytesPerRow[key] = rows ? double(bytes) / rows : 0;
}

void BM_OpenRecordset_SQLite(benchmark::State& state) { openRecordset(state, gSqlite, "sqlite"); }

// sqlite3_step over the same query, reading every column in its stored type.
void BM_Bare_SQLite(benchmark::State& state)
{
    if (!gSqlite) {
        state.SkipWithError("no database");
        return;
    }
    sqlite3* db = static_cast<SqlCipherConnection*>(gSqlite.get())->handle();
    int rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, kQuery, -1, &st, nullptr);
        const int n = sqlite3_column_count(st);
        rows = 0;
        qint64 sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER: sum += sqlite3_column_int64(st, i); break;
                case SQLITE_FLOAT: sum += qint64(sqlite3_column_double(st, i)); break;
                case SQLITE_TEXT: sum += sqlite3_column_bytes(st, i) + sqlite3_column_text(st, i)[0]; break;
                default: break;
                }
            }
            ++rows;
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_OpenRecordset_PostgreSQL(benchmark::State& state) { openRecordset(state, gPostgres, "postgresql"); }

// A forward-only QSqlQuery loop through the same ODBC driver, every value read once.
void BM_BareOdbc_PostgreSQL(benchmark::State& state)
{
    if (!gPostgres) {
        state.SkipWithError("no database");
        return;
    }
    // A QODBC connection of its own to the same database.
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench-qodbc"), false);
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("bench-qodbc"));
        db.setDatabaseName(TestDb::postgresConnectionString(gPostgresDb));
    }
    if (!db.isOpen() && !db.open()) {
        state.SkipWithError("QODBC cannot connect");
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        q.prepare(QString::fromLatin1(kQuery));
        q.exec();
        const int n = q.record().count();
        rows = 0;
        while (q.next()) {
            for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(q.value(i));
            ++rows;
        }
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}

#ifdef DORVEX_HAVE_LIBPQ
// libpq: the whole result, every value's text touched once.
void BM_BareLibpq_PostgreSQL(benchmark::State& state)
{
    if (!gPostgres) {
        state.SkipWithError("no database");
        return;
    }
    const QByteArray conninfo = "dbname=" + gPostgresDb.toUtf8();
    PGconn* pg = PQconnectdb(conninfo.constData());
    if (PQstatus(pg) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(pg));
        PQfinish(pg);
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        PGresult* r = PQexec(pg, kQuery);
        rows = PQntuples(r);
        const int n = PQnfields(r);
        qint64 sum = 0;
        for (int row = 0; row < rows; ++row)
            for (int i = 0; i < n; ++i) sum += PQgetlength(r, row, i) + PQgetvalue(r, row, i)[0];
        benchmark::DoNotOptimize(sum);
        PQclear(r);
    }
    PQfinish(pg);
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}
#endif

// The Sale rows: amounts with decimals, dates over two years, a remark on every third row.
const char* const kFillSqlite =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
    "INSERT INTO Sale(CustomerID,SenderID,UserID,TotalAmount,TotalMoney,TotalContainer,OutAmount,InMoney,"
    "InContainer,TransferFee,Detail,CreateDate,FinishFlag,StationID) "
    "SELECT i % 5000 + 1, i % 20, 1, i % 7 + 1, (i % 7 + 1) * 12.5, i % 3, i % 7, (i % 7) * 12.5, i % 2, 1.5, "
    "CASE WHEN i % 3 = 0 THEN '送货上门 ' || i ELSE NULL END, date('2025-01-01', '+' || (i % 730) || ' days'), "
    "CAST(i % 2 AS TEXT), 1 FROM n";
const char* const kFillPostgres =
    "INSERT INTO Sale(CustomerID,SenderID,UserID,TotalAmount,TotalMoney,TotalContainer,OutAmount,InMoney,"
    "InContainer,TransferFee,Detail,CreateDate,FinishFlag,StationID) "
    "SELECT i % 5000 + 1, i % 20, 1, i % 7 + 1, (i % 7 + 1) * 12.5, i % 3, i % 7, (i % 7) * 12.5, i % 2, 1.5, "
    "CASE WHEN i % 3 = 0 THEN '送货上门 ' || i ELSE NULL END, DATE '2025-01-01' + (i % 730), "
    "CAST(i % 2 AS CHAR(1)), 1 FROM generate_series(1, 100000) AS g(i)";

bool fill(Connection* c, const char* sql)
{
    QString error;
    if (!c->execute(Sql(sql), &error)) {
        std::fprintf(stderr, "fill failed: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

// Console output plus the ratios of each record-set benchmark to its bare loops.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void summary() const
    {
        auto ratio = [&](const char* ours, const char* bare) {
            auto a = times.find(ours), b = times.find(bare);
            if (a != times.end() && b != times.end())
                std::printf("%-28s / %-28s = %.2f\n", ours, bare, a->second / b->second);
        };
        std::printf("\n");
        ratio("BM_OpenRecordset_SQLite", "BM_Bare_SQLite");
        ratio("BM_OpenRecordset_PostgreSQL", "BM_BareOdbc_PostgreSQL");
        ratio("BM_OpenRecordset_PostgreSQL", "BM_BareLibpq_PostgreSQL");
        for (const auto& [engine, bytes] : gBytesPerRow)
            std::printf("record set memory, %s: %.1f bytes per row (15 columns)\n", engine.c_str(), bytes);
    }
    std::map<std::string, double> times;
};

}  // namespace

BENCHMARK(BM_OpenRecordset_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRecordset_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOdbc_PostgreSQL)->Unit(benchmark::kMillisecond);
#ifdef DORVEX_HAVE_LIBPQ
BENCHMARK(BM_BareLibpq_PostgreSQL)->Unit(benchmark::kMillisecond);
#endif

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    MsgBox::startRecording();
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    DbError e;
    if (TestDb::createSqliteFile(path)) {
        gSqlite = SqlCipherConnection::open(path, TestDb::sqlitePassword(), &e);
        if (gSqlite && !fill(gSqlite.get(), kFillSqlite)) gSqlite.reset();
    }
    if (!qEnvironmentVariableIsEmpty("PGHOST")) {
        gPostgresDb = TestDb::createPostgresDatabase();
        if (!gPostgresDb.isEmpty()) {
            gPostgres = OdbcConnection::open(TestDb::postgresConnectionString(gPostgresDb), 10, &e);
            if (gPostgres && !fill(gPostgres.get(), kFillPostgres)) gPostgres.reset();
        }
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.summary();
    for (const auto& b : MsgBox::recorded()) std::fprintf(stderr, "box: %s\n", qPrintable(b.text));
    gConnection.reset();
    gSqlite.reset();
    gPostgres.reset();
    benchmark::Shutdown();
    return 0;
}
