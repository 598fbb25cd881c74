/*
 * Connects to a PostgreSQL server through libpq and runs statements whose '?' placeholders are
 * rewritten as $1, $2 and so on, with the values bound as text and type numbers by BoundValues.
 * run sends each statement asynchronously, in single-row mode when rows are wanted, and drains
 * every result: Reader turns the first result that has columns into a RecordTable, and the command
 * results add up the affected rows. A failure leaves its SQLSTATE in mState, or 08006 when the
 * link itself is lost, and connectionDead reads it from there. execute and fetch wrap run in
 * attempt, while queryOwn calls run directly, and transactions go through transactionStep and
 * commitAndResolve using the synchronous command helper.
 */
#include "editions/server/PqConnection.h"
#include "core/RecordStorage.h"

#include <libpq-fe.h>

#include <QDate>
#include <QDateTime>
#include <QStringDecoder>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

// Type numbers of the server's built-in types.
enum : Oid {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
    kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700
};

// -------------------------------------------------------------------------------------------------
// Parameters, in the server's text form with their types; a text goes without a type, so that the server
// takes it as whatever the column or expression needs (as a quoted literal would be).

class BoundValues {
public:
    // All five arrays are sized to the value count before set fills any slot and are never resized
    // afterwards, so the pointers that mValues holds into the QByteArrays of mData stay valid.
    // mFormats starts at 0 (text) for every slot.
    explicit BoundValues(const QVariantList& values)
    {
        const int n = int(values.size());
        mTypes.resize(size_t(n));
        mData.resize(size_t(n));
        mValues.resize(size_t(n));
        mLengths.resize(size_t(n));
        mFormats.resize(size_t(n));
        for (int i = 0; i < n; ++i) set(size_t(i), values[i]);
    }
    int count() const { return int(mTypes.size()); }
    const Oid* types() const { return mTypes.data(); }
    const char* const* values() const { return mValues.data(); }
    const int* lengths() const { return mLengths.data(); }
    const int* formats() const { return mFormats.data(); }

private:
    // Type number 0 leaves the type to the server, and this is what Bool and the final text case
    // use. An int, short or char goes as int4 and every other integer as int8. Doubles are written
    // with 17 significant digits so that they read back to the same double.
    void set(size_t i, const QVariant& v)
    {
        const QMetaType type = v.metaType();
        const int t = type.id();
        // For dates and times this first guess is replaced by the value's validity further down.
        bool isNull = !v.isValid() || v.isNull();
        Oid oid = 0;
        QByteArray& text = mData[i];
        if (type == QMetaType::fromType<Currency>()) {
            oid = kNumeric;
            if (!isNull) text = v.value<Currency>().toFixed(4).toLatin1();
        } else if (t == QMetaType::Bool) {   // flags are kept as "1"/"0" text
            if (!isNull) text = v.toBool() ? "1" : "0";
        } else if (IsIntegerMetaType(t)) {
            const bool small = t == QMetaType::Int || t == QMetaType::Short || t == QMetaType::UShort ||
                               t == QMetaType::Char || t == QMetaType::SChar || t == QMetaType::UChar;
            oid = small ? kInt4 : kInt8;
            if (!isNull) text = QByteArray::number(v.toLongLong());
        } else if (t == QMetaType::Double || t == QMetaType::Float) {
            oid = kFloat8;
            if (!isNull) text = QByteArray::number(v.toDouble(), 'g', 17);
        } else if (t == QMetaType::QDate) {   // a date or time that is not valid goes as NULL
            oid = kDate;
            const QDate d = v.toDate();
            isNull = !d.isValid();
            if (!isNull) text = d.toString(Qt::ISODate).toLatin1();
        } else if (t == QMetaType::QDateTime) {
            oid = kTimestamp;
            const QDateTime dt = v.toDateTime();
            isNull = !dt.isValid();
            if (!isNull) text = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        } else if (t == QMetaType::QTime) {
            oid = kTime;
            const QTime tm = v.toTime();
            isNull = !tm.isValid();
            if (!isNull) text = tm.toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
        } else if (t == QMetaType::QByteArray) {
            oid = kBytea;
            if (!isNull) text = v.toByteArray();
            // Format 1 sends the bytes in binary, so they need no escaping and mLengths gives
            // their exact count.
            mFormats[i] = 1;   // bytes as they are
        } else if (!isNull) {
            text = v.toString().toUtf8();
        }
        mTypes[i] = oid;
        // A null pointer makes the parameter SQL NULL. A text that is present but empty can have
        // no data, so it gets "" to stay distinct from NULL.
        mValues[i] = isNull ? nullptr : text.isNull() ? "" : text.constData();
        mLengths[i] = int(text.size());
    }

