#pragma once
// Filling a benchmark database straight through the engine's API (far faster than through the program).
#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <QDate>
#include <QFile>
#include <QString>
#include <cstdio>
#include <random>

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

// Orders of the customers 1..customers, their keys and dates rising over the last two years; the newest
// `open` orders are open and from the last two days, half of them today's, with part of their money, goods
// and bottles still due. senders 0: every order by delivery man 1; else order n by n % (senders + 1) (0: none).
// withLines: each order also gets a water line and its bottle line. Runs inside the caller's transaction.
inline bool insertOrders(sqlite3* db, std::mt19937& rng, int customers, int orders, int open, int senders,
                         bool withLines)
{
    sqlite3_stmt* sale = nullptr;
    sqlite3_stmt* line = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Sale(CustomerID,SenderID,UserID,TotalAmount,TotalMoney,TotalContainer,InMoney,"
                           "OutAmount,InContainer,TransferFee,Detail,CreateDate,FinishFlag,StationID) "
                           "VALUES(?,?,1,?,?,?,?,?,?,0,'',?,?,1)", -1, &sale, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Sale_Detail(SaleID,ProductID,Price,MyAmount,MyMoney,IsContainer) "
                       "VALUES(?,?,12.5,?,?,?)", -1, &line, nullptr);
    std::uniform_int_distribution<int> cust(1, customers), qty(1, 4);
    const QDate today = QDate::currentDate();
    const QDate start = today.addDays(-730);
    bool ok = true;
    for (int n = 0; n < orders && ok; ++n) {
        const bool isOpen = n >= orders - open;
        const int q = qty(rng);
        const QDate d = isOpen ? (n >= orders - open / 2 ? today : today.addDays(-1))
                               : start.addDays(int(qint64(n) * 728 / orders));
        const QByteArray date = d.toString(Qt::ISODate).toUtf8();
        sqlite3_bind_int(sale, 1, cust(rng));
        sqlite3_bind_int(sale, 2, senders ? n % (senders + 1) : 1);
        sqlite3_bind_int(sale, 3, q);
        sqlite3_bind_double(sale, 4, 12.5 * q);
        sqlite3_bind_int(sale, 5, q);
        sqlite3_bind_double(sale, 6, isOpen && n % 3 ? 0 : 12.5 * q);
        sqlite3_bind_int(sale, 7, isOpen && n % 2 ? 0 : q);
        sqlite3_bind_int(sale, 8, isOpen ? 0 : q);
        sqlite3_bind_text(sale, 9, date.constData(), date.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(sale, 10, isOpen ? "0" : "1", 1, SQLITE_STATIC);
        ok = sqlite3_step(sale) == SQLITE_DONE;
        sqlite3_reset(sale);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (int bottle = 0; withLines && bottle < 2; ++bottle) {
            sqlite3_bind_int64(line, 1, id);
            sqlite3_bind_int(line, 2, bottle ? 1 : 2);
            sqlite3_bind_int(line, 3, q);
            sqlite3_bind_double(line, 4, bottle ? 0 : 12.5 * q);
            sqlite3_bind_text(line, 5, bottle ? "1" : "0", 1, SQLITE_STATIC);
            sqlite3_step(line);
            sqlite3_reset(line);
        }
    }
    sqlite3_finalize(sale);
    sqlite3_finalize(line);
    return ok;
}

}  // namespace BenchData
