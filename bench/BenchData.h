#pragma once
// Filling a benchmark database straight through the engine's API (far faster than through the program).
#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include "Connection.h"

#include <QDate>
#include <QFile>
#include <QString>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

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

// The customer of an order: customers are ranked by how often they order (a Zipf-like spread, weight
// rank^-0.8), so that a few offices and shops have thousands of orders, most households a handful and many
// none. Rank r is customer heavyCustomer(customers, r): the heavy ones are scattered over the keys.
inline int heavyCustomer(int customers, int rank) { return 1 + int(qint64(rank - 1) * 7919 % customers); }
// A household that orders about once a week (some 130 orders over three years among 200,000 customers).
inline int regularHousehold(int customers) { return heavyCustomer(customers, 500); }

class CustomerSpread {
public:
    explicit CustomerSpread(int customers) : mCustomers(customers)
    {
        std::vector<double> w(static_cast<size_t>(customers));
        for (int r = 1; r <= customers; ++r) w[size_t(r - 1)] = std::pow(double(r), -0.8);
        mRank = std::discrete_distribution<int>(w.begin(), w.end());
    }
    int operator()(std::mt19937& rng) { return heavyCustomer(mCustomers, mRank(rng) + 1); }

private:
    int mCustomers;
    std::discrete_distribution<int> mRank;
};

// What the order generator writes.
struct OrderPlan {
    int customers = 200000;
    int orders = 1000000;
    // Orders not yet booked (FinishFlag '0'): every order of the last openDays days (the business closes the
    // day weekly), and the rest of `open` spread over the older ones (delivered, still owing money or bottles,
    // which the closing leaves open).
    int open = 10000;
    int openDays = 7;
    int days = 1095;                     // dates rise with the key over this many days, ending on `last`
    QDate last = QDate::currentDate();
    int senders = 0;                     // 0: every order by delivery man 1; else n % (senders + 1) (0: none)
    bool withLines = false;              // a water line and its bottle line for each order
    int bottleProduct = 1;
    int firstWater = 2, lastWater = 2;   // the water product of an order: one of these, at random
    const char* detail = "";
    // Called after each order is written (its key, date, quantity, water product, booked or not).
    std::function<bool(sqlite3_int64 id, const QByteArray& date, int quantity, int product, bool booked)> after;
};

