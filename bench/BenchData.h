#pragma once
// Filling a benchmark database straight through the engine's API (far faster than through the program).
#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QString>
#include <cstdio>

namespace BenchData {

inline bool exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
    std::fprintf(stderr, "%s\n", err);
    sqlite3_free(err);
    return false;
}

// Resident ("VmRSS:") or peak resident ("VmHWM:") memory of the process, in MB.
inline double statusMB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(key)) return l.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}
// Starts the peak resident figure afresh.
inline void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

inline QString addressOf(int n) { return QStringLiteral("幸福路%1号").arg(n); }
inline QString phoneOf(int n) { return QStringLiteral("139%1").arg(n, 8, 10, QLatin1Char('0')); }

// Customers 1..count: "客户<n>", account n, addressOf(n), phoneOf(n); every disabledEvery-th one disabled
// (0: none). Runs inside the caller's transaction.
inline bool insertCustomers(sqlite3* db, int count, int disabledEvery = 0)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Customer(Name,Account,Address,Phone,Detail,CustType,Status,UserID,CreateDate,"
                           "StationID) VALUES(?,?,?,?,'',1,?,1,'2024-01-01',1)", -1, &st, nullptr);
    for (int n = 1; n <= count; ++n) {
        const QByteArray name = QStringLiteral("客户%1").arg(n).toUtf8(), addr = addressOf(n).toUtf8(),
                         phone = phoneOf(n).toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, n);
        sqlite3_bind_text(st, 3, addr.constData(), addr.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, phone.constData(), phone.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, disabledEvery && n % disabledEvery == 0 ? "0" : "1", 1, SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE) {
            sqlite3_finalize(st);
            return false;
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return true;
}

}  // namespace BenchData
