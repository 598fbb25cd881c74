#pragma once
// Connection to a database server through ODBC over unixODBC. Qt's QODBC driver opens the connection and runs
// the transactions; statements run on the ODBC API directly, on the connection handle that QODBC holds, so that
// results come in blocks of rows into bound column arrays. The engine (SQL Server, or PostgreSQL in the tests)
// is learnt from the driver and selects the dialect.
#include "core/Connection.h"
#include <memory>

class OdbcConnection : public Connection {
public:
    ~OdbcConnection() override;

    // Opens a connection string such as "driver={SQL Server};server=...;uid=...;pwd=...;database=Dorvex".
    // loginTimeoutSeconds bounds the wait for an unreachable server. On failure: nullptr and *error filled
    // (the driver's native error number and its message).
    static std::unique_ptr<OdbcConnection> open(const QString& connectionString, int loginTimeoutSeconds,
                                                DbError* error);

    bool isOpen() const override;
    const Dialect& dialect() const override { return mDialect; }
    bool execute(const Sql& sql, QString* error, qint64* rowsAffected = nullptr) override;
    std::shared_ptr<RecordTable> query(const Sql& sql, QString* error) override;
    qint64 insert(const Sql& sql, QString* error) override;
    bool BeginTrans() override;
    bool CommitTrans() override;
    bool RollbackTrans() override;
    bool inTransaction() const override;

    QString connectionName() const { return mName; }

private:
    explicit OdbcConnection(Dialect::Engine e) : mDialect(e) {}
    QString mName;
    void* mDbc = nullptr;   // SQLHDBC, owned by the QSqlDatabase
    Dialect mDialect;
    bool mInTransaction = false;
};
