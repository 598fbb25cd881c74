/*
 * Reads and deletes the documents that are still open in a header table and its line table, as
 * named by DocumentTables. ReadOpenDocuments gives the sorted keys that a caller asks about.
 * DeleteOpenDocuments then marks, checks and deletes those documents inside one transaction.
 */
#include "OpenDocuments.h"

#include "core/mDatabase.h"

#include <algorithm>

bool ReadKeys(const Sql& query, std::vector<qint64>* keys)
{
    // Cleared first, so a failed read leaves the list empty.
    keys->clear();
    RecordSetPtr rs = OpenRecordset(query);
    if (!rs) return false;
    const int rows = rs->RecordCount();
    keys->reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) keys->push_back(rs->valueAt(r, 0).toLongLong());
    // Sorted, so front() and back() give the range and std::includes can compare the lists.
    std::sort(keys->begin(), keys->end());
    return true;
}

bool ReadOpenDocuments(const DocumentTables& t, std::vector<qint64>* keys)
{
    return ReadKeys(Sql(QStringLiteral("SELECT ID FROM %1 WHERE FinishFlag='0'").arg(t.header)), keys);
}

DeleteOutcome DeleteOpenDocuments(const DocumentTables& t, const std::vector<qint64>& named)
{
    // An empty list returns Deleted without starting a transaction.
    if (named.empty()) return DeleteOutcome::Deleted;
    if (!gConnection || !gConnection->BeginTrans()) return DeleteOutcome::TransactionFailed;
    auto failed = [] {   // ExecuteSQL or OpenRecordset has shown the database's error
        if (gConnection->inTransaction()) gConnection->RollbackTrans();
        return DeleteOutcome::StatementFailed;
    };
    // Only open headers within the range are marked, so keys above back() are left open.
    if (!ExecuteSQL(Sql(QStringLiteral("UPDATE %1 SET FinishFlag='D' WHERE FinishFlag='0' AND ID>=? AND ID<=?").arg(t.header),
                        {named.front(), named.back()})))
        return failed();
    std::vector<qint64> marked;
    if (!ReadKeys(Sql(QStringLiteral("SELECT ID FROM %1 WHERE FinishFlag='D'").arg(t.header)), &marked)) return failed();
    // For example, with named keys {3,5,9}, an open 7 saved meanwhile gets marked, is not among
    // the named keys, and the outcome is Changed.
    if (!std::includes(named.begin(), named.end(), marked.begin(), marked.end())) {
        gConnection->RollbackTrans();
        return DeleteOutcome::Changed;
    }
    const Sql steps[] = {
        Sql(QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT ID FROM %3 WHERE FinishFlag='D')")
                .arg(t.detail, t.headerKey, t.header)),
        Sql(QStringLiteral("DELETE FROM %1 WHERE FinishFlag='D'").arg(t.header)),
    };
    for (const Sql& step : steps)
        if (!ExecuteSQL(step)) return failed();
    switch (CommitSave(QStringLiteral("请刷新单据列表，查看未入帐的单据是否已经删除。"), nullptr)) {
    case Connection::CommitOutcome::Committed: return DeleteOutcome::Deleted;
    case Connection::CommitOutcome::NotCommitted: return DeleteOutcome::TransactionFailed;
    case Connection::CommitOutcome::Unknown: break;
    }
    return DeleteOutcome::Unknown;
}
