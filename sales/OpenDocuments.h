#pragma once
// Documents that a day closing has not booked yet (FinishFlag '0'): sale orders and stock documents.
#include <QString>

// A kind of document: its header table and its line table with the column naming the header.
struct DocumentTables {
    QString header;       // "Sale", "Store"
    QString detail;       // "Sale_Detail", "Store_Detail"
    QString headerKey;    // "SaleID", "StoreID"
};

enum class DeleteOutcome { Deleted, StatementFailed, TransactionFailed, Unknown };

// Deletes every open document with its lines in one transaction of three statements, whatever their number:
// the open headers are marked inside the transaction, so that exactly these lose their lines and their rows
// also while other workstations save or book documents, and the mark never outlives the transaction.
// StatementFailed: a statement failed, its error box has been shown and all is rolled back.
// TransactionFailed: the transaction could not begin or commit (nothing shown; all is as it was).
// Unknown: whether the commit was stored is unknown; CommitSave's box has said so.
DeleteOutcome DeleteOpenDocuments(const DocumentTables& tables);
