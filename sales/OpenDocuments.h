#pragma once
// Documents that a day closing has not booked yet (FinishFlag '0'): sale orders and stock documents.
#include "core/Sql.h"
#include <QString>
#include <vector>

// A kind of document: its header table and its line table with the column naming the header.
struct DocumentTables {
    QString header;       // "Sale", "Store"
    QString detail;       // "Sale_Detail", "Store_Detail"
    QString headerKey;    // "SaleID", "StoreID"
};

// The whole numbers in the first column of a query's rows, in rising order (the keys of the documents a
// question is about). False after OpenRecordset's box.
bool ReadKeys(const Sql& query, std::vector<qint64>* keys);

// The keys of the documents open now, in rising order: what a question about "all open documents" speaks of.
// False after OpenRecordset's box.
bool ReadOpenDocuments(const DocumentTables& tables, std::vector<qint64>* keys);

enum class DeleteOutcome { Deleted, Changed, StatementFailed, TransactionFailed, Unknown };

// Deletes the open documents among `named` (keys in rising order, as ReadOpenDocuments gives them) with their
// lines, in one transaction of a few statements whatever their number: the open headers within the keys'
// range are marked inside the transaction, the marked keys are compared with the named ones, and only then do
// the marked lose their lines and their rows; the mark never outlives the transaction. A document saved
// meanwhile with a key above the named ones is left for later; one named but no longer open (booked or deleted
// meanwhile) is not touched.
// Deleted: done (also when nothing named was left to delete).
// Changed: an open document that was not named lies within their range (on a server a key drawn earlier can be
// stored later): rolled back, nothing changed; the caller asks again.
// StatementFailed: a statement failed, its error box has been shown and all is rolled back.
// TransactionFailed: the transaction could not begin or commit (nothing shown; all is as it was).
// Unknown: whether the commit was stored is unknown; CommitSave's box has said so.
DeleteOutcome DeleteOpenDocuments(const DocumentTables& tables, const std::vector<qint64>& named);