    std::vector<Oid> mTypes;
    std::vector<QByteArray> mData;
    std::vector<const char*> mValues;
    std::vector<int> mLengths;
    std::vector<int> mFormats;
};

// -------------------------------------------------------------------------------------------------
// Result values, from the server's text form.

enum class Kind { Int, Bool, Double, Date, DateTime, Time, Bytes, Text };

// Type numbers without a case here, such as text, varchar or uuid, are read as text. numeric is
// read as a double, so any digits beyond double precision are lost.
Kind kindOf(Oid type)
{
    switch (type) {
    case kInt2: case kInt4: case kInt8: case kOid: return Kind::Int;
    case kBool: return Kind::Bool;
    case kFloat4: case kFloat8: case kNumeric: return Kind::Double;
    case kDate: return Kind::Date;
    case kTimestamp: case kTimestampTz: return Kind::DateTime;
    case kTime: return Kind::Time;
    case kBytea: return Kind::Bytes;
    default: return Kind::Text;
    }
}

inline bool digit(char c) { return c >= '0' && c <= '9'; }

// The whole field must be consumed. "12a" fails here, and push then keeps the server's text.
bool parseInt(const char* s, int len, qint64* out)
{
    const auto r = std::from_chars(s, s + len, *out);
    return r.ec == std::errc() && r.ptr == s + len;
}

// "-1234.5600": the digits as a whole number over a power of ten (exact when the digits fit in 53 bits, as
// each of the two is then exactly a double and the quotient is rounded once); anything else by from_chars.
bool parseDouble(const char* s, int len, double* out)
{
    static const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    // Trace of "-1234.5600": the sign is skipped, the four digits give mantissa 1234 with no
    // scale, the '.' sets scale to 0, and the digits 5600 raise the mantissa to 12345600 and the
    // scale to 4. The result is 12345600 / 1e4 = 1234.56, negated.
    int i = 0;
    const bool neg = len > 0 && s[0] == '-';
    if (neg) ++i;
    quint64 mantissa = 0;
    int used = 0, scale = -1;
    for (; i < len; ++i) {
        const char c = s[i];
        if (digit(c)) {
            mantissa = mantissa * 10 + quint64(c - '0');
            // The loop stops at the 16th digit, leaving i short of len, so the from_chars path
            // takes over. At most 15 digits stay below 2^53, and the scale never exceeds 15, which
            // keeps it inside kPow10.
            if (++used > 15) break;
            if (scale >= 0) ++scale;
        } else if (c == '.' && scale < 0) {
            scale = 0;
        } else {
            break;
        }
    }
    // An exponent, a second '.', a lone "-" or an empty field also ends up in from_chars, and
    // from_chars fails on the last two.
    if (i == len && used > 0) {
        const double v = double(mantissa) / kPow10[scale < 0 ? 0 : scale];
        *out = neg ? -v : v;
        return true;
    }
    const auto r = std::from_chars(s, s + len, *out);
    return r.ec == std::errc() && r.ptr == s + len;
}

// The server's text form of bytea is escaped. PQunescapeBytea reads it up to its terminating NUL
// and returns freshly allocated memory, which is copied and then freed with PQfreemem. When
// decoding fails the result is an empty array.
QByteArray bytesOf(const char* s, int len)
{
    size_t n = 0;
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &n);
    if (!raw) return QByteArray();
    QByteArray out(reinterpret_cast<const char*>(raw), qsizetype(n));
    PQfreemem(raw);
    return out;
}

// Fills a record table from the rows of one result.
class Reader {
public:
    explicit Reader(RecordTable* table) : mTable(table) {}

    // A first result without columns leaves mKinds empty, so this stays false until finish is
    // called.
    bool started() const { return !mKinds.empty() || mDone; }

    // Adds one table column per field, in order, so that mKinds[i] and columns[i] describe the
    // same field.
    void begin(const PGresult* r)
    {
        const int n = PQnfields(r);
        mKinds.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            mTable->addColumn(QString::fromUtf8(PQfname(r, i)));
            mKinds.push_back(kindOf(PQftype(r, i)));
        }
    }

    // In single-row mode each result carries exactly one row, hence row index 0.
    void row(const PGresult* r)
    {
        for (size_t i = 0; i < mKinds.size(); ++i) {
            RecordColumn& out = mTable->columns[i];
            const int col = int(i);
            if (PQgetisnull(r, 0, col)) {
                out.pushNull();
                continue;
            }
            const char* s = PQgetvalue(r, 0, col);
            const int len = PQgetlength(r, 0, col);
            push(mKinds[i], s, len, out);
        }
    }

    // The rows of the first result with columns are the table's; later results are read and left.
    void finish() { mDone = true; }
    bool done() const { return mDone; }