// Writes plan.orders orders with skewed customers and dates spread over plan.days days. Of the open ones in
// the last days three in four are settled and waiting for the closing, one in eight not delivered yet, the
// rest owing money or bottles. Runs inside the caller's transaction.
inline bool insertOrders(sqlite3* db, std::mt19937& rng, const OrderPlan& plan)
{
    sqlite3_stmt* sale = nullptr;
    sqlite3_stmt* line = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Sale(CustomerID,SenderID,UserID,TotalAmount,TotalMoney,TotalContainer,InMoney,"
                           "OutAmount,InContainer,TransferFee,Detail,CreateDate,FinishFlag,StationID) "
                           "VALUES(?,?,1,?,?,?,?,?,?,?,?,?,?,1)", -1, &sale, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Sale_Detail(SaleID,ProductID,Price,MyAmount,MyMoney,IsContainer) "
                       "VALUES(?,?,?,?,?,?)", -1, &line, nullptr);
    CustomerSpread customer(plan.customers);
    std::uniform_int_distribution<int> qty(1, 4), kind(0, 99), water(plan.firstWater, plan.lastWater);
    const QDate start = plan.last.addDays(-(plan.days - 1));
    // The first order of the open week, and the spacing of the older open ones.
    const int lastWeek = int(qint64(plan.days - plan.openDays) * plan.orders / plan.days);
    const int olderOpen = qMax(0, plan.open - (plan.orders - lastWeek));
    const int step = olderOpen ? lastWeek / olderOpen : 0;
    const QByteArray detail(plan.detail);
    bool ok = true;
    for (int n = 0; n < plan.orders && ok; ++n) {
        const bool week = n >= lastWeek;
        const bool older = !week && step && n % step == step / 2 && n / step < olderOpen;
        const bool isOpen = week || older;
        const int q = qty(rng), k = week ? kind(rng) : 0, product = water(rng);
        const bool undelivered = week && k >= 75 && k < 87;
        const bool owesMoney = (week && k >= 87 && k < 94) || (older && n % 2);
        const bool owesBottles = (week && k >= 94) || (older && !(n % 2));
        const QByteArray date = start.addDays(int(qint64(n) * plan.days / plan.orders)).toString(Qt::ISODate).toUtf8();
        sqlite3_bind_int(sale, 1, customer(rng));
        sqlite3_bind_int(sale, 2, plan.senders ? n % (plan.senders + 1) : 1);
        sqlite3_bind_int(sale, 3, q);
        sqlite3_bind_double(sale, 4, 12.5 * q);
        sqlite3_bind_int(sale, 5, q);
        sqlite3_bind_double(sale, 6, undelivered || owesMoney ? 0 : 12.5 * q);
        sqlite3_bind_int(sale, 7, undelivered ? 0 : q);
        sqlite3_bind_int(sale, 8, undelivered || owesBottles ? 0 : q);
        sqlite3_bind_double(sale, 9, n % 10 ? 0 : 2);
        sqlite3_bind_text(sale, 10, detail.constData(), detail.size(), SQLITE_STATIC);
        sqlite3_bind_text(sale, 11, date.constData(), date.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(sale, 12, isOpen ? "0" : "1", 1, SQLITE_STATIC);
        ok = sqlite3_step(sale) == SQLITE_DONE;
        sqlite3_reset(sale);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (int bottle = 0; plan.withLines && bottle < 2; ++bottle) {
            sqlite3_bind_int64(line, 1, id);
            sqlite3_bind_int(line, 2, bottle ? plan.bottleProduct : product);
            sqlite3_bind_double(line, 3, bottle ? 30 : 12.5);
            sqlite3_bind_int(line, 4, q);
            sqlite3_bind_double(line, 5, bottle ? 0 : 12.5 * q);
            sqlite3_bind_text(line, 6, bottle ? "1" : "0", 1, SQLITE_STATIC);
            sqlite3_step(line);
            sqlite3_reset(line);
        }
        if (ok && plan.after) ok = plan.after(id, date, q, product, !isOpen);
    }
    sqlite3_finalize(sale);
    sqlite3_finalize(line);
    return ok;
}

// Copies every row of a table of the SQLite file db into the same table on a server's connection (explicit
// keys included), many rows to a statement, every value bound: the network edition's data then matches the
// standard edition's row for row.
inline bool copyTable(sqlite3* db, Connection& to, const char* table)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, QByteArray("SELECT * FROM ").append(table).constData(), -1, &st, nullptr) != SQLITE_OK)
        return false;
    const int n = sqlite3_column_count(st);
    QStringList names;
    for (int i = 0; i < n; ++i) names << QString::fromUtf8(sqlite3_column_name(st, i));
    const QString row = QLatin1Char('(') + QStringList(n, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    const int perStatement = std::max(1, 8000 / n);
    QVariantList values;
    int rows = 0;
    bool ok = true;
    auto flush = [&] {
        if (rows == 0) return;
        QString error;
        const QString text = QStringLiteral("INSERT INTO %1(%2) VALUES ").arg(QLatin1String(table), names.join(QLatin1Char(','))) +
                             QStringList(rows, row).join(QLatin1Char(','));
        if (!to.execute(Sql(text, values), &error)) {
            std::fprintf(stderr, "copying %s: %s\n", table, qPrintable(error));
            ok = false;
        }
        values.clear();
        rows = 0;
    };
    while (ok && sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: values << qint64(sqlite3_column_int64(st, i)); break;
            case SQLITE_FLOAT: values << sqlite3_column_double(st, i); break;
            case SQLITE_TEXT:
                values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                            sqlite3_column_bytes(st, i));
                break;
            default: values << QVariant(); break;
            }
        }
        if (++rows == perStatement) flush();
    }
    flush();
    sqlite3_finalize(st);
    return ok;
}

}  // namespace BenchData
