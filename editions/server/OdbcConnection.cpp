#include "editions/server/OdbcConnection.h"
#include "core/RecordStorage.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <sys/socket.h>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC built with 2-byte SQLWCHAR expected");

namespace {

// Rows fetched per SQLFetch, and the most memory the bound column arrays of one query may take.
constexpr SQLULEN kBlockRows = 1024;
constexpr size_t kBlockBytes = size_t(8) << 20;
// Text columns declared longer than this (or of unknown size) are read piecewise with SQLGetData.
constexpr SQLULEN kMaxBoundChars = 4000;
constexpr SQLLEN kPieceChars = 4096;

const char16_t* u16(const SQLWCHAR* s) { return reinterpret_cast<const char16_t*>(s); }

// The state (SQLSTATE) of the last failure read on this thread.
thread_local QString tLastState;

// The driver's diagnostic messages for a handle; *sqlState (and tLastState) get the first record's state,
// *nativeError its native error number.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle, QString* sqlState = nullptr, long* nativeError = nullptr)
{
    QStringList messages;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[2048];
        SQLSMALLINT len = 0;
        const SQLRETURN rc = SQLGetDiagRecW(type, handle, i, state, &native, text, SQLSMALLINT(std::size(text)), &len);
        if (!SQL_SUCCEEDED(rc)) break;
        if (i == 1) {
            tLastState = QString::fromUtf16(u16(state), 5);
            if (sqlState) *sqlState = tLastState;
            if (nativeError) *nativeError = long(native);
        }
        len = std::min<SQLSMALLINT>(len, SQLSMALLINT(std::size(text) - 1));
        const QString m = QString::fromUtf16(u16(text), len).trimmed();
        if (!m.isEmpty()) messages << m;
    }
    return messages.isEmpty() ? QStringLiteral("ODBC error") : messages.join(QLatin1Char(' '));
}

// The time limit of the statements that run next on this thread (seconds; 0: none).
thread_local SQLULEN tStatementTimeout = 0;

struct TimeLimit {
    explicit TimeLimit(int seconds) { tStatementTimeout = SQLULEN(std::max(seconds, 0)); }
    ~TimeLimit() { tStatementTimeout = 0; }
};

class Statement {
public:
    explicit Statement(SQLHDBC dbc)
    {
        if (!dbc || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h))) {
            h = SQL_NULL_HSTMT;
            mError = dbc ? diagnostics(SQL_HANDLE_DBC, dbc) : QStringLiteral("the connection is closed");
            return;
        }
        // The driver ends a statement that runs longer (PostgreSQL's driver through the server's own
        // statement_timeout, SQL Server's on the client). A driver that cannot is caught by the watchdog.
        if (tStatementTimeout > 0)
            SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(tStatementTimeout), 0);
    }
    ~Statement()
    {
        if (h != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return h != SQL_NULL_HSTMT; }
    QString error() const { return ok() ? diagnostics(SQL_HANDLE_STMT, h) : mError; }

    SQLHSTMT h = SQL_NULL_HSTMT;

private:
    QString mError;
};

// -------------------------------------------------------------------------------------------------
// Parameters

// One bound value; the buffers stay in place until the statement has run.
struct Param {
    SQLLEN ind = 0;
    qint64 i = 0;
    double d = 0;
    SQL_DATE_STRUCT date{};
    SQL_TIME_STRUCT time{};
    SQL_TIMESTAMP_STRUCT stamp{};
    QString text;
    QByteArray bytes;
};