private:
    // Any value that fails to parse falls through to pushUtf8 and is kept as the server's text,
    // not dropped.
    void push(Kind kind, const char* s, int len, RecordColumn& out)
    {
        switch (kind) {
        case Kind::Int: {
            qint64 v = 0;
            if (parseInt(s, len, &v)) return out.pushInt(v);
            break;
        }
        // The server writes booleans as "t" or "f". An empty field reads its terminating NUL here
        // and counts as 0.
        case Kind::Bool: return out.pushInt(s[0] == 't' ? 1 : 0);
        case Kind::Double: {
            double v = 0;
            if (parseDouble(s, len, &v)) return out.pushDouble(v);
            break;
        }
        case Kind::Date:
        case Kind::DateTime: {
            IsoMoment m;
            if (ParseIsoMoment(s, len, &m)) return out.pushMoment(m, kind == Kind::Date);
            break;
        }
        case Kind::Time: {
            int ms = 0;
            if (ParseIsoTime(s, len, &ms)) return out.push(QVariant(QTime::fromMSecsSinceStartOfDay(ms)));
            break;
        }
        case Kind::Bytes: return out.push(QVariant(bytesOf(s, len)));
        case Kind::Text: break;
        }
        out.pushUtf8(s, len);   // text, and the few values that have no other form ("infinity", "NaN" dates)
    }

    RecordTable* mTable;
    std::vector<Kind> mKinds;
    bool mDone = false;
};

// Server messages end in a newline, which trimming removes. An empty message gets a fixed text so
// that a failure never reports an empty error.
QString messageOf(const char* text)
{
    QString m = QString::fromUtf8(text).trimmed();
    return m.isEmpty() ? QStringLiteral("PostgreSQL error") : m;
}

}  // namespace

// Each '?' outside quoted literals, quoted names and comments becomes $n, numbered in order. For
// example, "SELECT '?' WHERE a = ? -- ?" becomes "SELECT '?' WHERE a = $1 -- ?" with a count of 1.
// The text is scanned as UTF-8 bytes, and the bytes of multibyte characters all lie above 0x7F, so
// they never match these ASCII marks.
QByteArray NumberedPlaceholders(const QString& text, int* count)
{
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size() + 16);
    int n = 0;
    const qsizetype len = in.size();
    for (qsizetype i = 0; i < len;) {
        const char c = in[i];
        if (c == '\'' || c == '"') {   // a literal or a quoted name, with its doubled quotes
            qsizetype j = i + 1;
            for (; j < len; ++j) {
                if (in[j] == c) {
                    // A doubled quote stands for one quote inside the literal, so both are skipped
                    // and the scan goes on.
                    if (j + 1 < len && in[j + 1] == c) { ++j; continue; }
                    break;
                }
            }
            // For an unterminated literal j has reached len, and the rest of the text is copied as
            // it is.
            j = std::min(j + 1, len);
            out.append(in.constData() + i, j - i);
            i = j;
        } else if (c == '-' && i + 1 < len && in[i + 1] == '-') {
            qsizetype j = in.indexOf('\n', i);
            if (j < 0) j = len;
            out.append(in.constData() + i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < len && in[i + 1] == '*') {
            qsizetype j = in.indexOf("*/", i + 2);
            j = j < 0 ? len : j + 2;
            out.append(in.constData() + i, j - i);
            i = j;
        } else if (c == '?') {
            out.append('$').append(QByteArray::number(++n));
            ++i;
        } else {
            out.append(c);
            ++i;
        }
    }
    if (count) *count = n;
    return out;
}

PqConnection::~PqConnection()
{
    disconnect();
}

std::unique_ptr<PqConnection> PqConnection::open(const Parameters& parameters, int loginTimeoutSeconds,
                                                 DbError* error)
{
    std::unique_ptr<PqConnection> c(new PqConnection(parameters, loginTimeoutSeconds));
    if (!c->connect(error)) return nullptr;
    return c;
}

