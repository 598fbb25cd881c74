#pragma once
// The program's standard-edition connection, counting the statements that reach it.
#include "SqlCipherConnection.h"
#include <memory>

class CountingConnection : public Connection {
public:
    explicit CountingConnection(std::unique_ptr<SqlCipherConnection> inner) : mInner(std::move(inner)) {}
    bool isOpen() const override { return mInner->isOpen(); }
    const Dialect& dialect() const override { return mInner->dialect(); }
    bool execute(const Sql& sql, QString* error, qint64* rows) override { ++statements; return mInner->execute(sql, error, rows); }
    std::shared_ptr<RecordTable> query(const Sql& sql, QString* error) override { ++statements; return mInner->query(sql, error); }
    qint64 insert(const Sql& sql, QString* error) override { ++statements; return mInner->insert(sql, error); }
    sqlite3* handle() const { return mInner->handle(); }
    Connection* inner() const { return mInner.get(); }
    int statements = 0;

protected:
    bool beginTransaction() override { return mInner->BeginTrans(); }
    bool commitTransaction() override { return mInner->CommitTrans(); }
    bool rollbackTransaction() override { return mInner->RollbackTrans(); }

private:
    std::unique_ptr<SqlCipherConnection> mInner;
};
