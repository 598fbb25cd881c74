#include "editions/sqlcipher/SqlCipherConnection.h"
#include "core/RecordStorage.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace {

QString lastError(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// A prepared statement that finalizes itself.
struct Statement {
    sqlite3_stmt* st = nullptr;
    ~Statement() { if (st) sqlite3_finalize(st); }
};

int bindText(sqlite3_stmt* st, int i, const QString& s)
{
    const QByteArray u = s.toUtf8();
    return sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

int bindValue(sqlite3_stmt* st, int i, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return sqlite3_bind_null(st, i);
    const int t = v.typeId();
    if (IsIntegerMetaType(t)) return sqlite3_bind_int64(st, i, v.toLongLong());
    switch (t) {
    case QMetaType::Bool: return bindText(st, i, v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
    case QMetaType::Double: case QMetaType::Float: return sqlite3_bind_double(st, i, v.toDouble());
    case QMetaType::QDate: return bindText(st, i, v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QDateTime:
        return bindText(st, i, v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case QMetaType::QTime: return bindText(st, i, v.toTime().toString(QStringLiteral("HH:mm:ss")));
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    default: break;
    }
    if (v.metaType() == QMetaType::fromType<Currency>()) {
        const Currency c = v.value<Currency>();
        // Whole amounts as integers, so that a stored 0 and a bound 0 compare equal in every column kind.
        if (c.isWhole()) return sqlite3_bind_int64(st, i, c.raw() / Currency::Scale);
        return sqlite3_bind_double(st, i, c.toDouble());
    }
    return bindText(st, i, v.toString());
}

enum class DeclKind { Plain, Date, DateTime, Decimal };

DeclKind declKind(const char* decl)
{
    if (!decl) return DeclKind::Plain;
    const QByteArray d = QByteArray(decl).toUpper();
    if (d.contains("DATETIME") || d.contains("TIMESTAMP")) return DeclKind::DateTime;
    if (d.contains("DATE")) return DeclKind::Date;
    if (d.contains("DECIMAL") || d.contains("NUMERIC") || d.contains("MONEY") || d.contains("REAL") ||
        d.contains("FLOA") || d.contains("DOUB"))
        return DeclKind::Decimal;
    return DeclKind::Plain;
}

void pushPlain(RecordColumn& col, sqlite3_value* v, int type)
{
    switch (type) {
    case SQLITE_INTEGER: col.pushInt(sqlite3_value_int64(v)); break;
    case SQLITE_FLOAT: col.pushDouble(sqlite3_value_double(v)); break;
    case SQLITE_TEXT: {
        const char* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
        col.pushUtf8(s, sqlite3_value_bytes(v));
        break;
    }
    case SQLITE_BLOB: {
        const void* b = sqlite3_value_blob(v);
        col.push(QByteArray(static_cast<const char*>(b), sqlite3_value_bytes(v)));
        break;
    }
    default: col.pushNull(); break;
    }
}

// FoldCase(text): the text with every letter beyond ASCII in lower case, one character at a time as a server's
// lower() maps it (Unicode's simple case mapping), for the case-blind "contains" of Dialect::contains; LIKE
// itself ignores the case of ASCII letters. A text without such letters (an address in Chinese) is passed on
// as it is, without a copy through QString. Other values (null, numbers) are passed on unchanged.
void foldCase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    if (sqlite3_value_type(v) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, v);
        return;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    bool cased = false;
    for (int i = 0; i < n && !cased;) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        const int len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (i + len > n || len == 1) break;   // not UTF-8: passed on as it is
        char32_t c = b & (0x7F >> len);
        for (int k = 1; k < len; ++k) c = (c << 6) | (s[i + k] & 0x3F);
        cased = QChar::toLower(c) != c;
        i += len;
    }
    if (!cased) {
        sqlite3_result_value(ctx, v);
        return;
    }
    QList<uint> chars = QString::fromUtf8(reinterpret_cast<const char*>(s), n).toUcs4();
    for (uint& c : chars) c = QChar::toLower(char32_t(c));
    const QByteArray folded = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), chars.size()).toUtf8();
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// Page size of the files this program writes (make-database.sh writes the same).
constexpr const char* kCipherPageSize = "4096";

}  // namespace

SqlCipherConnection::~SqlCipherConnection()
{
    if (mDb) sqlite3_close_v2(mDb);
}

std::unique_ptr<SqlCipherConnection> SqlCipherConnection::open(const QString& path, const QString& password,
                                                               DbError* error)
{
    auto fail = [&](long number, const QString& text) {
        if (error) { error->number = number; error->description = text; }
        return std::unique_ptr<SqlCipherConnection>();
    };
    // An empty file would open as a new, empty database: it is no database of ours, and stays untouched.
    const QFileInfo file(path);
    if (file.isFile() && file.size() == 0)
        return fail(SQLITE_NOTADB, QStringLiteral("数据库文件是空文件（0字节）：") + QDir::toNativeSeparators(path));
    // Files are written with 4 KB pages (a quarter of the per-page decryption work of the 1 KB default);
    // a file made with the default page size still opens.
    std::unique_ptr<SqlCipherConnection> c;
    for (const char* pageSize : {kCipherPageSize, "1024"}) {
        c.reset(new SqlCipherConnection());
        // READWRITE without CREATE: a missing file is an error, never a new empty database. One connection is
        // used by one thread, so SQLite's own locking is not needed.
        int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &c->mDb,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) return fail(rc, lastError(c->mDb));
        sqlite3_extended_result_codes(c->mDb, 0);
        const QByteArray key = password.toUtf8();
        rc = sqlite3_key(c->mDb, key.constData(), int(key.size()));
        if (rc != SQLITE_OK) return fail(rc, lastError(c->mDb));
        sqlite3_exec(c->mDb, QByteArray("PRAGMA cipher_page_size=").append(pageSize).constData(), nullptr, nullptr,
                     nullptr);
        // The key is only checked when the first page is read.
        rc = sqlite3_exec(c->mDb, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) break;
        if (rc != SQLITE_NOTADB || qstrcmp(pageSize, "1024") == 0) return fail(rc, lastError(c->mDb));
    }
    sqlite3_busy_timeout(c->mDb, 10000);
    const int rc = sqlite3_create_function_v2(c->mDb, "FoldCase", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                              foldCase, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, lastError(c->mDb));
    // Every page read from the file is decrypted again unless it stays cached; a cache of 64 MB keeps the
    // customer and order pages that searches scan in memory.
    sqlite3_exec(c->mDb, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
    return c;
}

bool SqlCipherConnection::createFromScript(const QString& path, const QString& password, const QString& scriptPath,
                                           QString* error)
{
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    QFile script(scriptPath);
    if (!script.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read %1: %2").arg(scriptPath, script.errorString()));
    const QByteArray text = script.readAll();
    if (QFileInfo::exists(path)) return fail(QStringLiteral("%1 already exists").arg(path));
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    bool ok = rc == SQLITE_OK;
    QString message;
    if (ok) {
        const QByteArray key = password.toUtf8();
        ok = sqlite3_key(db, key.constData(), int(key.size())) == SQLITE_OK &&
             sqlite3_exec(db, QByteArray("PRAGMA cipher_page_size=").append(kCipherPageSize).constData(), nullptr,
                          nullptr, nullptr) == SQLITE_OK;
    }
    char* err = nullptr;
    if (ok) {
        ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
             sqlite3_exec(db, text.constData(), nullptr, nullptr, &err) == SQLITE_OK &&
             sqlite3_exec(db, "COMMIT", nullptr, nullptr, &err) == SQLITE_OK;
    }
    if (!ok) message = err ? QString::fromUtf8(err) : lastError(db);
    sqlite3_free(err);
    sqlite3_close_v2(db);
    if (!ok) {
        QFile::remove(path);
        return fail(message);
    }
    return true;
}

bool SqlCipherConnection::isOpen() const
{
    return mDb != nullptr;
}

namespace {

// Prepares the statement and binds its values; on failure false and *error set.
bool prepare(sqlite3* db, const Sql& sql, Statement* s, QString* error)
{
    if (!db) {
        if (error) *error = QStringLiteral("database is not open");
        return false;
    }
    const QByteArray text = sql.text().toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &s->st, nullptr) != SQLITE_OK || !s->st) {
        if (error) *error = s->st ? lastError(db) : (sql.isEmpty() ? QStringLiteral("empty statement") : lastError(db));
        return false;
    }
    const int wanted = sqlite3_bind_parameter_count(s->st);
    if (wanted != sql.values().size()) {
        if (error)
            *error = QStringLiteral("the statement has %1 parameters but %2 values were bound")
                         .arg(wanted)
                         .arg(sql.values().size());
        return false;
    }
    for (int i = 0; i < wanted; ++i) {
        if (bindValue(s->st, i + 1, sql.values()[i]) != SQLITE_OK) {
            if (error) *error = lastError(db);
            return false;
        }
    }
    return true;
}

}  // namespace