// The QByteArrays in keys and values must outlive PQconnectdbParams, because k and v only point
// into them, and each list ends with a null entry. client_encoding is set to UTF8 because all text
// is decoded with fromUtf8. With 0 as the last argument, a dbname value is not expanded as a
// connection string.
bool PqConnection::connect(DbError* error)
{
    std::vector<QByteArray> keys, values;
    for (const auto& [k, v] : mParameters) {
        keys.push_back(k);
        values.push_back(v);
    }
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    if (const int limit = loginLimit(mLoginTimeout); limit > 0) {
        keys.push_back("connect_timeout");
        // The connect_timeout value is at least 2 seconds whenever a positive limit is set.
        values.push_back(QByteArray::number(std::max(limit, 2)));
    }
    std::vector<const char*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(k.data(), v.data(), 0);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        if (error) {
            // -1 stands in place of a native error number, as libpq gives none.
            error->number = -1;
            error->description = conn ? messageOf(PQerrorMessage(conn)) : QStringLiteral("out of memory");
        }
        PQfinish(conn);
        return false;
    }
    mConn = conn;
    mSockets = {PQsocket(conn)};
    mAppliedTimeout = -1;   // set before the first statement, whatever the server's default
    mBroken = false;
    noteSession();
    return true;
}

void PqConnection::disconnect()
{
    if (!mConn) return;
    PQfinish(mConn);
    mConn = nullptr;
    mSockets.clear();
}

// Besides these state classes, a connection that is absent or not in the OK state counts as dead.
bool PqConnection::connectionDead(const QString& sqlState) const
{
    // 08: connection exceptions; 57P01-57P03: the server shut down or is starting.
    if (sqlState.startsWith(QLatin1String("08")) || sqlState.startsWith(QLatin1String("57P0"))) return true;
    return !mConn || PQstatus(mConn) != CONNECTION_OK;
}

// Runs the text synchronously. On failure it records the SQLSTATE, or 08006 when the link is down
// and no state came back. When expectedTag is given, the command tag must match it too: a COMMIT
// in an aborted transaction answers with the tag ROLLBACK and therefore counts as a failure.
bool PqConnection::command(const char* text, QString* error, const char* expectedTag)
{
    if (!mConn) {
        if (error) *error = QStringLiteral("the connection is closed");
        return false;
    }
    PGresult* r = PQexec(mConn, text);
    const ExecStatusType status = PQresultStatus(r);
    bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) {
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        mState = state ? QString::fromLatin1(state) : QString();
        if (mState.isEmpty() && PQstatus(mConn) != CONNECTION_OK) mState = QStringLiteral("08006");
        if (error) *error = messageOf(r ? PQresultErrorMessage(r) : PQerrorMessage(mConn));
    } else if (expectedTag && std::strcmp(PQcmdStatus(r), expectedTag) != 0) {
        ok = false;
        if (error) *error = QStringLiteral("the server answered %1 with %2")
                                .arg(QLatin1String(expectedTag), QString::fromUtf8(PQcmdStatus(r)));
    }
    PQclear(r);
    return ok;
}