SQLRETURN bindParam(SQLHSTMT st, SQLUSMALLINT n, const QVariant& v, Param& p)
{
    const QMetaType type = v.metaType();
    const bool isNull = !v.isValid() || v.isNull();
    const bool isCurrency = type == QMetaType::fromType<Currency>();
    auto bind = [&](SQLSMALLINT ctype, SQLSMALLINT sqltype, SQLULEN size, SQLSMALLINT digits, void* buf,
                    SQLLEN bufLen, SQLLEN ind) {
        p.ind = isNull ? SQLLEN(SQL_NULL_DATA) : ind;
        return SQLBindParameter(st, n, SQL_PARAM_INPUT, ctype, sqltype, size, digits, buf, bufLen, &p.ind);
    };
    auto bindText = [&](const QString& s) {
        p.text = s;
        const SQLULEN len = SQLULEN(p.text.size());
        // Text is never empty for the driver: a zero-length column size is refused by some.
        void* data = const_cast<char16_t*>(reinterpret_cast<const char16_t*>(p.text.utf16()));
        return bind(SQL_C_WCHAR, len > kMaxBoundChars ? SQL_WLONGVARCHAR : SQL_WVARCHAR, std::max<SQLULEN>(len, 1), 0,
                    data, SQLLEN(len * 2), SQLLEN(len * 2));
    };

    if (isCurrency) {
        p.bytes = isNull ? QByteArray("0") : v.value<Currency>().toFixed(4).toLatin1();
        return bind(SQL_C_CHAR, SQL_DECIMAL, 19, 4, p.bytes.data(), p.bytes.size(), p.bytes.size());
    }
    const int t = type.id();
    if (t == QMetaType::Bool)   // flags are kept as "1"/"0" text
        return bindText(isNull ? QString() : v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
    if (IsIntegerMetaType(t)) {
        p.i = isNull ? 0 : v.toLongLong();
        const bool small = t == QMetaType::Int || t == QMetaType::Short || t == QMetaType::UShort ||
                           t == QMetaType::Char || t == QMetaType::SChar || t == QMetaType::UChar;
        return bind(SQL_C_SBIGINT, small ? SQL_INTEGER : SQL_BIGINT, small ? 10 : 19, 0, &p.i, 0, 0);
    }
    switch (t) {
    case QMetaType::Double: case QMetaType::Float:
        p.d = isNull ? 0 : v.toDouble();
        return bind(SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &p.d, 0, 0);
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        p.date = {SQLSMALLINT(d.year()), SQLUSMALLINT(d.month()), SQLUSMALLINT(d.day())};
        const SQLRETURN rc = bind(SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, &p.date, 0, 0);
        if (!d.isValid()) p.ind = SQL_NULL_DATA;
        return rc;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        const QDate d = dt.date();
        const QTime tm = dt.time();
        p.stamp = {SQLSMALLINT(d.year()), SQLUSMALLINT(d.month()), SQLUSMALLINT(d.day()), SQLUSMALLINT(tm.hour()),
                   SQLUSMALLINT(tm.minute()), SQLUSMALLINT(tm.second()), SQLUINTEGER(tm.msec()) * 1000000u};
        const SQLRETURN rc = bind(SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, &p.stamp, 0, 0);
        if (!dt.isValid()) p.ind = SQL_NULL_DATA;
        return rc;
    }
    case QMetaType::QTime: {
        const QTime tm = v.toTime();
        p.time = {SQLUSMALLINT(tm.hour()), SQLUSMALLINT(tm.minute()), SQLUSMALLINT(tm.second())};
        const SQLRETURN rc = bind(SQL_C_TYPE_TIME, SQL_TYPE_TIME, 8, 0, &p.time, 0, 0);
        if (!tm.isValid()) p.ind = SQL_NULL_DATA;
        return rc;
    }
    case QMetaType::QByteArray: {
        p.bytes = v.toByteArray();
        const SQLULEN len = SQLULEN(p.bytes.size());
        return bind(SQL_C_BINARY, len > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY, std::max<SQLULEN>(len, 1), 0,
                    p.bytes.data(), SQLLEN(len), SQLLEN(len));
    }
    default:
        // Text, and a null without a type (text converts to every column kind on the server).
        return bindText(isNull ? QString() : v.toString());
    }
}

// Binds the values and runs the statement. SQL_NO_DATA (a change that matched no row) counts as success.
bool run(Statement& st, const Sql& sql, std::vector<Param>& params, QString* error)
{
    if (!st.ok()) {
        if (error) *error = st.error();
        return false;
    }
    const QVariantList& values = sql.values();
    params.resize(size_t(values.size()));
    for (int i = 0; i < values.size(); ++i) {
        if (!SQL_SUCCEEDED(bindParam(st.h, SQLUSMALLINT(i + 1), values[i], params[size_t(i)]))) {
            if (error) *error = st.error();
            return false;
        }
    }
    const QString& text = sql.text();
    const SQLRETURN rc = SQLExecDirectW(st.h, const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(text.utf16())),
                                        SQLINTEGER(text.size()));
    if (rc == SQL_NO_DATA || SQL_SUCCEEDED(rc)) return true;
    if (error) *error = st.error();
    return false;
}

