#pragma once
// The program's connection (the standard edition's, or a server's), counting the statements that reach it and, when asked, keeping
// the queries it runs (so that a bare engine loop can run the very same statements with the same values).
#include "SqlCipherConnection.h"
#include <QElapsedTimer>
#include <memory>
#include <vector>

class CountingConnection : public Connection {
public:
    explicit CountingConnection(std::unique_ptr<SqlCipherConnection> inner)
        : mHandle(inner ? inner->handle() : nullptr), mInner(std::move(inner)) {}
    // Another engine's connection (no engine handle).
    explicit CountingConnection(std::unique_ptr<Connection> inner) : mInner(std::move(inner)) {}
    bool isOpen() const override { return mInner->isOpen(); }
    const Dialect& dialect() const override { return mInner->dialect(); }
    bool execute(const Sql& sql, QString* error, qint64* rows) override
    {
        ++statements;
        ++writes;
        if (recorded && recordWrites) recorded->push_back(sql);
        return mInner->execute(sql, error, rows);
    }
    std::shared_ptr<RecordTable> query(const Sql& sql, QString* error) override
    {
        ++statements;
        if (recorded) recorded->push_back(sql);
        QElapsedTimer t;
        t.start();
        auto rows = mInner->query(sql, error);
        queryMs += double(t.nsecsElapsed()) / 1e6;
        return rows;
    }
    qint64 insert(const Sql& sql, QString* error) override
    {
        ++statements;
        ++writes;
        if (recorded && recordWrites) recorded->push_back(sql);
        return mInner->insert(sql, error);
    }
    sqlite3* handle() const { return mHandle; }
    Connection* inner() const { return mInner.get(); }
    int statements = 0;
    int writes = 0;
    double queryMs = 0;                     // spent in the engine's reading statements, rows kept included
    std::vector<Sql>* recorded = nullptr;   // the queries run, while set
    bool recordWrites = false;              // the writing statements too

protected:
    bool beginTransaction() override { return mInner->BeginTrans(); }
    bool commitTransaction() override { return mInner->Commit() == Connection::CommitOutcome::Committed; }
    bool rollbackTransaction() override { return mInner->RollbackTrans(); }

private:
    sqlite3* mHandle = nullptr;
    std::unique_ptr<Connection> mInner;
};
