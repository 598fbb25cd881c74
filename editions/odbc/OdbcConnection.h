#pragma once
// Connection to a database server through the ODBC API (unixODBC): the connection string goes to the driver
// as it is, statements run with bound parameters and results come in blocks of rows into bound column arrays.
// The engine (SQL Server, or PostgreSQL in the tests) is learnt from the driver and selects the dialect.
//
// Under faults: every statement has a time limit; a connection found broken is opened again with the same
// string. Outside a transaction the statement then runs once more; inside one, the transaction is lost with the
// old connection, so the statement fails and the transaction counts as aborted (unless it had run nothing yet:
// then it simply starts again on the new connection).
#include "core/Connection.h"
#include <functional>
#include <memory>
#include <vector>

class OdbcConnection : public Connection {
public:
    ~OdbcConnection() override;

    // Opens a connection string such as "driver={SQL Server};server=...;uid=...;pwd=...;database=Dorvex".
    // loginTimeoutSeconds bounds the wait for an unreachable server. On failure: nullptr and *error filled
    // (the driver's native error number and its message).
    static std::unique_ptr<OdbcConnection> open(const QString& connectionString, int loginTimeoutSeconds,
                                                DbError* error);

    // How long one statement may take, in seconds (0: no limit). A statement that takes longer fails; one
    // whose server stops answering altogether has its connection cut a few seconds later.
    void setStatementTimeout(int seconds) { mStatementTimeout = seconds; }
    int statementTimeout() const { return mStatementTimeout; }

    bool isOpen() const override;
    const Dialect& dialect() const override { return mDialect; }
    bool execute(const Sql& sql, QString* error, qint64* rowsAffected = nullptr) override;
    std::shared_ptr<RecordTable> query(const Sql& sql, QString* error) override;
    qint64 insert(const Sql& sql, QString* error) override;

protected:
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;

private:
    OdbcConnection(const QString& connectionString, int loginTimeout)
        : mConnectionString(connectionString), mLoginTimeout(loginTimeout), mDialect(Dialect::Engine::SQLServer)
    {
    }
    bool connect(DbError* error);
    void disconnect();
    bool reconnect(QString* error);
    bool connectionDead(const QString& sqlState) const;
    // Runs one statement under the time limit and the watchdog; *cut when the watchdog had to end it.
    bool runGuarded(const std::function<bool(QString*)>& body, QString* error, bool* cut);
    // runGuarded with the reconnection rules above.
    bool attempt(const std::function<bool(QString*)>& body, QString* error);
    bool setAutoCommit(bool on);
    bool endTransaction(bool commit);

    QString mConnectionString;
    int mLoginTimeout = 0;
    int mStatementTimeout = 0;
    void* mDbc = nullptr;            // SQLHDBC
    std::vector<int> mSockets;       // the connection's socket, for the watchdog
    bool mBroken = false;            // found broken: the next statement reconnects first
    int mStatementsInTransaction = 0;
    Dialect mDialect;
};
