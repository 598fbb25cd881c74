// The network edition under faults, on the test command's PostgreSQL cluster: a failing save holds no lock
// while its box is up, a stalled statement ends within its time limit, the server restarting between and
// during saves, a connection value holding ".dsn", and a record-set write racing another workstation.
// The server restart disturbs every connection of the cluster: this executable runs alone (RUN_SERIAL).
#include "TestDb.h"
#include "core/Globals.h"
#include "core/RecordStorage.h"
#include "core/mDatabase.h"
#include "editions/net/mNetDatabase.h"
#include "ledger_fixture.h"
#include "masterdata/frmCustomer.h"
#include "masterdata/frmSender.h"
#include "platform/MsgBox.h"
#include "sales/SaleOrder.h"
#include "sales/frmSale.h"
#include "sales/frmSaleAdmin.h"
#include "sale_fixture.h"
#include "shell/IncomingCall.h"

#include <QLineEdit>
#include <QProcess>
#include <QtTest>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <optional>
#include <thread>
#include <cstring>
#include <sys/wait.h>

namespace {

const QString kWriteError = QStringLiteral("更新数据库时出现系统错误，错误信息：");
const QString kReadError = QStringLiteral("读取数据库时出现系统错误，错误信息：");

QString databaseName()
{
    RecordSetPtr rs = OpenRecordset("SELECT current_database() AS Name");
    return rs ? rs->text(QStringLiteral("Name")) : QString();
}

std::unique_ptr<ServerConnection> connectTo(const QString& connectionString)
{
    DbError e;
    auto c = TestDb::openServer(connectionString, &e);
    if (!c) qWarning("connect: %s", qPrintable(e.description));
    return c;
}

// A second workstation on the fixture database.
std::unique_ptr<ServerConnection> secondWorkstation()
{
    return connectTo(TestDb::postgresConnectionString(databaseName()));
}

QVariant scalar(Connection& c, const Sql& sql)
{
    QString error;
    auto t = c.query(sql, &error);
    if (!t || t->rowCount() == 0) {
        qWarning("scalar: %s", qPrintable(error));
        return QVariant();
    }
    return t->columns.front().at(0);
}

// Whether the server process has a signal to end (SIGTERM) waiting, as a stopped process keeps it.
bool terminationPending(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("ShdPnd:")) return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

qint64 backendPid() { return OpenRecordset("SELECT pg_backend_pid() AS P")->toInt(QStringLiteral("P")); }

SaleOrder order(const SaleFixture& f, const QString& address)
{
    SaleOrder o;
    o.address = address;
    o.phone = QStringLiteral("5559999");
    o.createDate = QDate(2026, 5, 6);
    o.totalAmount = Currency::fromInt(1);
    o.totalMoney = Currency::fromInt(8);
    o.lines.push_back({f.mineral, Currency::fromInt(8), Currency::fromInt(1), Currency::fromInt(8)});
    return o;
}

// A TCP relay on 127.0.0.1 to the cluster, in a process of its own (so that its sockets are not this
// process's); while stalled it passes no byte either way and keeps every socket open, as a network that has
// stopped delivering does.
class StallingProxy {
public:
    StallingProxy()
    {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        const QByteArray host = qgetenv("PGHOST");
        const QByteArray port = qgetenv("PGPORT").isEmpty() ? QByteArray("5432") : qgetenv("PGPORT");
        if (getaddrinfo(host.constData(), port.constData(), &hints, &res) != 0) return;
        sockaddr_in server{};
        std::memcpy(&server, res->ai_addr, sizeof server);
        freeaddrinfo(res);

        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener, 8);
        socklen_t len = sizeof addr;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        mPort = ntohs(addr.sin_port);
        int control[2];
        if (::pipe(control) != 0) return;
        mChild = ::fork();
        if (mChild == 0) {
            ::close(control[1]);
            relay(listener, control[0], server);   // never returns
        }
        ::close(control[0]);
        ::close(listener);
        mControl = control[1];
    }
    ~StallingProxy()
    {
        if (mChild > 0) {
            ::kill(mChild, SIGKILL);
            ::waitpid(mChild, nullptr, 0);
        }
        if (mControl >= 0) ::close(mControl);
    }
    int port() const { return mPort; }
    void setStalled(bool on)
    {
        const char c = on ? 's' : 'g';
        ::write(mControl, &c, 1);
    }

private:
    // The child: no allocation, only system calls on fixed arrays.
    [[noreturn]] static void relay(int listener, int control, const sockaddr_in& server)
    {
        enum { MaxPairs = 32 };
        int client[MaxPairs], upstream[MaxPairs];
        int pairs = 0;
        bool stalled = false;
        static char buf[16384];
        for (;;) {
            pollfd fds[2 + 2 * MaxPairs];
            int n = 0;
            fds[n++] = {control, POLLIN, 0};
            fds[n++] = {listener, POLLIN, 0};
            if (!stalled)
                for (int i = 0; i < pairs; ++i) {
                    fds[n++] = {client[i], POLLIN, 0};
                    fds[n++] = {upstream[i], POLLIN, 0};
                }
            if (::poll(fds, nfds_t(n), -1) <= 0) continue;
            if (fds[0].revents & (POLLIN | POLLHUP)) {
                char c = 0;
                if (::read(control, &c, 1) <= 0) ::_exit(0);
                stalled = c == 's';
            }
            if ((fds[1].revents & POLLIN) && pairs < MaxPairs) {
                const int a = ::accept(listener, nullptr, nullptr);
                const int b = ::socket(AF_INET, SOCK_STREAM, 0);
                if (a >= 0 && b >= 0 && ::connect(b, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0) {
                    client[pairs] = a;
                    upstream[pairs] = b;
                    ++pairs;
                }
            }
            for (int i = 2; i < n; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
                const int k = (i - 2) / 2;
                const int from = fds[i].fd;
                const int to = from == client[k] ? upstream[k] : client[k];
                const ssize_t got = ::read(from, buf, sizeof buf);
                if (got <= 0) {
                    ::shutdown(to, SHUT_WR);
                    (from == client[k] ? client[k] : upstream[k]) = -1;   // poll skips it from now on
                    continue;
                }
                ::send(to, buf, size_t(got), MSG_NOSIGNAL);
            }
        }
    }

    int mPort = 0;
    int mControl = -1;
    pid_t mChild = -1;
};

// Stops the test command's cluster (pg_virtualenv names it "regress"), closing every connection, and starts it
// again.
bool restartServer()
{
    auto cluster = [](const QString& action) {
        QProcess p;
        p.start(QStringLiteral("pg_ctlcluster"), {qEnvironmentVariable("PGVERSION", QStringLiteral("15")),
                                                 QStringLiteral("regress"), action, QStringLiteral("--"),
                                                 QStringLiteral("-m"), QStringLiteral("fast")});
        p.waitForFinished(60000);
        const QByteArray out = p.readAllStandardError() + p.readAllStandardOutput();
        if (p.exitCode() != 0) qWarning("pg_ctlcluster %s: %s", qPrintable(action), out.constData());
        return p.exitCode() == 0;
    };
    if (!cluster(QStringLiteral("stop"))) return false;
    QProcess p;
    p.start(QStringLiteral("pg_ctlcluster"), {qEnvironmentVariable("PGVERSION", QStringLiteral("15")),
                                             QStringLiteral("regress"), QStringLiteral("start")});
    p.waitForFinished(60000);
    if (p.exitCode() != 0) qWarning("pg_ctlcluster start: %s", (p.readAllStandardError() + p.readAllStandardOutput()).constData());
    return p.exitCode() == 0;
}

// Ends the server process pid from a connection of its own as soon as it waits for the standby, as an
// administrator (or the server shutting down) would: the connection breaks while the commit waits.
class EndWhenWaiting {
public:
    EndWhenWaiting(std::unique_ptr<ServerConnection> own, qint64 pid) : mOwn(std::move(own))
    {
        mThread = std::thread([this, pid] {
            while (!mStop) {
                if (scalar(*mOwn, Sql("SELECT count(*) FROM pg_stat_activity WHERE pid=? AND wait_event='SyncRep'", {pid}))
                        .toInt() > 0) {
                    mEnded = scalar(*mOwn, Sql("SELECT pg_terminate_backend(CAST(? AS integer))", {pid})).toBool();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~EndWhenWaiting() { stop(); }
    bool stop()
    {
        mStop = true;
        if (mThread.joinable()) mThread.join();
        return mEnded;
    }

private:
    std::unique_ptr<ServerConnection> mOwn;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    bool mEnded = false;
};

// While it lives, every commit that wrote something waits after writing its commit record for a synchronous
// standby that does not exist: the answer to COMMIT does not come until the session is ended.
class StandbyNeverAnswers {
public:
    explicit StandbyNeverAnswers(Connection& admin) : mAdmin(admin)
    {
        QString e;
        mOn = mAdmin.execute(Sql("CREATE TABLE IF NOT EXISTS standby_probe(n integer)"), &e) &&
              mAdmin.execute(Sql("ALTER SYSTEM SET synchronous_standby_names = 'dorvex_no_such_standby'"), &e);
        if (!mOn) qWarning("standby: %s", qPrintable(e));
        scalar(mAdmin, Sql("SELECT pg_reload_conf()"));
    }
    ~StandbyNeverAnswers()
    {
        QString e;
        mAdmin.execute(Sql("ALTER SYSTEM RESET synchronous_standby_names"), &e);
        scalar(mAdmin, Sql("SELECT pg_reload_conf()"));
        if (!QTest::qWaitFor([this] { return setting(mAdmin).isEmpty(); }, 10000))
            qWarning("the server still names a standby: the next test's commits may wait");
    }
    // Whether commits wait now. The server's processes read the setting as they go, and a commit waits only once
    // the checkpointer has read it too: a commit of a connection of its own is tried until one waits (and is
    // ended then).
    bool seen() const
    {
        if (!mOn) return false;
        auto probe = secondWorkstation();
        if (!probe) return false;
        EndWhenWaiting ender(secondWorkstation(), scalar(*probe, Sql("SELECT pg_backend_pid()")).toLongLong());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        QString e;
        while (probe->execute(Sql("INSERT INTO standby_probe VALUES (1)"), &e)) {   // committed at once: not yet
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return ender.stop();
    }

private:
    static QString setting(Connection& c)
    {
        return scalar(c, Sql("SELECT current_setting('synchronous_standby_names')")).toString();
    }
    Connection& mAdmin;
    bool mOn = false;
};

// The program's connection, while it lives, is an operator's login that may not end sessions
// (pg_terminate_backend); the fixture's connection comes back at the end.
class LoginThatMayNotEnd {
public:
    LoginThatMayNotEnd(Connection& admin, const QString& db)
        : mAdmin(admin), mRole(QStringLiteral("op_noend_%1").arg(QCoreApplication::applicationPid()))
    {
        QString e;
        for (const QString& statement :
             {QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'pw_noend'"),
              QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1"),
              QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %1"),
              QStringLiteral("REVOKE EXECUTE ON FUNCTION pg_terminate_backend(integer, bigint) FROM PUBLIC")})
            if (!mAdmin.execute(Sql(statement.arg(mRole)), &e)) qWarning("role: %s", qPrintable(e));
        mFixture = std::move(gConnection);
        gConnection = connectTo(QStringLiteral("driver={SQL Server};server=%1;uid=%2;pwd=pw_noend;database=%3")
                                    .arg(qEnvironmentVariable("PGHOST"), mRole, db));
    }
    ~LoginThatMayNotEnd()
    {
        gConnection = std::move(mFixture);
        if (!QTest::qWaitFor([this] {
                return scalar(mAdmin, Sql("SELECT count(*) FROM pg_stat_activity WHERE usename=?", {mRole})).toInt() == 0;
            }, 10000))
            qWarning("sessions of %s are still open", qPrintable(mRole));
        QString e;
        mAdmin.execute(Sql(QStringLiteral("DROP OWNED BY %1").arg(mRole)), &e);
        mAdmin.execute(Sql(QStringLiteral("DROP ROLE %1").arg(mRole)), &e);
    }

private:
    Connection& mAdmin;
    QString mRole;
    std::unique_ptr<Connection> mFixture;
};

}  // namespace

class tst_net_faults : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        MsgBox::startRecording();
        MsgBox::clearRecorded();
    }
    void cleanup()
    {
        SaleStore::afterSaleInsertHook = nullptr;
        SaleStore::beforeCommitHook = nullptr;
        MsgBox::stopRecording();
    }

    // A line that the database refuses in the middle of a save: while the error box is up, the save's session
    // holds nothing, and a second workstation writes the same customer at once.
    void failedSaveHoldsNoLockWhileTheBoxIsUp()
    {
        DORVEX_USE_DB(TestDb::Engine::PostgreSQL);
        const SaleFixture f = seedSaleFixture();
        const qint64 pid = backendPid();
        auto other = secondWorkstation();
        QVERIFY(other);
        SaleStore::afterSaleInsertHook = [&](qint64) {
            QString e;
            QVERIFY2(other->execute(Sql("ALTER TABLE Sale_Detail ADD CONSTRAINT no_lines CHECK (SaleID < 0) NOT VALID"), &e),
                     qPrintable(e));
        };
        QString state, lockCount, otherWrite;
        MsgBox::startRecording([&](const MsgBox::Shown&) {
            state = scalar(*other, Sql("SELECT state FROM pg_stat_activity WHERE pid=?", {pid})).toString();
            lockCount = scalar(*other, Sql("SELECT count(*) FROM pg_locks WHERE pid=?", {pid})).toString();
            QString e;
            other->execute(Sql("SET lock_timeout = '2s'"), &e);
            otherWrite = other->execute(Sql("UPDATE Customer SET Phone='5550007' WHERE ID=?", {f.custA}), &e)
                             ? QStringLiteral("written") : e;
            return MsgBox::IdOK;
        });

        QCOMPARE(SaleStore::SaveNew(order(f, QStringLiteral("幸福路1号")), 1), qint64(-1));
        QCOMPARE(MsgBox::recorded().size(), size_t(1));
        QVERIFY2(MsgBox::recorded()[0].text.startsWith(kWriteError), qPrintable(MsgBox::recorded()[0].text));
        QCOMPARE(state, QStringLiteral("idle"));
        QCOMPARE(lockCount, QStringLiteral("0"));
        QCOMPARE(otherWrite, QStringLiteral("written"));
        QVERIFY(!gConnection->inTransaction());
        QCOMPARE(countRows(Sql("SELECT ID FROM Sale")), qint64(0));
    }

    // A query that fails inside a save is the save's failure: rolled back, and labelled as a write error.
    void failedReadInsideASaveIsAWriteError()
    {
        DORVEX_USE_DB(TestDb::Engine::PostgreSQL);
        QVERIFY(gConnection->BeginTrans());
        QVERIFY(ExecuteSQL(Sql("INSERT INTO Station(Name,Status) VALUES ('x','1')")));
        QVERIFY(!OpenRecordset("SELECT NoSuchColumn FROM Station"));
        QVERIFY(gConnection->transactionAborted());
        QVERIFY(!ExecuteSQL(Sql("INSERT INTO Station(Name,Status) VALUES ('y','1')")));   // runs nothing
        QVERIFY(gConnection->Commit() != Connection::CommitOutcome::Committed);
        QVERIFY(gConnection->RollbackTrans());
        QCOMPARE(MsgBox::recorded().size(), size_t(1));
        QVERIFY(MsgBox::recorded()[0].text.startsWith(kWriteError));
        QCOMPARE(countRows(Sql("SELECT ID FROM Station")), qint64(1));
        // Outside a transaction a failed query is still a read error.
        QVERIFY(!OpenRecordset("SELECT NoSuchColumn FROM Station"));
        QVERIFY(MsgBox::recorded().back().text.startsWith(kReadError));
    }

    // A statement that runs past its time limit (the server busy) ends with the error box, and the
    // connection goes on working.
    void slowStatementEndsAtTheLimit()
    {
        DORVEX_USE_DB(TestDb::Engine::PostgreSQL);
        static_cast<ServerConnection*>(gConnection.get())->setStatementTimeout(5);
        // Not cut, the statement would end after its 30 s with a row: no result is the limit at work.
        QVERIFY(!OpenRecordset("SELECT pg_sleep(30) AS Slept"));
        QCOMPARE(MsgBox::recorded().size(), size_t(1));
        QVERIFY(MsgBox::recorded()[0].text.startsWith(kReadError));
        RecordSetPtr rs = OpenRecordset("SELECT count(*) AS N FROM SysUser");
        QVERIFY(rs);
        QCOMPARE(rs->toInt(QStringLiteral("N")), qint64(1));
    }

    // The network stops delivering in the middle of a save: the save ends within the limit with the box,
    // nothing of it is stored, and once the network is back the next save works.
    void stalledNetworkEndsTheSave()
    {
        DORVEX_USE_DB(TestDb::Engine::PostgreSQL);
        const SaleFixture f = seedSaleFixture();
        const QString db = databaseName();
        StallingProxy proxy;
        const QString viaProxy = QStringLiteral("driver={SQL Server};server=127.0.0.1;port=%1;uid=%2;pwd=%3;database=%4")
                                     .arg(proxy.port())
                                     .arg(qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD"), db);
        auto direct = std::move(gConnection);
        gConnection = connectTo(viaProxy);
        QVERIFY(gConnection);
        static_cast<ServerConnection*>(gConnection.get())->setStatementTimeout(5);

        SaleStore::afterSaleInsertHook = [&](qint64) { proxy.setStalled(true); };
        // Without the time limit the save would wait for ever on the stalled network: its end, with the box that
        // says the server did not answer, is the limit at work.
        QCOMPARE(SaleStore::SaveNew(order(f, QStringLiteral("解放路3号")), 1), qint64(-1));
        QCOMPARE(MsgBox::recorded().size(), size_t(1));
        QVERIFY2(MsgBox::recorded()[0].text.startsWith(kWriteError), qPrintable(MsgBox::recorded()[0].text));
        QVERIFY(MsgBox::recorded()[0].text.contains(QStringLiteral("没有响应")));
        QVERIFY(!gConnection->inTransaction());

        SaleStore::afterSaleInsertHook = nullptr;
        proxy.setStalled(false);
        // Nothing of the failed save is stored (seen from a connection of its own).
        QTRY_COMPARE_WITH_TIMEOUT(scalar(*direct, Sql("SELECT count(*) FROM Customer WHERE Address=?",
                                                      {QStringLiteral("解放路3号")})).toInt(), 0, 60000);
        QCOMPARE(scalar(*direct, Sql("SELECT count(*) FROM Sale")).toInt(), 0);
        const qint64 id = SaleStore::SaveNew(order(f, QStringLiteral("解放路3号")), 1);
        QVERIFY(id > 0);
        QCOMPARE(scalar(*direct, Sql("SELECT count(*) FROM Sale WHERE ID=?", {id})).toInt(), 1);
        QCOMPARE(MsgBox::recorded().size(), size_t(1));
    }

    // The server's process of this connection freezes (stopped) as a save begins: the save ends within the time
    // limit with the box, the connection is opened again, nothing of the save is stored (also once the frozen
    // process runs again) and the next save works. (Frozen at the commit: lostCommitAnswer.)
    void frozenServerAtBegin()
    {
        DORVEX_USE_DB(TestDb::Engine::PostgreSQL);
        const SaleFixture f = seedSaleFixture();
        auto other = secondWorkstation();
        QVERIFY(other);
        static_cast<ServerConnection*>(gConnection.get())->setStatementTimeout(5);
        const qint64 pid = backendPid();
        QVERIFY(pid > 0);
        auto resume = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });
        const QString address = QStringLiteral("冻结路1号");
        ::kill(pid_t(pid), SIGSTOP);

        // Without the time limit the save would wait for ever on the stopped process.
        QCOMPARE(SaleStore::SaveNew(order(f, address), 1), qint64(-1));
        QCOMPARE(MsgBox::recorded().size(), size_t(1));
        QVERIFY2(MsgBox::recorded()[0].text.startsWith(kWriteError), qPrintable(MsgBox::recorded()[0].text));
        QVERIFY2(MsgBox::recorded()[0].text.contains(QStringLiteral("没有响应")), qPrintable(MsgBox::recorded()[0].text));
        QVERIFY(!gConnection->inTransaction());

        // A new session; the frozen one, once it runs again, ends without storing anything.
        QVERIFY(backendPid() != pid);
        ::kill(pid_t(pid), SIGCONT);
        QTRY_COMPARE_WITH_TIMEOUT(
            scalar(*other, Sql("SELECT count(*) FROM pg_stat_activity WHERE pid=?", {pid})).toInt(), 0, 60000);
        QCOMPARE(scalar(*other, Sql("SELECT count(*) FROM Sale")).toInt(), 0);
        QCOMPARE(scalar(*other, Sql("SELECT count(*) FROM Customer WHERE Address=?", {address})).toInt(), 0);

        const qint64 id = SaleStore::SaveNew(order(f, address), 1);
        QVERIFY(id > 0);
        QCOMPARE(scalar(*other, Sql("SELECT count(*) FROM Sale WHERE ID=?", {id})).toInt(), 1);
        QCOMPARE(MsgBox::recorded().size(), size_t(1));
    }

    // The answer to a save's COMMIT is lost: the watchdog cuts it while the server waits after its commit record
    // (for a synchronous standby that does not exist), or while the server's process is stopped. The connection
    // is opened again, the old session ended, and the server asked what became of the transaction: the operator
    // is told what the database holds, and "已取消" only when nothing is stored.
    void lostCommitAnswer_data()
    {
        QTest::addColumn<bool>("standby");        // else: the server's process stopped just before the COMMIT
        QTest::addColumn<bool>("mayEnd");         // the login may end sessions (pg_terminate_backend)
        QTest::addColumn<bool>("resumeEnded");    // the stopped process runs again once ended, while asked about
        QTest::addColumn<int>("outcome");         // Connection::CommitOutcome
        QTest::addColumn<bool>("storedAtLast");   // the order is stored once everything has run
        using O = Connection::CommitOutcome;
        QTest::newRow("stored, waiting for a standby") << true << true << false << int(O::Committed) << true;
        QTest::newRow("stopped, ended and gone") << false << true << true << int(O::NotCommitted) << false;
        QTest::newRow("stopped, ended, still there") << false << true << false << int(O::Unknown) << false;
        QTest::newRow("stopped, may not be ended") << false << false << false << int(O::Unknown) << true;
    }
    void lostCommitAnswer()
    {
        QFETCH(bool, standby);
        QFETCH(bool, mayEnd);
        QFETCH(bool, resumeEnded);
        QFETCH(int, outcome);
        QFETCH(bool, storedAtLast);
        DORVEX_USE_DB(TestDb::Engine::PostgreSQL);
        const SaleFixture f = seedSaleFixture();
        const QString db = databaseName();
        auto admin = secondWorkstation();
        QVERIFY(admin);
        QString e;
        std::optional<LoginThatMayNotEnd> noEnd;
        if (!mayEnd) {
            noEnd.emplace(*admin, db);
            QVERIFY(gConnection);
        }
        static_cast<ServerConnection*>(gConnection.get())->setStatementTimeout(5);
        const qint64 pid = backendPid();
        auto resume = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });
        std::optional<StandbyNeverAnswers> noAnswer;
        std::thread resumer;
        std::atomic<bool> stop{false};
        auto joinResumer = qScopeGuard([&] {
            stop = true;
            if (resumer.joinable()) resumer.join();
        });
        if (standby) {
            noAnswer.emplace(*admin);
            QVERIFY(noAnswer->seen());
        } else {
            SaleStore::beforeCommitHook = [&] {
                ::kill(pid_t(pid), SIGSTOP);
                // Runs the stopped process again once the new connection has sent it the signal to end.
                if (resumeEnded)
                    resumer = std::thread([&] {
                        while (!stop && !terminationPending(pid)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        ::kill(pid_t(pid), SIGCONT);
                    });
            };
        }

        const QString address = QStringLiteral("提交路%1号").arg(QTest::currentDataTag());
        const qint64 id = SaleStore::SaveNew(order(f, address), 1);
        SaleStore::beforeCommitHook = nullptr;
        QVERIFY(!gConnection->inTransaction());
        QVERIFY2(backendPid() != pid, qPrintable(QStringLiteral("order %1, boxes: %2").arg(id).arg(
                                          MsgBox::recorded().empty() ? QString() : MsgBox::recorded()[0].text)));
        if (outcome == int(Connection::CommitOutcome::Committed)) {
            // As after any save: the order's key and no box.
            QVERIFY(id > 0);
            QCOMPARE(MsgBox::recorded().size(), size_t(0));
            QCOMPARE(scalar(*admin, Sql("SELECT count(*) FROM Sale WHERE ID=?", {id})).toInt(), 1);
        } else {
            QCOMPARE(id, qint64(-1));
            QCOMPARE(MsgBox::recorded().size(), size_t(1));
            const MsgBox::Shown box = MsgBox::recorded()[0];
            if (outcome == int(Connection::CommitOutcome::NotCommitted)) {
                QVERIFY2(box.text.startsWith(kWriteError), qPrintable(box.text));
                QVERIFY2(box.text.contains(QStringLiteral("没有响应，操作已取消")), qPrintable(box.text));
            } else {
                QVERIFY2(box.text.contains(QStringLiteral("无法确定本次保存是否已经完成")), qPrintable(box.text));
                QVERIFY2(box.text.contains(QStringLiteral("“销售开票管理”中查找这张单据")), qPrintable(box.text));
                QVERIFY2(!box.text.contains(QStringLiteral("已取消")), qPrintable(box.text));
                QCOMPARE(box.text.contains(QStringLiteral("原来的数据库会话未能结束")), !mayEnd);
                QCOMPARE(box.icon, MsgBox::Exclamation);
            }
        }

        // Once the old process runs again, it ends, storing the order exactly when it was not ended in time.
        ::kill(pid_t(pid), SIGCONT);
        QTRY_COMPARE_WITH_TIMEOUT(
            scalar(*admin, Sql("SELECT count(*) FROM pg_stat_activity WHERE pid=?", {pid})).toInt(), 0, 10000);
        QCOMPARE(scalar(*admin, Sql("SELECT count(*) FROM Sale s, Customer c WHERE s.CustomerID=c.ID AND c.Address=?",
                                    {address})).toInt(),
                 storedAtLast ? 1 : 0);
    }

    // A write made of one statement (a window's save or edit, a ledger's action, a record set's write, a setting,
    // the call log's row) while the answer to its commit is lost: the server waits after writing the commit record
    // (a standby that never answers) until the watchdog cuts the connection, or until the server ends the waiting
    // process (the connection breaks). The write is stored once, and the window goes on as after any save: no
    // error box, nothing sent a second time. When the old session cannot be ended (the login may not), the server
    // cannot say yet: the box says the write may be stored and where to look, and it is stored once at last.
    void singleWriteAnswerLost_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("fault");      // 0: cut by the time limit, 1: broken, 2: cut, the session not ended
        QTest::addColumn<QString>("check");  // where the box of an unknown outcome sends the operator
        const std::pair<const char*, const char*> kinds[] = {
            {"new delivery man", "请先在“送水工管理”中查找这个送水工，确认没有保存后再重新录入，以免重复。"},
            {"customer edit", "请先在“客户资料管理”中查看这个客户的资料，确认没有保存后再重新修改。"},
            {"ledger money in", "请刷新列表，查看这张单据是否已经办理，确认没有办理后再重新操作。"},
            {"record set update", "请先查看刚才操作的资料，确认没有保存后再重新操作，以免重复。"},
            {"new setting", "请重新打开“系统设置”，查看这项设置是否已经保存，确认没有保存后再重新设置。"},
            {"incoming call", "请在“客户来电记录”中查看这次来电是否已经记录。"},
        };
        for (const auto& [kind, check] : kinds)
            for (int fault : {0, 1, 2})
                QTest::addRow("%s, %s", kind, fault == 0 ? "cut" : fault == 1 ? "broken" : "cut, not ended")
                    << QString::fromLatin1(kind) << fault << QString::fromUtf8(check);
    }
    void singleWriteAnswerLost()
    {
        QFETCH(QString, kind);
        QFETCH(int, fault);
        QFETCH(QString, check);
        DORVEX_USE_DB(TestDb::Engine::PostgreSQL);
        gCurrentUserID = 1;
        const SaleFixture f = seedSaleFixture();
        auto admin = secondWorkstation();
        QVERIFY(admin);
        auto count = [&](const Sql& sql) { return scalar(*admin, sql).toInt(); };
        std::optional<LoginThatMayNotEnd> noEnd;

        // What each kind needs before the fault, its write, and how many rows show it stored.
        std::function<bool()> write;
        Sql stored;
        QStringList expectedBoxes;
        frmSender sender;
        frmCustomer customer;
        frmSaleAdmin* ledger = nullptr;
        IncomingCall call;
        RecordSetPtr rs;
        if (kind == QLatin1String("new delivery man")) {
            QVERIFY(sender.Form_Load());
            sender.txtName->setText(QStringLiteral("新来的送水工"));
            write = [&] { return sender.btnSave_Click() && sender.txtName->text().isEmpty(); };
            stored = Sql("SELECT count(*) FROM Sender WHERE name=?", {QStringLiteral("新来的送水工")});
        } else if (kind == QLatin1String("customer edit")) {
            const qint64 id = ledger::addCustomer(QStringLiteral("幸福路8号"), 808);
            customer.mActionType = 2;
            customer.mCurID = long(id);
            QVERIFY(customer.Form_Load());
            customer.txtName->setText(QStringLiteral("改过的名字"));
            write = [&] { return customer.btnSave_Click(); };
            stored = Sql("SELECT count(*) FROM Customer WHERE Name=? AND ID=?", {QStringLiteral("改过的名字"), id});
        } else if (kind == QLatin1String("ledger money in")) {
            const qint64 id = ledger::addOrder(ledger::addCustomer(QStringLiteral("幸福路9号"), 909));
            SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
            ledger = frmSaleAdmin::instance();
            ledger->Form_Load();
            QVERIFY(ledger::selectRow(ledger, id));
            write = [&] { return QMetaObject::invokeMethod(ledger, "InMoney"); };
            stored = Sql("SELECT count(*) FROM Sale WHERE ID=? AND InMoney=TotalMoney", {id});
            expectedBoxes << QStringLiteral("成功收到%1号单据销售款：人民币37.5元！").arg(id);
        } else if (kind == QLatin1String("record set update")) {
            QVERIFY(ExecuteSQL(Sql("INSERT INTO SysValue(Name,myValue) VALUES ('Lost','0')")));
            rs = OpenRecordset("SELECT * FROM SysValue WHERE Name='Lost'");
            QVERIFY(rs);
            rs->setValue(QStringLiteral("myValue"), QStringLiteral("mine"));
            write = [&] { return rs->Update(); };
            stored = Sql("SELECT count(*) FROM SysValue WHERE Name='Lost' AND myValue='mine'");
        } else if (kind == QLatin1String("new setting")) {
            write = [&] { return SetSysValue(QStringLiteral("LostSetting"), QStringLiteral("1")); };
            stored = Sql("SELECT count(*) FROM SysValue WHERE Name='LostSetting'");
        } else {
            frmSale* form = frmSale::instance();
            form->mActionType = 1;
            form->mCurID = 0;
            write = [&call, form] {
                Modal::setHandler([&call, form](QWidget*) {
                    call.Receive(QStringLiteral("5550123"));
                    form->hide();
                    return 0;
                });
                form->ShowForm();
                Modal::setHandler(nullptr);
                return true;
            };
            stored = Sql("SELECT count(*) FROM Call WHERE PhoneNumber='5550123'");
        }
        QCOMPARE(count(stored), 0);
        if (fault == 2) {
            noEnd.emplace(*admin, databaseName());
            QVERIFY(gConnection);
            if (rs) {   // read again on the operator's connection
                rs = OpenRecordset("SELECT * FROM SysValue WHERE Name='Lost'");
                QVERIFY(rs);
                rs->setValue(QStringLiteral("myValue"), QStringLiteral("mine"));
            }
        }
        MsgBox::startRecording([](const MsgBox::Shown& b) {
            return b.buttons == MsgBox::YesNo ? MsgBox::IdYes : MsgBox::IdOK;
        });
        MsgBox::clearRecorded();

        static_cast<ServerConnection*>(gConnection.get())->setStatementTimeout(5);
        const qint64 pid = backendPid();
        auto resume = qScopeGuard([] { Modal::setHandler(nullptr); });
        bool written = false;
        {
            StandbyNeverAnswers noAnswer(*admin);
            QVERIFY(noAnswer.seen());
            std::optional<EndWhenWaiting> ender;
            if (fault == 1) ender.emplace(secondWorkstation(), pid);
            written = write();
            if (fault == 1) QVERIFY(ender->stop());   // it was the break, not the limit, that ended the wait
            QVERIFY(backendPid() != pid);
            QVERIFY(!gConnection->inTransaction());
        }   // the standby is given up: a commit still waiting ends now
        QStringList boxes;
        for (const MsgBox::Shown& b : MsgBox::recorded()) boxes << b.text;
        if (fault == 2) {
            // Not known: the write's own words, and nothing that says it was cancelled.
            // The windows' saves say they did not save (the form stays filled in); the ledger and the call say
            // nothing more than the box.
            QVERIFY(kind == QLatin1String("incoming call") || kind == QLatin1String("ledger money in") || !written);
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes[0].contains(QStringLiteral("无法确定本次保存是否已经完成")), qPrintable(boxes[0]));
            QVERIFY2(boxes[0].endsWith(check), qPrintable(boxes[0]));
            QVERIFY2(!boxes[0].contains(QStringLiteral("已取消")), qPrintable(boxes[0]));
        } else {
            QVERIFY(written);
            QCOMPARE(boxes, expectedBoxes);
        }
        // The old session is gone, nothing of it left to commit later: stored once.
        QTRY_COMPARE_WITH_TIMEOUT(count(Sql("SELECT count(*) FROM pg_stat_activity WHERE pid=?", {pid})), 0, 10000);
        QCOMPARE(count(stored), 1);
    }