// Reads the remaining results of a batch, so that an error raised after the first result is not lost.
bool finish(Statement& st, QString* error)
{
    for (;;) {
        const SQLRETURN rc = SQLMoreResults(st.h);
        if (rc == SQL_NO_DATA) return true;
        if (!SQL_SUCCEEDED(rc)) {
            if (error) *error = st.error();
            return false;
        }
    }
}

// -------------------------------------------------------------------------------------------------
// Result columns

enum class Kind { Int, Double, Date, DateTime, Time, Text, Binary };

struct Column {
    Kind kind = Kind::Text;
    bool isLong = false;     // unknown or large size: read piecewise
    SQLLEN width = 0;        // bytes of one bound element
    std::unique_ptr<char[]> data;   // bound element array (left uninitialised: the driver fills it)
    std::unique_ptr<SQLLEN[]> ind;
};

SQLSMALLINT cTypeOf(Kind k)
{
    switch (k) {
    case Kind::Int: return SQL_C_SBIGINT;
    case Kind::Double: return SQL_C_DOUBLE;
    case Kind::Date: return SQL_C_TYPE_DATE;
    case Kind::DateTime: return SQL_C_TYPE_TIMESTAMP;
    case Kind::Time: return SQL_C_TYPE_TIME;
    case Kind::Text: return SQL_C_WCHAR;
    case Kind::Binary: return SQL_C_BINARY;
    }
    return SQL_C_WCHAR;
}

Column describe(SQLSMALLINT sqlType, SQLULEN size)
{
    Column c;
    switch (sqlType) {
    case SQL_BIT: case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT:
        c.kind = Kind::Int; c.width = sizeof(qint64); break;
    case SQL_DECIMAL: case SQL_NUMERIC: case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE:
        c.kind = Kind::Double; c.width = sizeof(double); break;
    case SQL_TYPE_DATE: case SQL_DATE:
        c.kind = Kind::Date; c.width = sizeof(SQL_DATE_STRUCT); break;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP:
        c.kind = Kind::DateTime; c.width = sizeof(SQL_TIMESTAMP_STRUCT); break;
    case SQL_TYPE_TIME: case SQL_TIME:
        c.kind = Kind::Time; c.width = sizeof(SQL_TIME_STRUCT); break;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
        c.kind = Kind::Binary; c.isLong = true; break;
    case SQL_LONGVARCHAR: case SQL_WLONGVARCHAR:
        c.kind = Kind::Text; c.isLong = true; break;
    default:
        c.kind = Kind::Text;
        c.isLong = size == 0 || size > kMaxBoundChars;
        // A character may take two UTF-16 units (PostgreSQL counts characters); one more for the terminator.
        if (!c.isLong) c.width = SQLLEN(2 * size + 1) * SQLLEN(sizeof(SQLWCHAR));
        break;
    }
    return c;
}

QDate dateOf(const SQL_DATE_STRUCT& d) { return QDate(d.year, d.month, d.day); }

// Date-and-time as wall-clock time (the column keeps the wall clock; UTC avoids time-zone lookups).
QDateTime dateTimeOf(const SQL_TIMESTAMP_STRUCT& s)
{
    return QDateTime(QDate(s.year, s.month, s.day), QTime(s.hour, s.minute, s.second, int(s.fraction / 1000000)),
                     Qt::UTC);
}

QTime timeOf(const SQL_TIME_STRUCT& t) { return QTime(t.hour, t.minute, t.second); }

// Appends element row of a bound column to the record column.
inline void pushBound(const Column& c, size_t row, RecordColumn& out)
{
    const SQLLEN ind = c.ind[row];
    if (ind == SQL_NULL_DATA) {
        out.pushNull();
        return;
    }
    const char* p = c.data.get() + row * size_t(c.width);
    switch (c.kind) {
    case Kind::Int: { qint64 v; std::memcpy(&v, p, sizeof v); out.pushInt(v); return; }
    case Kind::Double: { double v; std::memcpy(&v, p, sizeof v); out.pushDouble(v); return; }
    case Kind::Date: out.pushDate(dateOf(*reinterpret_cast<const SQL_DATE_STRUCT*>(p))); return;
    case Kind::DateTime: out.pushDateTime(dateTimeOf(*reinterpret_cast<const SQL_TIMESTAMP_STRUCT*>(p))); return;
    case Kind::Time: out.push(QVariant(timeOf(*reinterpret_cast<const SQL_TIME_STRUCT*>(p)))); return;
    case Kind::Text: out.pushText(reinterpret_cast<const char16_t*>(p), int(ind / SQLLEN(sizeof(SQLWCHAR)))); return;
    case Kind::Binary: break;
    }
    out.pushNull();
}

