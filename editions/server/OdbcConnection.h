#pragma once
// Connection to a database server through the ODBC API (unixODBC): the connection string goes to the driver
// as it is, statements run with bound parameters and results come in blocks of rows into bound column arrays.
// The engine (SQL Server, or PostgreSQL when its ODBC driver is used) is learnt from the driver and selects the
// dialect.
#include "editions/server/ServerConnection.h"

class OdbcConnection : public ServerConnection {
public:
    ~OdbcConnection() override;

    // Opens a connection string such as "driver={SQL Server};server=...;uid=...;pwd=...;database=Dorvex"
    // through ODBC, whatever the driver. On failure: nullptr and *error filled (the driver's native error number
    // and its message).
    static std::unique_ptr<OdbcConnection> open(const QString& connectionString, int loginTimeoutSeconds,
                                                DbError* error);

    const Dialect& dialect() const override { return mDialect; }
    bool execute(const Sql& sql, QString* error, qint64* rowsAffected = nullptr) override;

protected:
    std::shared_ptr<RecordTable> fetch(const Sql& sql, QString* error, bool write) override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    bool connect(DbError* error) override;
    void disconnect() override;
    bool connected() const override;
    QString failureState() const override;
    void clearFailureState() override;
    bool connectionDead(const QString& sqlState) const override;
    std::shared_ptr<RecordTable> queryOwn(const Sql& sql, QString* error) override;

private:
    OdbcConnection(const QString& connectionString, int loginTimeout)
        : mConnectionString(connectionString), mLoginTimeout(loginTimeout), mDialect(Dialect::Engine::SQLServer)
    {
    }
    bool executeOnce(const Sql& sql, QString* error, qint64* rowsAffected);
    bool setAutoCommit(bool on, QString* error = nullptr);
    // Sends COMMIT or ROLLBACK.
    bool sendEnd(bool commit, QString* error);
    // COMMIT or ROLLBACK (under the watchdog); *cut when it had to end it.
    bool endTransaction(bool commit, bool* cut);

    QString mConnectionString;
    int mLoginTimeout = 0;
    void* mDbc = nullptr;            // SQLHDBC
    Dialect mDialect;
};
