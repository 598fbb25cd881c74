#include "Connection.h"

std::unique_ptr<Connection> gConnection;

bool Connection::BeginTrans()
{
    if (mTransaction == Transaction::Aborted) mTransaction = Transaction::None;   // its owner forgot to end it
    mTransactionError.clear();
    if (inTransaction() || !beginTransaction()) return false;
    mTransaction = Transaction::Open;
    return true;
}

Connection::CommitOutcome Connection::Commit()
{
    if (mTransaction != Transaction::Open) return CommitOutcome::NotCommitted;
    mTransactionError.clear();
    mCommitUnknown = false;
    if (commitTransaction()) {
        mTransaction = Transaction::None;
        return CommitOutcome::Committed;
    }
    return mCommitUnknown ? CommitOutcome::Unknown : CommitOutcome::NotCommitted;
}

bool Connection::RollbackTrans()
{
    switch (mTransaction) {
    case Transaction::None:
        return false;
    case Transaction::Aborted:
        mTransaction = Transaction::None;
        return true;
    case Transaction::Open:
        break;
    }
    // Whatever the engine answers, the transaction is over for its owner: a failed rollback means the
    // connection is gone, and the server drops the transaction with it.
    const bool ok = rollbackTransaction();
    mTransaction = Transaction::None;
    return ok;
}

void Connection::AbortTransaction()
{
    if (mTransaction != Transaction::Open) return;
    rollbackTransaction();
    mTransaction = Transaction::Aborted;
}

QString Dialect::monthLabel(const QString& dateColumn) const
{
    // Year, "年", the month without a leading zero, "月": 2026年12月, 2026年5月.
    const QString& c = dateColumn;
    switch (mEngine) {
    case Engine::SQLServer:
        return QStringLiteral("(CONVERT(nvarchar(4), YEAR(%1)) + N'年' + CONVERT(nvarchar(2), MONTH(%1)) + N'月')").arg(c);
    case Engine::PostgreSQL:
        return QStringLiteral("(CAST(CAST(EXTRACT(YEAR FROM %1) AS INTEGER) AS VARCHAR) || '年' || "
                              "CAST(CAST(EXTRACT(MONTH FROM %1) AS INTEGER) AS VARCHAR) || '月')").arg(c);
    case Engine::SQLite:
        break;
    }
    return QStringLiteral("(CAST(CAST(strftime('%Y', %1) AS INTEGER) AS TEXT) || '年' || "
                          "CAST(CAST(strftime('%m', %1) AS INTEGER) AS TEXT) || '月')").arg(c);
}

QString Dialect::monthKey(const QString& dateColumn) const
{
    switch (mEngine) {
    case Engine::SQLServer:
        return QStringLiteral("(YEAR(%1) * 100 + MONTH(%1))").arg(dateColumn);
    case Engine::PostgreSQL:
        return QStringLiteral("(CAST(EXTRACT(YEAR FROM %1) AS INTEGER) * 100 + CAST(EXTRACT(MONTH FROM %1) AS INTEGER))")
            .arg(dateColumn);
    case Engine::SQLite:
        break;
    }
    // Dates are ISO texts: "yyyy-MM" sorts as the months do.
    return QStringLiteral("substr(%1, 1, 7)").arg(dateColumn);
}

QString Dialect::contains(const QString& column) const
{
    switch (mEngine) {
    case Engine::PostgreSQL:   // LIKE tells letter cases apart there
        return QStringLiteral(" %1 ILIKE ? ESCAPE '\\'").arg(column);
    case Engine::SQLServer:    // case-blind under the default collation; upper-cased so under any other too
        return QStringLiteral(" UPPER(%1) LIKE UPPER(?) ESCAPE '\\'").arg(column);
    case Engine::SQLite:       // LIKE ignores the case of ASCII letters only: FoldCase (the standard edition's
        break;                 // connection provides it) lower-cases the others, as a server's lower() does
    }
    return QStringLiteral(" FoldCase(%1) LIKE FoldCase(?) ESCAPE '\\'").arg(column);
}

QString Dialect::containsPattern(const QString& typed) const
{
    QString pattern = QStringLiteral("%");
    for (const QChar c : typed) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_') ||
            (mEngine == Engine::SQLServer && c == QLatin1Char('[')))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    pattern += QLatin1Char('%');
    return pattern;
}

QString Dialect::insertReturningId(const QString& insertText) const
{
    switch (mEngine) {
    case Engine::PostgreSQL: {
        QString t = insertText.trimmed();
        while (t.endsWith(QLatin1Char(';'))) t.chop(1);
        return t + QStringLiteral(" RETURNING ID");
    }
    case Engine::SQLServer: {
        // "INSERT INTO t(a,b) OUTPUT INSERTED.ID VALUES(...)": before the VALUES (or SELECT) outside quotes.
        int depth = 0;
        bool quoted = false;
        for (int i = 0; i < insertText.size(); ++i) {
            const QChar c = insertText[i];
            if (c == QLatin1Char('\'')) quoted = !quoted;
            if (quoted) continue;
            if (c == QLatin1Char('(')) ++depth;
            else if (c == QLatin1Char(')')) --depth;
            else if (depth == 0 && i > 0 && !insertText[i - 1].isLetterOrNumber() && insertText[i - 1] != QLatin1Char('_')) {
                for (const char* kw : {"VALUES", "SELECT"}) {
                    const int len = int(qstrlen(kw));
                    if (insertText.mid(i, len).compare(QLatin1String(kw), Qt::CaseInsensitive) == 0 &&
                        (i + len >= insertText.size() || !insertText[i + len].isLetterOrNumber()))
                        return insertText.left(i).trimmed() + QStringLiteral(" OUTPUT INSERTED.ID ") + insertText.mid(i);
                }
            }
        }
        return QString();
    }
    case Engine::SQLite:
        break;
    }
    return QString();
}