// A bound text that did not fit its buffer.
inline bool truncated(const Column& c, size_t row)
{
    const SQLLEN ind = c.ind[row];
    return c.kind == Kind::Text && (ind == SQL_NO_TOTAL || ind > c.width - SQLLEN(sizeof(SQLWCHAR)));
}

// Reads column n (1-based) of the current row with SQLGetData, piece by piece for texts and bytes.
bool getData(SQLHSTMT st, SQLUSMALLINT n, Kind kind, RecordColumn& out)
{
    SQLLEN ind = 0;
    auto fixed = [&](void* buf, SQLLEN len) {
        return SQL_SUCCEEDED(SQLGetData(st, n, cTypeOf(kind), buf, len, &ind));
    };
    switch (kind) {
    case Kind::Int: {
        qint64 v = 0;
        if (!fixed(&v, sizeof v)) return false;
        if (ind == SQL_NULL_DATA) out.pushNull(); else out.pushInt(v);
        return true;
    }
    case Kind::Double: {
        double v = 0;
        if (!fixed(&v, sizeof v)) return false;
        if (ind == SQL_NULL_DATA) out.pushNull(); else out.pushDouble(v);
        return true;
    }
    case Kind::Date: {
        SQL_DATE_STRUCT v{};
        if (!fixed(&v, sizeof v)) return false;
        if (ind == SQL_NULL_DATA) out.pushNull(); else out.pushDate(dateOf(v));
        return true;
    }
    case Kind::DateTime: {
        SQL_TIMESTAMP_STRUCT v{};
        if (!fixed(&v, sizeof v)) return false;
        if (ind == SQL_NULL_DATA) out.pushNull(); else out.pushDateTime(dateTimeOf(v));
        return true;
    }
    case Kind::Time: {
        SQL_TIME_STRUCT v{};
        if (!fixed(&v, sizeof v)) return false;
        if (ind == SQL_NULL_DATA) out.pushNull(); else out.push(QVariant(timeOf(v)));
        return true;
    }
    case Kind::Text: {
        SQLWCHAR buf[kPieceChars];
        QString text;
        for (;;) {
            const SQLRETURN rc = SQLGetData(st, n, SQL_C_WCHAR, buf, sizeof buf, &ind);
            if (rc == SQL_NO_DATA) break;
            if (!SQL_SUCCEEDED(rc)) return false;
            if (ind == SQL_NULL_DATA) {
                out.pushNull();
                return true;
            }
            const bool more = ind == SQL_NO_TOTAL || ind > SQLLEN(sizeof buf - sizeof(SQLWCHAR));
            // A full piece ends at its terminator (a driver may stop short of a split surrogate pair).
            const qsizetype units =
                more ? std::find(buf, buf + kPieceChars - 1, SQLWCHAR(0)) - buf : qsizetype(ind / SQLLEN(sizeof(SQLWCHAR)));
            if (!more && text.isEmpty()) {
                out.pushText(u16(buf), int(units));
                return true;
            }
            text.append(QStringView(u16(buf), units));
            if (!more) break;
        }
        out.pushText(text);
        return true;
    }
    case Kind::Binary: {
        char buf[8192];
        QByteArray bytes;
        for (;;) {
            const SQLRETURN rc = SQLGetData(st, n, SQL_C_BINARY, buf, sizeof buf, &ind);
            if (rc == SQL_NO_DATA) break;
            if (!SQL_SUCCEEDED(rc)) return false;
            if (ind == SQL_NULL_DATA) {
                out.pushNull();
                return true;
            }
            const bool more = ind == SQL_NO_TOTAL || ind > SQLLEN(sizeof buf);
            bytes.append(buf, more ? qsizetype(sizeof buf) : qsizetype(ind));
            if (!more) break;
        }
        out.push(QVariant(bytes));
        return true;
    }
    }
    return false;
}

// Leading SELECT or WITH: a statement that may be run a second time.
bool isPlainQuery(const QString& text)
{
    const QString t = text.trimmed();
    return t.startsWith(QLatin1String("select"), Qt::CaseInsensitive) ||
           t.startsWith(QLatin1String("with"), Qt::CaseInsensitive);
}