bool SqlCipherConnection::execute(const Sql& sql, QString* error, qint64* rowsAffected)
{
    if (rowsAffected) *rowsAffected = 0;
    Statement s;
    if (!prepare(mDb, sql, &s, error)) return false;
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        if (error) *error = lastError(mDb);
        return false;
    }
    if (rowsAffected) *rowsAffected = sqlite3_changes(mDb);
    return true;
}

std::shared_ptr<RecordTable> SqlCipherConnection::query(const Sql& sql, QString* error)
{
    Statement s;
    if (!prepare(mDb, sql, &s, error)) return nullptr;
    auto table = std::make_shared<RecordTable>();
    const int n = sqlite3_column_count(s.st);
    std::vector<DeclKind> kinds(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        table->addColumn(QString::fromUtf8(sqlite3_column_name(s.st, i)));
        kinds[size_t(i)] = declKind(sqlite3_column_decltype(s.st, i));
    }
    // Each value is taken with sqlite3_column_value: one call per value instead of one for its type and another
    // for its content.
    RecordColumn* const cols = table->columns.data();
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            RecordColumn& col = cols[i];
            sqlite3_value* v = sqlite3_column_value(s.st, i);
            const int type = sqlite3_value_type(v);
            if (type == SQLITE_NULL) {
                col.pushNull();
                continue;
            }
            switch (kinds[size_t(i)]) {
            case DeclKind::Decimal:
                if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
                    col.pushDouble(sqlite3_value_double(v));
                    continue;
                }
                break;
            case DeclKind::Date:
            case DeclKind::DateTime:
                if (type == SQLITE_TEXT) {
                    IsoMoment m;
                    if (ParseIsoMoment(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v), &m)) {
                        col.pushMoment(m, kinds[size_t(i)] == DeclKind::Date);
                        continue;
                    }
                }
                break;
            case DeclKind::Plain:
                break;
            }
            pushPlain(col, v, type);
        }
    }
    if (rc != SQLITE_DONE) {
        if (error) *error = lastError(mDb);
        return nullptr;
    }
    table->squeeze();
    return table;
}

qint64 SqlCipherConnection::insert(const Sql& sql, QString* error)
{
    qint64 changed = 0;
    if (!execute(sql, error, &changed)) return -1;
    if (changed <= 0) {
        if (error) *error = QStringLiteral("the insert added no row");
        return -1;
    }
    return sqlite3_last_insert_rowid(mDb);
}

bool SqlCipherConnection::beginTransaction()
{
    return mDb && sqlite3_exec(mDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SqlCipherConnection::commitTransaction()
{
    return mDb && sqlite3_exec(mDb, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SqlCipherConnection::rollbackTransaction()
{
    if (!mDb) return false;
    if (sqlite3_get_autocommit(mDb)) return true;   // the engine has already rolled it back (e.g. disk full)
    return sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
}
