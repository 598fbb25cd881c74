#pragma once
// Connection to a PostgreSQL server through its own client library (libpq): statements run with bound
// parameters (the "?" of our SQL become $1, $2, ...), and a result comes row by row straight into the record
// table, so that no second copy of a large result is kept while it is read.
#include "editions/server/ServerConnection.h"
#include <QByteArray>
#include <utility>
#include <vector>

struct pg_conn;

class PqConnection : public ServerConnection {
public:
    // libpq connection keywords and their values ("host", "port", "dbname", "user", "password", ...).
    using Parameters = std::vector<std::pair<QByteArray, QByteArray>>;

    ~PqConnection() override;

    // On failure: nullptr and *error filled (the server's message).
    static std::unique_ptr<PqConnection> open(const Parameters& parameters, int loginTimeoutSeconds, DbError* error);

    const Dialect& dialect() const override { return mDialect; }
    bool execute(const Sql& sql, QString* error, qint64* rowsAffected = nullptr) override;

protected:
    std::shared_ptr<RecordTable> fetch(const Sql& sql, QString* error, bool write) override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    bool connect(DbError* error) override;
    void disconnect() override;
    bool connected() const override { return mConn != nullptr; }
    QString failureState() const override { return mState; }
    void clearFailureState() override { mState.clear(); }
    bool connectionDead(const QString& sqlState) const override;
    std::shared_ptr<RecordTable> queryOwn(const Sql& sql, QString* error) override;

private:
    PqConnection(const Parameters& parameters, int loginTimeout)
        : mParameters(parameters), mLoginTimeout(loginTimeout), mDialect(Dialect::Engine::PostgreSQL)
    {
    }
    // Runs one statement; its rows (of the first result that has columns) into *table when table is given.
    bool run(const Sql& sql, RecordTable* table, qint64* rowsAffected, QString* error);
    // A statement of our own (transactions, settings), outside the reconnection rules; with expectedTag, the
    // server's answer must be that command (a failed transaction answers COMMIT with ROLLBACK).
    bool command(const char* text, QString* error = nullptr, const char* expectedTag = nullptr);

    Parameters mParameters;
    int mLoginTimeout = 0;
    pg_conn* mConn = nullptr;
    int mAppliedTimeout = -1;   // the statement_timeout set on this connection, in seconds
    QString mState;
    Dialect mDialect;
};

// The text of a statement for the server: each "?" outside quotes and comments becomes $1, $2, ...; *count
// gets the number of placeholders.
QByteArray NumberedPlaceholders(const QString& text, int* count);