enum class Outcome { Done, Failed, Truncated };

// Runs a query and reads its rows. In block mode every column is bound and rows come kBlockRows at a time;
// a text longer than its declared size gives Truncated (the caller runs the query again in row mode). In row
// mode the rows come one at a time: the columns before the first text are bound, the rest read with SQLGetData
// (in column order, as every driver allows).
Outcome readQuery(SQLHDBC dbc, const Sql& sql, bool blockMode, std::shared_ptr<RecordTable>& table, QString* error)
{
    Statement st(dbc);
    std::vector<Param> params;
    if (!run(st, sql, params, error)) return Outcome::Failed;
    auto fail = [&]() {
        if (error) *error = st.error();
        return Outcome::Failed;
    };

    // A batch may start with row counts before its result set.
    SQLSMALLINT n = 0;
    for (;;) {
        if (!SQL_SUCCEEDED(SQLNumResultCols(st.h, &n))) return fail();
        if (n > 0) break;
        const SQLRETURN rc = SQLMoreResults(st.h);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) return fail();
    }

    table = std::make_shared<RecordTable>();
    std::vector<Column> cols;
    cols.reserve(size_t(n));
    size_t rowBytes = 0;
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(n); ++i) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(st.h, i, name, SQLSMALLINT(std::size(name)), &nameLen, &type, &size,
                                           &digits, &nullable)))
            return fail();
        table->addColumn(QString::fromUtf16(u16(name), std::min<SQLSMALLINT>(nameLen, SQLSMALLINT(std::size(name) - 1))));
        cols.push_back(describe(type, size));
        if (cols.back().isLong) blockMode = false;
        rowBytes += size_t(cols.back().width) + sizeof(SQLLEN);
    }

    // Row mode: bound columns stop at the first text; block mode binds all.
    size_t bound = cols.size();
    if (!blockMode) {
        bound = 0;
        while (bound < cols.size() && cols[bound].kind != Kind::Text && cols[bound].kind != Kind::Binary) ++bound;
    }
    const SQLULEN rows = blockMode ? std::clamp<SQLULEN>(SQLULEN(kBlockBytes / std::max<size_t>(rowBytes, 1)), 1, kBlockRows) : 1;
    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> status(rows);
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(st.h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0)) ||
        !SQL_SUCCEEDED(SQLSetStmtAttr(st.h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0)) ||
        !SQL_SUCCEEDED(SQLSetStmtAttr(st.h, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0)))
        return fail();
    for (size_t i = 0; i < bound; ++i) {
        Column& c = cols[i];
        c.data.reset(new char[size_t(c.width) * rows]);
        c.ind.reset(new SQLLEN[rows]);
        if (!SQL_SUCCEEDED(SQLBindCol(st.h, SQLUSMALLINT(i + 1), cTypeOf(c.kind), c.data.get(), c.width, c.ind.get())))
            return fail();
    }

    for (;;) {
        const SQLRETURN rc = n > 0 ? SQLFetch(st.h) : SQL_NO_DATA;
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) return fail();
        for (SQLULEN r = 0; r < fetched; ++r)
            if (status[r] == SQL_ROW_ERROR) return fail();
        for (size_t i = 0; i < bound; ++i) {
            const Column& c = cols[i];
            RecordColumn& out = table->columns[i];
            if (c.kind == Kind::Text)
                for (SQLULEN r = 0; r < fetched; ++r)
                    if (truncated(c, r)) return Outcome::Truncated;
            for (SQLULEN r = 0; r < fetched; ++r) pushBound(c, r, out);
        }
        for (size_t i = bound; i < cols.size(); ++i)
            if (!getData(st.h, SQLUSMALLINT(i + 1), cols[i].kind, table->columns[i])) return fail();
    }
    if (!finish(st, error)) return Outcome::Failed;
    table->squeeze();
    return Outcome::Done;
}

std::shared_ptr<RecordTable> fetchAll(SQLHDBC dbc, const Sql& sql, QString* error)
{
    std::shared_ptr<RecordTable> table;
    // Only a plain query may run twice; anything else reads row by row from the start.
    const bool plain = isPlainQuery(sql.text());
    Outcome o = readQuery(dbc, sql, plain, table, error);
    if (o == Outcome::Truncated) o = readQuery(dbc, sql, false, table, error);
    return o == Outcome::Done ? table : nullptr;
}

