#pragma once
// Connection to an encrypted SQLite file through the SQLCipher C API.
#include "core/Connection.h"
#include <memory>

struct sqlite3;

class SqlCipherConnection : public Connection {
public:
    ~SqlCipherConnection() override;

    // Opens an existing file with its password. A missing file is never created: it fails, as does a wrong
    // password or a file that is not a database. On failure: nullptr and *error filled.
    static std::unique_ptr<SqlCipherConnection> open(const QString& path, const QString& password, DbError* error);
    // Creates a new encrypted file and runs the statements of an SQL script in it (set-up and tests).
    static bool createFromScript(const QString& path, const QString& password, const QString& scriptPath,
                                 QString* error);

    bool isOpen() const override;
    const Dialect& dialect() const override { return mDialect; }
    bool execute(const Sql& sql, QString* error, qint64* rowsAffected = nullptr) override;
    std::shared_ptr<RecordTable> query(const Sql& sql, QString* error) override;
    qint64 insert(const Sql& sql, QString* error) override;
    sqlite3* handle() const { return mDb; }

protected:
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;

private:
    SqlCipherConnection() : mDialect(Dialect::Engine::SQLite) {}
    sqlite3* mDb = nullptr;
    Dialect mDialect;
};
