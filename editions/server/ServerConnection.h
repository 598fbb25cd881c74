#pragma once
// A connection to a database server, whatever the client library: the statement time limit, the watchdog that
// ends a statement hung on a silent server, and the rules for a connection that breaks.
//
// Under faults: every statement has a time limit; a connection found broken is opened again with the same
// settings. Outside a transaction the statement then runs once more; inside one, the transaction is lost with
// the old connection, so the statement fails and the transaction counts as aborted (unless it had run nothing
// yet: then it simply starts again on the new connection). BEGIN, COMMIT and ROLLBACK run under the same time
// limit and watchdog; a cut one fails and is not sent again. A session cut on a silent server is ended on the
// server (PostgreSQL) from the next connection, so that a server that wakes up again neither keeps its locks
// nor commits what it was sent before the cut.
#include "core/Connection.h"
#include <functional>
#include <memory>
#include <vector>

class ServerConnection : public Connection {
public:
    // Opens the network edition's connection string, such as
    // "driver={SQL Server};server=...;uid=...;pwd=...;database=Dorvex". When the driver registered under that
    // name is PostgreSQL's, the connection speaks to the server through libpq with the same server, login and
    // database; any other driver is reached through ODBC. loginTimeoutSeconds bounds the wait for an
    // unreachable server. On failure: nullptr and *error filled (the native error number and its message).
    static std::unique_ptr<ServerConnection> open(const QString& connectionString, int loginTimeoutSeconds,
                                                  DbError* error);

    // How long one statement may take, in seconds (0: no limit). A statement that takes longer fails; one
    // whose server stops answering altogether has its connection cut a few seconds later.
    void setStatementTimeout(int seconds) { mStatementTimeout = seconds; }
    int statementTimeout() const { return mStatementTimeout; }

    bool isOpen() const override { return connected() || mBroken; }
    // The insert runs as a query giving the new row's key (the dialect's insertReturningId).
    qint64 insert(const Sql& sql, QString* error) override;

protected:
    virtual bool connect(DbError* error) = 0;
    virtual void disconnect() = 0;
    virtual bool connected() const = 0;
    // The state (SQLSTATE) of the last failure of a statement, and whether the connection is gone with it.
    virtual QString failureState() const = 0;
    virtual void clearFailureState() = 0;
    virtual bool connectionDead(const QString& sqlState) const = 0;

    // Runs body (one statement; false and *error on failure) under the time limit, the watchdog and the
    // reconnection rules above.
    bool attempt(const std::function<bool(QString*)>& body, QString* error);
    bool reconnect(QString* error);
    // Runs body (BEGIN, COMMIT or ROLLBACK) once under the time limit and the watchdog; on failure the reason
    // goes to transactionError(), and *cut tells that the watchdog ended it.
    bool transactionStep(const std::function<bool(QString*)>& body, bool* cut);
    // A COMMIT that failed: the transaction is over. When the watchdog cut it, whether the server received it
    // is unknown, so the connection is opened again at once and the old session ended before it can go on.
    void commitFailed(bool cut);
    // Runs one statement of the connection's own on the connection as it is, outside the reconnection rules.
    virtual bool runOwn(const Sql& sql, QString* error) = 0;

    // The stream sockets this process holds open now (to tell the ones a client library opens).
    static std::vector<int> openSockets();

    std::vector<int> mSockets;       // the connection's socket, for the watchdog
    // The server's number for this connection's session (0: unknown) and the local port of its socket (-1: a
    // local socket), as the server lists them; set by the engine once connected (mSockets known).
    void noteSession(qint64 serverProcess);
    qint64 mSession = 0;
    int mSessionPort = -1;
    bool mBroken = false;            // found broken: the next statement reconnects first
    int mStatementsInTransaction = 0;

private:
    // Runs one statement under the watchdog; *cut when the watchdog had to end it.
    bool runGuarded(const std::function<bool(QString*)>& body, QString* error, bool* cut);

    int mStatementTimeout = 0;
    qint64 mAbandonedSession = 0;    // a session cut by the watchdog, still to be ended on the server,
    int mAbandonedPort = -1;         // and its port: a server process number used again is not ended
};

// The key=value pairs of an ODBC connection string, keys in lower case, values unquoted ({a;b} gives a;b).
std::vector<std::pair<QString, QString>> ConnectionStringValues(const QString& connectionString);

// The server box's "host" or "host,port" (the form SQL Server's clients know, for every engine): the host (an
// IPv6 address without its brackets) and the port (0 when none is given). False, with *problem (a message for
// the operator), when the host is not one name or address ("server\instance" for SQL Server, a folder of the
// server's sockets for PostgreSQL), or the port is not a whole number from 1 to 65535. Whatever it accepts
// names one host only.
bool ParseServerAddress(const QString& text, QString* host, int* port, QString* problem);
