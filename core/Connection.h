#pragma once
// The one database connection of the program (gConnection) and the engine differences.
#include "RecordSet.h"
#include "Sql.h"
#include <QString>
#include <memory>

// What differs between the engines; one object per connection.
class Dialect {
public:
    enum class Engine { SQLite, PostgreSQL, SQLServer };
    explicit Dialect(Engine e) : mEngine(e) {}
    Engine engine() const { return mEngine; }

    // Expression giving the month label "2026年12月" of a date column.
    QString monthLabel(const QString& dateColumn) const;
    // Expression of a date column's month whose order is the calendar's (the label's text order is not:
    // "2025年9月" sorts after "2025年12月").
    QString monthKey(const QString& dateColumn) const;
    // Turns an "INSERT INTO t(...) VALUES(...)" into a query whose one row holds the new row's ID,
    // when the engine can say it in the same statement (PostgreSQL, SQL Server); empty text otherwise.
    QString insertReturningId(const QString& insertText) const;
    // The condition that finds a typed text anywhere in a column without regard to the case of letters, the
    // way the servers compare by default: " <column> ... LIKE ? ESCAPE '\'", its one value the pattern that
    // containsPattern gives.
    QString contains(const QString& column) const;
    // The bound pattern of contains: "%<typed>%" with every character of the typed text matching itself
    // ('%', '_', the escape '\' and, on SQL Server, '[' are escaped).
    QString containsPattern(const QString& typed) const;

private:
    Engine mEngine;
};

// Raised by the opening of a database (start-up shows it in its failure box).
struct DbError {
    long number = 0;
    QString description;
};

class Connection {
public:
    virtual ~Connection() = default;

    virtual bool isOpen() const = 0;
    virtual const Dialect& dialect() const = 0;

    // Runs one action statement; rows changed into *rowsAffected. On failure: false and *error set.
    virtual bool execute(const Sql& sql, QString* error, qint64* rowsAffected = nullptr) = 0;
    // Runs a query and fetches every row. On failure: nullptr and *error set.
    virtual std::shared_ptr<RecordTable> query(const Sql& sql, QString* error) = 0;
    // Runs an insert and gives the key of the row this connection just inserted (never another
    // connection's row). On failure: -1 and *error set.
    virtual qint64 insert(const Sql& sql, QString* error) = 0;

    // Transactions. A statement that fails inside a transaction has the database layer roll it back at once
    // (AbortTransaction), before any message waits for the operator, so that nothing stays locked meanwhile.
    // The transaction then counts as open but aborted until its owner ends it: RollbackTrans only clears it,
    // Commit answers NotCommitted, and statements run in it fail without reaching the database.
    bool BeginTrans();
    // What a commit left in the database. Unknown: the answer to COMMIT was lost with the connection and the
    // server could not be asked afterwards (or could not say yet); the transaction may be stored.
    enum class CommitOutcome { Committed, NotCommitted, Unknown };
    CommitOutcome Commit();
    bool RollbackTrans();
    bool inTransaction() const { return mTransaction != Transaction::None; }
    // Why the last BeginTrans or Commit failed, when the engine could say (empty otherwise).
    const QString& transactionError() const { return mTransactionError; }
    bool transactionAborted() const { return mTransaction == Transaction::Aborted; }
    void AbortTransaction();

protected:
    virtual bool beginTransaction() = 0;
    virtual bool commitTransaction() = 0;
    virtual bool rollbackTransaction() = 0;
    // The engine lost the transaction by itself (the connection to the server broke).
    void transactionLost()
    {
        if (mTransaction == Transaction::Open) mTransaction = Transaction::Aborted;
    }
    void setTransactionError(const QString& text) { mTransactionError = text; }
    // The failed commit may have been stored: Commit() answers Unknown.
    void commitOutcomeUnknown() { mCommitUnknown = true; }

private:
    enum class Transaction { None, Open, Aborted };
    Transaction mTransaction = Transaction::None;
    QString mTransactionError;
    bool mCommitUnknown = false;
};

// The connection of the running program; set at start-up (tests set it to their fixture).
extern std::unique_ptr<Connection> gConnection;