// -------------------------------------------------------------------------------------------------
// Environment, sockets and the watchdog

// The process's ODBC environment; lives as long as the process (connections may outlive static objects).
SQLHENV environment()
{
    static const SQLHENV env = [] {
        SQLHENV h = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h))) return SQLHENV(SQL_NULL_HENV);
        SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return h;
    }();
    return env;
}

}  // namespace

OdbcConnection::~OdbcConnection()
{
    disconnect();
}

void OdbcConnection::disconnect()
{
    if (mDbc == SQL_NULL_HDBC) return;
    SQLHDBC dbc = static_cast<SQLHDBC>(mDbc);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    mDbc = SQL_NULL_HDBC;
    mSockets.clear();
}

bool OdbcConnection::connect(DbError* error)
{
    auto fail = [&](const QString& description, long number) {
        if (error) {
            error->number = number;
            error->description = description.isEmpty() ? QStringLiteral("ODBC connection failed") : description;
        }
        return false;
    };
    const SQLHENV env = environment();
    if (env == SQL_NULL_HENV) return fail(QStringLiteral("the ODBC environment cannot be created"), -1);
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)))
        return fail(diagnostics(SQL_HANDLE_ENV, env), -1);
    if (const int limit = loginLimit(mLoginTimeout); limit > 0) {
        SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(limit)), 0);
        SQLSetConnectAttr(dbc, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(limit)), 0);
    }
    // The string goes to the driver manager and the driver as it is: no ".dsn" or other guessing on the way.
    const std::vector<int> before = openSockets();
    SQLWCHAR out[1024];
    SQLSMALLINT outLen = 0;
    const SQLRETURN rc = SQLDriverConnectW(
        dbc, nullptr, const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(mConnectionString.utf16())),
        SQLSMALLINT(mConnectionString.size()), out, SQLSMALLINT(std::size(out)), &outLen, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        long native = -1;
        const QString text = diagnostics(SQL_HANDLE_DBC, dbc, nullptr, &native);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        return fail(text, native);
    }
    // The sockets the driver opened for this connection: the watchdog's way to end a hung read.
    mSockets.clear();
    for (int fd : openSockets()) {
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        if (!std::binary_search(before.begin(), before.end(), fd) && getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0) mSockets.push_back(fd);
    }
    if (mSockets.size() > 1) mSockets.clear();   // not certainly ours: better no cut than a wrong one

    SQLWCHAR dbms[128] = {};
    SQLSMALLINT dbmsLen = 0;
    SQLGetInfoW(dbc, SQL_DBMS_NAME, dbms, SQLSMALLINT(sizeof dbms), &dbmsLen);
    const QString name = QString::fromUtf16(u16(dbms), std::min<int>(dbmsLen / int(sizeof(SQLWCHAR)), 127));
    mDialect = Dialect(name.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) ? Dialect::Engine::PostgreSQL
                                                                                        : Dialect::Engine::SQLServer);
    mDbc = dbc;
    mBroken = false;
    // PostgreSQL's driver keeps a whole result in memory of its own beside the record set unless it reads
    // through a cursor, block by block: as fast here, and a quarter of the memory. Its options only mean
    // something to that driver, so they are added once it is known to be the one.
    if (mDialect.engine() == Dialect::Engine::PostgreSQL &&
        !mConnectionString.contains(QLatin1String("UseDeclareFetch"), Qt::CaseInsensitive)) {
        mConnectionString += QStringLiteral(";UseDeclareFetch=1;Fetch=2048");
        disconnect();
        return connect(error);
    }
    noteSession();
    return true;
}

std::unique_ptr<OdbcConnection> OdbcConnection::open(const QString& connectionString, int loginTimeoutSeconds,
                                                     DbError* error)
{
    std::unique_ptr<OdbcConnection> c(new OdbcConnection(connectionString, loginTimeoutSeconds));
    if (!c->connect(error)) return nullptr;
    return c;
}

QString OdbcConnection::failureState() const
{
    return tLastState;
}

void OdbcConnection::clearFailureState()
{
    tLastState.clear();
}

bool OdbcConnection::connected() const
{
    return mDbc != SQL_NULL_HDBC;
}

