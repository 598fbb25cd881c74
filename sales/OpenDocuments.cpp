#include "OpenDocuments.h"

#include "core/mDatabase.h"

DeleteOutcome DeleteOpenDocuments(const DocumentTables& t)
{
    if (!gConnection || !gConnection->BeginTrans()) return DeleteOutcome::TransactionFailed;
    const Sql steps[] = {
        Sql(QStringLiteral("UPDATE %1 SET FinishFlag='D' WHERE FinishFlag='0'").arg(t.header)),
        Sql(QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT ID FROM %3 WHERE FinishFlag='D')")
                .arg(t.detail, t.headerKey, t.header)),
        Sql(QStringLiteral("DELETE FROM %1 WHERE FinishFlag='D'").arg(t.header)),
    };
    for (const Sql& step : steps) {
        if (!ExecuteSQL(step)) {   // ExecuteSQL has shown the database's error
            gConnection->RollbackTrans();
            return DeleteOutcome::StatementFailed;
        }
    }
    switch (CommitSave(QStringLiteral("请刷新单据列表，查看未入帐的单据是否已经删除。"), nullptr)) {
    case Connection::CommitOutcome::Committed: return DeleteOutcome::Deleted;
    case Connection::CommitOutcome::NotCommitted: return DeleteOutcome::TransactionFailed;
    case Connection::CommitOutcome::Unknown: break;
    }
    return DeleteOutcome::Unknown;
}
