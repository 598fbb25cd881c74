#pragma once
// A connection to a database server, whatever the client library: the statement time limit, the watchdog that
// ends a statement hung on a silent server, and the rules for a connection that breaks.
//
// Every statement, BEGIN, COMMIT and ROLLBACK included, runs under the time limit and the watchdog. A statement
// that fails with the connection (cut by the watchdog, or broken: the server ended the session, restarted, the
// network dropped it) leaves the connection broken, and the connection is opened again with the same settings at
// once (after a failed BEGIN or ROLLBACK, or a question of the connection's own: before the next statement).
//
// Sent again on the new connection, unless it was cut after a stall (it would stall again): a read outside a
// transaction, and the first statement of a transaction (nothing of it can be stored without its COMMIT; the
// transaction begins again there). Nothing else: a statement after others in a transaction (the transaction is
// lost with the old session: the statement fails and the transaction counts as aborted), a write outside a
// transaction (it may be stored: it fails with words that say so; the program's own writes run in transactions of
// their own, WriteOnce), a COMMIT.
//
// The session of a connection that was cut or broke is ended on the server (PostgreSQL) as soon as the new
// connection is open, so that a server that wakes up again neither keeps its locks nor goes on with what it was
// sent; it is known by its process number, client port and start time, so that no other workstation's session
// that took the number meanwhile is ended.
//
// A COMMIT whose answer is lost (cut, or the connection broke) may have been stored: the server may wait after
// writing its commit (a synchronous standby, a slow disk, a stopped process). The connection is opened again at
// once, the old session ended, and (PostgreSQL) once it has gone the server is asked what became of the
// transaction, by the number taken inside it when it began; what it cannot say is an Unknown commit
// (Connection::Commit).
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
    std::shared_ptr<RecordTable> query(const Sql& sql, QString* error) final { return fetch(sql, error, false); }

    // A session on the server: its process number (0: unknown), the local port of its socket (-1: a local
    // socket) and its start time in microseconds since 1970 as the server tells it.
    struct Session {
        qint64 pid = 0;
        int port = -1;
        qint64 start = 0;
    };
    // This connection's session (PostgreSQL). Tests set it to play a process number that another
    // workstation's session has taken again.
    const Session& session() const { return mSession; }
    void setSession(const Session& s) { mSession = s; }
    // The insert runs as a query giving the new row's key (the dialect's insertReturningId).
    qint64 insert(const Sql& sql, QString* error) override;

protected:
    // Runs a query under attempt's rules; write: it may change the database (an insert giving its key).
    virtual std::shared_ptr<RecordTable> fetch(const Sql& sql, QString* error, bool write) = 0;
    virtual bool connect(DbError* error) = 0;
    virtual void disconnect() = 0;
    virtual bool connected() const = 0;
    // The state (SQLSTATE) of the last failure of a statement, and whether the connection is gone with it.
    virtual QString failureState() const = 0;
    virtual void clearFailureState() = 0;
    virtual bool connectionDead(const QString& sqlState) const = 0;

    // Runs body (one statement; false and *error on failure) under the time limit, the watchdog and the
    // reconnection rules above; write: the statement may change the database.
    bool attempt(const std::function<bool(QString*)>& body, QString* error, bool write);
    // Opens the connection again and ends the session that was cut or broke. quick: right after the cut, with a
    // login time-out of a few seconds (a server out of reach is tried again by the next statement).
    bool reconnect(QString* error, bool quick = false);
    // The login time-out for the connection being opened now, given the configured one.
    int loginLimit(int configured) const;
    // Runs body (BEGIN, COMMIT or ROLLBACK) once under the time limit and the watchdog; on failure the reason
    // goes to transactionError(), and *cut tells that the watchdog ended it.
    bool transactionStep(const std::function<bool(QString*)>& body, bool* cut);
    // Runs body (the engine's COMMIT) under the rules above. True when the transaction is stored, also when
    // the answer was lost and the server said so afterwards; an answer lost for good is an Unknown commit.
    bool commitAndResolve(const std::function<bool(QString*)>& body);
    // Runs a query of the connection's own on the connection as it is, outside the reconnection rules.
    virtual std::shared_ptr<RecordTable> queryOwn(const Sql& sql, QString* error) = 0;
    // Inside a transaction just begun (PostgreSQL): runs sql, whose first value is the transaction's number
    // ("SELECT txid_current()"), into mTransactionId; on other engines runs nothing. False with *error when
    // the query failed.
    bool readTransactionId(const Sql& sql, QString* error);
    qint64 mTransactionId = 0;   // the open transaction's number on the server (0: unknown)

    // The stream sockets this process holds open now (to tell the ones a client library opens).
    static std::vector<int> openSockets();

    std::vector<int> mSockets;       // the connection's socket, for the watchdog
    // Learns this connection's session as the server lists it (PostgreSQL); called by the engine once
    // connected (mSockets known).
    void noteSession();
    bool mBroken = false;            // found broken: the next statement reconnects first
    int mStatementsInTransaction = 0;

private:
    // Runs one statement under the watchdog; *cut when the watchdog had to end it.
    bool runGuarded(const std::function<bool(QString*)>& body, QString* error, bool* cut);
    // A one-value query of the connection's own under the watchdog: *ok false when it failed; an invalid value
    // when it failed or gave no row.
    QVariant ownValue(const Sql& sql, QString* error, bool* ok);
    // Ends a session left behind on the server; false, with *error, when the server would not.
    bool endSession(const Session& s, QString* error);
    // Whether the session has gone from the server, waiting for it a few seconds at most.
    bool sessionGone(const Session& s);

    int mStatementTimeout = 0;
    Session mSession;
    Session mAbandoned;              // a session cut or broken, still to be ended on the server
    bool mQuickLogin = false;
    QString mEndingFailure;          // why the last reconnection could not end the abandoned session
};

// The key=value pairs of an ODBC connection string, keys in lower case, values unquoted ({a;b} gives a;b).
std::vector<std::pair<QString, QString>> ConnectionStringValues(const QString& connectionString);

// The server box's "host" or "host,port" (the form SQL Server's clients know, for every engine): the host (an
// IPv6 address without its brackets) and the port (0 when none is given). False, with *problem (a message for
// the operator), when the host is not one name or address ("server\instance" for SQL Server, a folder of the
// server's sockets for PostgreSQL), or the port is not a whole number from 1 to 65535. Whatever it accepts
// names one host only.
bool ParseServerAddress(const QString& text, QString* host, int* port, QString* problem);