bool OdbcConnection::connectionDead(const QString& sqlState) const
{
    // 08: connection exceptions; 57P01-57P03: the server shut down or is starting (PostgreSQL).
    if (sqlState.startsWith(QLatin1String("08")) || sqlState.startsWith(QLatin1String("57P0"))) return true;
    if (mDbc == SQL_NULL_HDBC) return true;
    SQLUINTEGER dead = SQL_CD_FALSE;
    return SQL_SUCCEEDED(SQLGetConnectAttr(static_cast<SQLHDBC>(mDbc), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
           dead == SQL_CD_TRUE;
}

bool OdbcConnection::executeOnce(const Sql& sql, QString* error, qint64* rowsAffected)
{
    TimeLimit limit(statementTimeout());
    Statement st(static_cast<SQLHDBC>(mDbc));
    std::vector<Param> params;
    if (!run(st, sql, params, error)) return false;
    SQLLEN count = 0;
    if (rowsAffected && SQL_SUCCEEDED(SQLRowCount(st.h, &count)) && count > 0) *rowsAffected = count;
    return finish(st, error);
}

bool OdbcConnection::execute(const Sql& sql, QString* error, qint64* rowsAffected)
{
    if (rowsAffected) *rowsAffected = 0;
    return attempt([&](QString* err) { return executeOnce(sql, err, rowsAffected); }, error, true);
}

std::shared_ptr<RecordTable> OdbcConnection::fetch(const Sql& sql, QString* error, bool write)
{
    std::shared_ptr<RecordTable> table;
    attempt(
        [&](QString* err) {
            TimeLimit limit(statementTimeout());
            return (table = fetchAll(static_cast<SQLHDBC>(mDbc), sql, err)) != nullptr;
        },
        error, write);
    return table;
}

std::shared_ptr<RecordTable> OdbcConnection::queryOwn(const Sql& sql, QString* error)
{
    TimeLimit limit(statementTimeout());
    return fetchAll(static_cast<SQLHDBC>(mDbc), sql, error);
}

bool OdbcConnection::setAutoCommit(bool on, QString* error)
{
    if (mDbc == SQL_NULL_HDBC) return false;
    const SQLHDBC dbc = static_cast<SQLHDBC>(mDbc);
    if (SQL_SUCCEEDED(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                                        reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF),
                                        SQL_IS_UINTEGER)))
        return true;
    const QString text = diagnostics(SQL_HANDLE_DBC, dbc);
    if (error) *error = text;
    return false;
}

bool OdbcConnection::sendEnd(bool commit, QString* error)
{
    const SQLHDBC dbc = static_cast<SQLHDBC>(mDbc);
    if (SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, commit ? SQL_COMMIT : SQL_ROLLBACK))) return true;
    if (error) *error = diagnostics(SQL_HANDLE_DBC, dbc);
    return false;
}

bool OdbcConnection::endTransaction(bool commit, bool* cut)
{
    if (mDbc == SQL_NULL_HDBC) return !commit;
    const bool ok = transactionStep([&](QString* e) { return sendEnd(commit, e); }, cut);
    if (mBroken) return ok;   // the connection is opened again before its next statement
    return setAutoCommit(true) && ok;
}

bool OdbcConnection::beginTransaction()
{
    mStatementsInTransaction = 0;
    mTransactionId = 0;
    if (mBroken) return true;   // the first statement reconnects and begins again
    // Some drivers tell the server at once (SQL Server's), so this too runs under the watchdog. The
    // transaction's number (PostgreSQL) is asked at once, to ask after it should the answer to COMMIT be lost.
    bool cut = false;
    return transactionStep(
               [this](QString* e) {
                   if (!setAutoCommit(false, e)) return false;
                   if (readTransactionId(Sql("SELECT txid_current()"), e)) return true;
                   sendEnd(false, nullptr);   // a transaction begun without its number is not kept
                   setAutoCommit(true);
                   return false;
               },
               &cut) ||
           (mBroken && !cut);
}

bool OdbcConnection::commitTransaction()
{
    const bool stored = commitAndResolve([this](QString* e) { return sendEnd(true, e); });
    // A connection opened again is in auto-commit already; a stored transaction stays stored whatever this says.
    if (!mBroken && connected()) setAutoCommit(true);
    return stored;
}

bool OdbcConnection::rollbackTransaction()
{
    if (mBroken) return true;   // the server has dropped the transaction with the connection
    bool cut = false;
    return endTransaction(false, &cut) || mBroken;
}
