#pragma once
// A customer's address is the customer's key: an order finds (or creates) its customer by it. Every place that
// stores, compares or checks an address uses the one normalised form below, so that "幸福路1号 " typed in one box
// and "幸福路1号" in another name the same customer on every engine.
#include "Sql.h"
#include "SqlLike.h"
#include <QString>

// The blanks an address never begins or ends with: space, tab, no-break space and the full-width space that
// Chinese input methods type.
extern const QString kAddressBlanks;

// The stored form of a typed address: blanks removed at both ends; everything between stays as typed.
QString NormalizeAddress(const QString& typed);

// SQL expression of a column's address in the normalised form. Rows stored before addresses were normalised
// (with a blank at an end) compare equal through it; the delivered schema indexes this very expression.
QString AddressKeyColumn(const QString& column = QStringLiteral("Address"));

// " <key>=?" with the normalised address bound: the condition that finds a customer by an address.
Sql AddressEquals(const QString& typed, const QString& column = QStringLiteral("Address"));

// Inside a transaction: waits until no other connection's transaction works on this address, so that looking the
// address up and creating its customer cannot interleave with another workstation doing the same. Released by the
// commit or rollback. False after the write-error box.
bool LockAddress(const QString& typed);