bool PqConnection::run(const Sql& sql, RecordTable* table, qint64* rowsAffected, QString* error)
{
    auto fail = [&](const QString& message) {
        if (error) *error = message;
        return false;
    };
    if (!mConn) return fail(QStringLiteral("the connection is closed"));
    // The server ends a statement that runs longer than the limit; the watchdog ends one it cannot reach.
    if (statementTimeout() != mAppliedTimeout) {
        // The limit is held in seconds and sent in milliseconds, so 30 gives "SET
        // statement_timeout = 30000". mAppliedTimeout changes only after the SET succeeds, so a
        // failed SET is tried again on the next statement.
        const QByteArray set = "SET statement_timeout = " + QByteArray::number(qint64(statementTimeout()) * 1000);
        if (!command(set.constData(), error)) return false;
        mAppliedTimeout = statementTimeout();
    }

    int placeholders = 0;
    const QByteArray text = NumberedPlaceholders(sql.text(), &placeholders);
    const BoundValues params(sql.values());
    // The mismatch is reported before anything reaches the server.
    if (placeholders != params.count())
        return fail(QStringLiteral("the statement has %1 placeholder(s) for %2 value(s)")
                        .arg(placeholders)
                        .arg(params.count()));
    // Without values the statement goes as plain text (several statements may then be sent together).
    const int sent = params.count() == 0
                         ? PQsendQuery(mConn, text.constData())
                         : PQsendQueryParams(mConn, text.constData(), params.count(), params.types(), params.values(),
                                             params.lengths(), params.formats(), 0);
    if (!sent) {
        // A send that fails is taken as a lost link.
        mState = QStringLiteral("08006");
        return fail(messageOf(PQerrorMessage(mConn)));
    }
    // Single-row mode must be chosen right after the send and before the first PQgetResult, and it
    // is chosen only when rows are wanted.
    if (table) PQsetSingleRowMode(mConn);

    Reader reader(table);
    bool ok = true;
    QString message;
    qint64 affected = 0;
    // Every result is read to the end, so that the connection is ready for the next statement.
    while (PGresult* r = PQgetResult(mConn)) {
        switch (PQresultStatus(r)) {
        case PGRES_SINGLE_TUPLE:
            // After an error, and once the first result with columns is complete, any further rows
            // are discarded.
            if (ok && table && !reader.done()) {
                if (!reader.started()) reader.begin(r);
                reader.row(r);
            }
            break;
        // Ends a result's rows. A result with no rows arrives only as this status, so begin is
        // called here as well, so that the table still gets its columns.
        case PGRES_TUPLES_OK:
            if (ok && table && !reader.done()) {
                if (!reader.started()) reader.begin(r);
                reader.finish();
            }
            break;
        case PGRES_COMMAND_OK:
            // Counts add up across statements sent together, for example UPDATE 3 followed by
            // DELETE 2 gives 5. PQcmdTuples gives "" for commands without a count, and atoll reads
            // that as 0.
            affected += std::atoll(PQcmdTuples(r));
            break;
        case PGRES_EMPTY_QUERY:
            break;
        // Only the first error is kept, but the loop still drains the results that follow.
        default:
            if (ok) {
                ok = false;
                const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
                mState = state ? QString::fromLatin1(state) : QString();
                message = messageOf(PQresultErrorMessage(r));
            }
            break;
        }
        PQclear(r);
    }
    // Catches a link that dropped without any error result arriving.
    if (ok && PQstatus(mConn) != CONNECTION_OK) {
        ok = false;
        message = messageOf(PQerrorMessage(mConn));
    }
    if (!ok) {
        if (mState.isEmpty() && PQstatus(mConn) != CONNECTION_OK) mState = QStringLiteral("08006");
        return fail(message);
    }
    if (rowsAffected) *rowsAffected = affected;
    return true;
}

bool PqConnection::execute(const Sql& sql, QString* error, qint64* rowsAffected)
{
    // run sets the count only on success, so a failed call leaves 0 here.
    if (rowsAffected) *rowsAffected = 0;
    return attempt([&](QString* err) { return run(sql, nullptr, rowsAffected, err); }, error, true);
}

std::shared_ptr<RecordTable> PqConnection::fetch(const Sql& sql, QString* error, bool write)
{
    std::shared_ptr<RecordTable> table;
    attempt(
        [&](QString* err) {
            // Each try starts a fresh table, so a repeated try never adds to the rows of a failed
            // one. On failure the table is reset, so the caller gets nullptr.
            table = std::make_shared<RecordTable>();
            if (run(sql, table.get(), nullptr, err)) {
                table->squeeze();
                return true;
            }
            table.reset();
            return false;
        },
        error, write);
    return table;
}

std::shared_ptr<RecordTable> PqConnection::queryOwn(const Sql& sql, QString* error)
{
    // Unlike fetch, this is a single try without attempt, and the table is not squeezed.
    auto table = std::make_shared<RecordTable>();
    if (!run(sql, table.get(), nullptr, error)) return nullptr;
    return table;
}

bool PqConnection::beginTransaction()
{
    mStatementsInTransaction = 0;
    mTransactionId = 0;
    // A connection found broken (also here) begins again with the first statement, on a new connection.
    if (mBroken) return true;
    bool cut = false;
    // The transaction's number comes with the BEGIN, to ask after it should the answer to COMMIT be lost.
    return transactionStep(
               [this](QString* e) {
                   // Both statements go in one text without values, which run sends as plain text
                   // so that they may travel together.
                   if (readTransactionId(Sql("BEGIN; SELECT txid_current()"), e)) return true;
                   command("ROLLBACK");   // a transaction begun without its number is not kept
                   return false;
               },
               &cut) ||
           (mBroken && !cut);
}

bool PqConnection::commitTransaction()
{
    // The expected tag makes a COMMIT that the server turned into a rollback count as a failure.
    return commitAndResolve([this](QString* e) { return command("COMMIT", e, "COMMIT"); });
}

bool PqConnection::rollbackTransaction()
{
    if (mBroken) return true;   // the server has dropped the transaction with the connection
    bool cut = false;
    // A connection found broken during the ROLLBACK also counts as success, for the same reason as
    // the early return above.
    return transactionStep([this](QString* e) { return command("ROLLBACK", e); }, &cut) || mBroken;
}
