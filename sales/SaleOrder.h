#pragma once
// A sale order as the sale form holds it, and its storing: the customer found by the address (or created),
// the Sale row, its product lines and the automatic bottle lines, all in one transaction on gConnection.
#include "core/Currency.h"
#include <QDate>
#include <QString>
#include <functional>
#include <vector>

struct SaleLine {
    qint64 productId = 0;
    Currency price;
    Currency quantity;   // as typed; stored as a whole number, halves to even
    Currency money;
};

struct SaleOrder {
    QString address;          // the key by which a new order finds or creates its customer
    QString phone;
    qint64 senderId = 0;      // 0: no delivery man
    Currency totalAmount, totalMoney, totalContainer;
    Currency outAmount, inMoney, inContainer;
    Currency transferFee;
    QString detail;
    QDate createDate;         // new orders only; a modification keeps the stored date
    qint64 stationId = 1;
    std::vector<SaleLine> lines;
};

namespace SaleStore {

enum class Outcome { Saved, Failed, Changed };

// How the operator finds out whether an order whose save may be stored is there (CommitSave).
extern const QString kCheckOrder;

// The quantity range of a stored line (MyAmount is a 16-bit whole number).
constexpr qint64 MinLineQuantity = -32768;
constexpr qint64 MaxLineQuantity = 32767;
qint64 LineQuantity(const Currency& quantity);   // whole number, halves to even

// Stores a new order: returns its ID, or -1 after the failure has been shown (nothing stays stored).
qint64 SaveNew(const SaleOrder& order, short userId);

// The stored values of an order's changeable columns, as the form loaded them; "" when the row is missing.
QString Snapshot(qint64 saleId);

// Rewrites an open order and all its lines. Refuses (Changed, after telling the operator) when the order has
// been booked, deleted or changed since snapshot was taken; Failed after a database error.
Outcome SaveModified(qint64 saleId, const SaleOrder& order, const QString& snapshot, short userId);

// Tests: called inside the save's transaction right after the Sale row was written.
extern std::function<void(qint64 saleId)> afterSaleInsertHook;
// Tests: called when every statement of the save has run, just before its commit.
extern std::function<void()> beforeCommitHook;

}  // namespace SaleStore