    // A session cut by the watchdog is ended as soon as the new connection is open, and only that session:
    // another workstation's session that has taken its process number (and port) meanwhile is left alone.
    void cutSessionIsEndedAtOnceAndAlone_data()
    {
        QTest::addColumn<bool>("numberTakenAgain");
        QTest::newRow("its own") << false;
        QTest::newRow("number taken again") << true;
    }
    void cutSessionIsEndedAtOnceAndAlone()
    {
        QFETCH(bool, numberTakenAgain);
        DORVEX_USE_DB(TestDb::Engine::PostgreSQL);
        auto other = secondWorkstation();
        QVERIFY(other);
        auto* connection = static_cast<ServerConnection*>(gConnection.get());
        connection->setStatementTimeout(5);
        const qint64 pid = backendPid();
        const ServerConnection::Session mine = connection->session();
        QCOMPARE(mine.pid, pid);
        QVERIFY(mine.start > 0);
        const qint64 otherPid = scalar(*other, Sql("SELECT pg_backend_pid()")).toLongLong();
        if (numberTakenAgain) {
            // What the server lists after the cut: another workstation's session under the number and port.
            const int otherPort =
                scalar(*other, Sql("SELECT client_port FROM pg_stat_activity WHERE pid=pg_backend_pid()")).toInt();
            connection->setSession({otherPid, otherPort, mine.start});
        }
        auto resume = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });
        ::kill(pid_t(pid), SIGSTOP);

        QVERIFY(!OpenRecordset("SELECT 1 AS One"));
        // Before any further statement: a new connection, and the old session told to end (or left alone).
        QVERIFY(connection->session().pid > 0);
        QVERIFY(connection->session().pid != pid);
        QCOMPARE(terminationPending(pid), !numberTakenAgain);
        QCOMPARE(scalar(*other, Sql("SELECT pg_backend_pid()")).toLongLong(), otherPid);
        QVERIFY(OpenRecordset("SELECT 1 AS One"));
        QCOMPARE(MsgBox::recorded().size(), size_t(1));
    }

    // The server restarts between two saves: the second save works without a box. Restarted in the middle of
    // a save: that save is rolled back and reported, the next one works. Outside a save, a read simply works.
    void serverRestartIsSurvived()
    {
        DORVEX_USE_DB(TestDb::Engine::PostgreSQL);
        const SaleFixture f = seedSaleFixture();
        QVERIFY(SaleStore::SaveNew(order(f, QStringLiteral("人民路1号")), 1) > 0);

        QVERIFY(restartServer());
        QVERIFY(SaleStore::SaveNew(order(f, QStringLiteral("人民路2号")), 1) > 0);
        QCOMPARE(MsgBox::recorded().size(), size_t(0));

        QVERIFY(restartServer());
        QVERIFY(OpenRecordset("SELECT * FROM SysUser"));
        QCOMPARE(MsgBox::recorded().size(), size_t(0));

        SaleStore::afterSaleInsertHook = [&](qint64) { QVERIFY(restartServer()); };
        QCOMPARE(SaleStore::SaveNew(order(f, QStringLiteral("人民路3号")), 1), qint64(-1));
        QCOMPARE(MsgBox::recorded().size(), size_t(1));
        QVERIFY2(MsgBox::recorded()[0].text.startsWith(kWriteError), qPrintable(MsgBox::recorded()[0].text));
        QVERIFY(!gConnection->inTransaction());
        SaleStore::afterSaleInsertHook = nullptr;

        QVERIFY(SaleStore::SaveNew(order(f, QStringLiteral("人民路4号")), 1) > 0);
        QCOMPARE(countRows(Sql("SELECT ID FROM Sale")), qint64(3));
        QCOMPARE(countRows(Sql("SELECT ID FROM Customer WHERE Address=?", {QStringLiteral("人民路3号")})), qint64(0));
        QCOMPARE(MsgBox::recorded().size(), size_t(1));
    }

    // Host, login and password values holding ".dsn" reach the driver as they are.
    void dsnInConnectionValues()
    {
        DORVEX_USE_DB(TestDb::Engine::PostgreSQL);
        const QString db = databaseName();
        const QString role = QStringLiteral("op.dsn_%1").arg(QCoreApplication::applicationPid());
        const QString password = QStringLiteral("pw.dsn;x}y");
        QString e;
        QVERIFY2(gConnection->execute(Sql(QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD '%2'").arg(role, password)), &e),
                 qPrintable(e));
        std::unique_ptr<Connection> admin = std::move(gConnection);
        auto cleanup = qScopeGuard([&] {
            gConnection.reset();
            admin->execute(Sql(QStringLiteral("DROP OWNED BY \"%1\"").arg(role)), &e);
            admin->execute(Sql(QStringLiteral("DROP ROLE \"%1\"").arg(role)), &e);
        });
        QVERIFY(admin->execute(Sql(QStringLiteral("GRANT SELECT ON SysUser TO \"%1\"").arg(role)), &e));

        qputenv("DORVEX_NET_DATABASE", db.toUtf8());
        auto restore = qScopeGuard([] { qunsetenv("DORVEX_NET_DATABASE"); });
        QVERIFY(TestConnection(qEnvironmentVariable("PGHOST"), role, password));
        DbError error;
        QVERIFY2(OpenNetConnection(qEnvironmentVariable("PGHOST"), role, password, &error),
                 qPrintable(error.description));
        QCOMPARE(static_cast<ServerConnection*>(gConnection.get())->statementTimeout(), kDefaultStatementTimeout);
        QVERIFY(OpenRecordset("SELECT * FROM SysUser"));
        QCOMPARE(MsgBox::recorded().size(), size_t(0));
    }

    // Writing through a record set: a row that another workstation changed since it was read is not
    // overwritten, and the write fails with the database box; an unchanged row is written.
    void recordSetWriteRacesAnotherWorkstation()
    {
        DORVEX_USE_DB(TestDb::Engine::PostgreSQL);
        QVERIFY(ExecuteSQL(Sql("INSERT INTO SysValue(Name,myValue) VALUES ('Race','0')")));
        QVERIFY(ExecuteSQL(Sql("INSERT INTO Product(name,unit,price,IsContainer,ContainerID,status) "
                               "VALUES ('水','桶',12.5,'0',0,'1')")));
        auto other = secondWorkstation();
        QVERIFY(other);

        RecordSetPtr rs = OpenRecordset("SELECT * FROM SysValue WHERE Name='Race'");
        QVERIFY(rs);
        QString e;
        QVERIFY(other->execute(Sql("UPDATE SysValue SET myValue='other' WHERE Name='Race'"), &e));
        rs->setValue(QStringLiteral("myValue"), QStringLiteral("mine"));
        QVERIFY(!rs->Update());
        QCOMPARE(MsgBox::recorded().size(), size_t(1));
        QVERIFY(MsgBox::recorded()[0].text.startsWith(kWriteError));
        QCOMPARE(scalar(*other, Sql("SELECT myValue FROM SysValue WHERE Name='Race'")).toString(), QStringLiteral("other"));

        // Read again, nobody in between: written. Amounts compare exactly as stored.
        rs = OpenRecordset("SELECT * FROM SysValue WHERE Name='Race'");
        rs->setValue(QStringLiteral("myValue"), QStringLiteral("mine"));
        QVERIFY(rs->Update());
        QCOMPARE(scalar(*other, Sql("SELECT myValue FROM SysValue WHERE Name='Race'")).toString(), QStringLiteral("mine"));
        RecordSetPtr product = OpenRecordset("SELECT * FROM Product");
        product->setValue(QStringLiteral("detail"), QStringLiteral("新"));
        QVERIFY(product->Update());
        QCOMPARE(MsgBox::recorded().size(), size_t(1));
    }
};

QTEST_MAIN(tst_net_faults)
#include "tst_net_faults.moc"
