#include "editions/server/ServerConnection.h"
#include "core/RecordStorage.h"
#include "editions/server/OdbcConnection.h"
#include "editions/server/PqConnection.h"

#include <odbcinst.h>

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Ends statements that hang in a read from a server that no longer answers (a stalled network or a frozen
// server, where no time-out of the client's can act): when a statement's deadline passes, the connection's
// socket is shut down, so the blocked read returns and the statement fails with a broken connection.
class Watchdog {
public:
    static Watchdog& instance()
    {
        static Watchdog* w = new Watchdog;   // never destroyed: its thread runs until the process ends
        return *w;
    }

    quint64 arm(std::chrono::steady_clock::time_point deadline, const std::vector<int>& sockets)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const quint64 ticket = ++mNext;
        mEntries.emplace(ticket, Entry{deadline, sockets});
        mWake.notify_one();
        return ticket;
    }

    // True when the deadline had passed and the sockets were shut down.
    bool disarm(quint64 ticket)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const bool fired = mFired.erase(ticket) > 0;
        mEntries.erase(ticket);
        return fired;
    }

private:
    struct Entry {
        std::chrono::steady_clock::time_point deadline;
        std::vector<int> sockets;
    };

    Watchdog()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            if (mEntries.empty()) {
                mWake.wait(lock);
                continue;
            }
            auto first = std::min_element(mEntries.begin(), mEntries.end(), [](const auto& a, const auto& b) {
                return a.second.deadline < b.second.deadline;
            });
            if (std::chrono::steady_clock::now() < first->second.deadline) {
                mWake.wait_until(lock, first->second.deadline);
                continue;
            }
            // Under the lock: the statement is still running, so its sockets are still the connection's.
            for (int fd : first->second.sockets) ::shutdown(fd, SHUT_RDWR);
            mFired.insert(first->first);
            mEntries.erase(first);
        }
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    std::map<quint64, Entry> mEntries;
    std::set<quint64> mFired;
    quint64 mNext = 0;
};

// How much longer than its time limit a statement may take before the watchdog cuts its connection: the
// server's own time-out has that long to end it cleanly.
constexpr int kWatchdogGraceSeconds = 3;

// How long a lost commit waits for its old session to go from the server before the server is asked.
constexpr int kSessionEndWaitSeconds = 5;

// A session's start time as a whole number (microseconds since 1970), which compares exactly.
constexpr const char* kSessionStart = "CAST(EXTRACT(EPOCH FROM backend_start) * 1000000 AS bigint)";

QString valueOf(const std::vector<std::pair<QString, QString>>& values, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        for (const auto& [k, v] : values)
            if (k == QLatin1String(key)) return v;
    return QString();
}

// The library of the ODBC driver a connection string names: its "driver" value when that is a path, else the
// library registered under that name in odbcinst.ini. Empty when the string names no driver (a DSN).
QString driverLibrary(const std::vector<std::pair<QString, QString>>& values)
{
    const QString driver = valueOf(values, {"driver"});
    if (driver.isEmpty() || driver.contains(QLatin1Char('/'))) return driver;
    char path[1024] = {};
    SQLGetPrivateProfileString(driver.toUtf8().constData(), "Driver", "", path, int(sizeof path), "ODBCINST.INI");
    return QString::fromLocal8Bit(path);
}

}  // namespace

std::vector<std::pair<QString, QString>> ConnectionStringValues(const QString& text)
{
    std::vector<std::pair<QString, QString>> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0) break;
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        QString value;
        if (i < n && text.at(i) == QLatin1Char('{')) {
            // {...}: a "}}" inside stands for one "}".
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('}')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text.at(i++);
            }
            const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
            i = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
            value = text.mid(i, semi < 0 ? -1 : semi - i).trimmed();
            i = semi < 0 ? n : semi + 1;
        }
        if (!key.isEmpty()) out.emplace_back(key, value);
    }
    return out;
}

bool ParseServerAddress(const QString& text, QString* host, int* port, QString* problem)
{
    auto refuse = [&](const QString& why) {
        if (problem) *problem = why;
        return false;
    };
    const QString badHost = QStringLiteral("服务器主机名“%1”不正确：请填写一个主机名或IP地址，需要指定端口时写作“主机名,端口”（例如 dbserver,5432）。")
                                .arg(text.trimmed());
    QString name = text.trimmed();
    int number = 0;
    const qsizetype comma = name.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        const QString digits = name.mid(comma + 1).trimmed();
        name = name.left(comma).trimmed();
        static const QRegularExpression kDigits(QStringLiteral("^[0-9]{1,5}$"));
        if (name.isEmpty()) return refuse(badHost);
        if (!kDigits.match(digits).hasMatch() || digits.toInt() < 1 || digits.toInt() > 65535)
            return refuse(QStringLiteral("端口号“%1”不正确：端口号必须是1至65535之间的整数。").arg(digits));
        number = digits.toInt();
    }
    // A DNS name or IPv4 address, or SQL Server's "." and "(local)" for this workstation, each with SQL Server's
    // "\instance" after it; an IPv6 address (bare or in brackets); or the folder of a PostgreSQL server's sockets.
    static const QRegularExpression kName(
        QStringLiteral("^(?:[A-Za-z0-9_][A-Za-z0-9_.-]{0,252}|\\.|\\(local\\))(?:\\\\[A-Za-z0-9_$#-]{1,64})?$"));
    static const QRegularExpression kIpv6(QStringLiteral("^\\[?([0-9A-Fa-f]{0,4}(?::[0-9A-Fa-f.]{0,15}){2,8})\\]?$"));
    static const QRegularExpression kFolder(QStringLiteral("^/[^,;=\\s]*$"));
    const auto v6 = kIpv6.match(name);
    if (v6.hasMatch() && name.startsWith(QLatin1Char('[')) == name.endsWith(QLatin1Char(']'))) {
        name = v6.captured(1);
    } else if (!kName.match(name).hasMatch() && !kFolder.match(name).hasMatch()) {
        return refuse(badHost);
    }
    if (host) *host = name;
    if (port) *port = number;
    return true;
}

std::unique_ptr<ServerConnection> ServerConnection::open(const QString& connectionString, int loginTimeoutSeconds,
                                                         DbError* error)
{
    const auto values = ConnectionStringValues(connectionString);
    // Only the one host named is ever contacted: a value that could name another is refused before any.
    const QString server = valueOf(values, {"server", "servername"});
    QString host;
    int port = 0;
    if (!server.isEmpty()) {
        QString problem;
        if (!ParseServerAddress(server, &host, &port, &problem)) {
            if (error) {
                error->number = -1;
                error->description = problem;
            }
            return nullptr;
        }
    }
    const QString library = driverLibrary(values).section(QLatin1Char('/'), -1);
    if (library.startsWith(QLatin1String("psqlodbc"), Qt::CaseInsensitive)) {
        // The keys psqlODBC reads, passed to libpq as separate values (never pasted into one string). A port
        // in the server box ("host,port") comes before a port value of its own.
        PqConnection::Parameters p;
        auto add = [&](const char* key, std::initializer_list<const char*> odbcKeys) {
            const QString v = valueOf(values, odbcKeys);
            if (!v.isEmpty()) p.emplace_back(key, v.toUtf8());
        };
        if (!host.isEmpty()) p.emplace_back("host", host.toUtf8());
        if (port > 0) p.emplace_back("port", QByteArray::number(port));
        else add("port", {"port"});
        add("dbname", {"database", "db"});
        add("user", {"uid", "user", "username"});
        add("password", {"pwd", "password"});
        add("sslmode", {"sslmode"});
        return PqConnection::open(p, loginTimeoutSeconds, error);
    }
    return OdbcConnection::open(connectionString, loginTimeoutSeconds, error);
}

std::vector<int> ServerConnection::openSockets()
{
    std::vector<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return fds;
    const int own = dirfd(dir);
    while (const dirent* e = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || fd == own) continue;
        struct stat st {};
        int type = 0;
        socklen_t len = sizeof type;
        if (fstat(int(fd), &st) == 0 && S_ISSOCK(st.st_mode) &&
            getsockopt(int(fd), SOL_SOCKET, SO_TYPE, &type, &len) == 0 && type == SOCK_STREAM)
            fds.push_back(int(fd));
    }
    closedir(dir);
    std::sort(fds.begin(), fds.end());
    return fds;
}

void ServerConnection::noteSession()
{
    mSession = Session{};
    if (dialect().engine() != Dialect::Engine::PostgreSQL) return;
    QString error;
    const std::shared_ptr<RecordTable> t = queryOwn(Sql(QStringLiteral("SELECT pid, %1 FROM pg_stat_activity WHERE pid=pg_backend_pid()")
                                                            .arg(QLatin1String(kSessionStart))),
                                                    &error);
    if (!t || t->rowCount() < 1 || t->columnCount() < 2) {
        qWarning("Dorvex: this connection's session is not listed by the server: %s", qPrintable(error));
        return;
    }
    mSession.pid = t->columns[0].at(0).toLongLong();
    mSession.start = t->columns[1].at(0).toLongLong();
    sockaddr_storage local{};
    socklen_t len = sizeof local;
    if (mSockets.size() == 1 && getsockname(mSockets.front(), reinterpret_cast<sockaddr*>(&local), &len) == 0) {
        if (local.ss_family == AF_INET) mSession.port = ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
        if (local.ss_family == AF_INET6) mSession.port = ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
    }
}

bool ServerConnection::readTransactionId(const Sql& sql, QString* error)
{
    mTransactionId = 0;
    if (dialect().engine() != Dialect::Engine::PostgreSQL) return true;
    const std::shared_ptr<RecordTable> t = queryOwn(sql, error);
    if (!t) return false;
    if (t->rowCount() > 0 && t->columnCount() > 0) mTransactionId = t->columns.front().at(0).toLongLong();
    return true;
}

QVariant ServerConnection::ownValue(const Sql& sql, QString* error, bool* ok)
{
    std::shared_ptr<RecordTable> t;
    bool cut = false;
    *ok = runGuarded([&](QString* e) { return (t = queryOwn(sql, e)) != nullptr; }, error, &cut);
    if (!*ok || t->rowCount() < 1 || t->columnCount() < 1) return QVariant();
    return t->columns.front().at(0);
}

bool ServerConnection::endSession(const Session& s, QString* error)
{
    if (!s.start) {   // not certainly that session: better none ended than a wrong one
        *error = QStringLiteral("服务器没有告知该会话的开始时间");
        return false;
    }
    bool ok = false;
    const QVariant ended = ownValue(
        Sql(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid=? AND client_port=? AND %1=?")
                .arg(QLatin1String(kSessionStart)),
            {s.pid, s.port, s.start}),
        error, &ok);
    if (!ok) return false;
    // No row: the session has already gone.
    const QString answer = ended.toString().trimmed().toLower();
    if (ended.isValid() && (answer == QLatin1String("0") || answer == QLatin1String("f") || answer == QLatin1String("false"))) {
        *error = QStringLiteral("服务器没有结束该会话");
        return false;
    }
    return true;
}

bool ServerConnection::sessionGone(const Session& s)
{
    if (!s.pid || !s.start) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSessionEndWaitSeconds);
    for (;;) {
        bool ok = false;
        QString error;
        const QVariant n = ownValue(
            Sql(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid=? AND %1=?").arg(QLatin1String(kSessionStart)),
                {s.pid, s.start}),
            &error, &ok);
        if (!ok) return false;
        if (n.toLongLong() == 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int ServerConnection::loginLimit(int configured) const
{
    if (!mQuickLogin) return configured;
    return configured > 0 ? std::min(configured, kWatchdogGraceSeconds) : kWatchdogGraceSeconds;
}

bool ServerConnection::reconnect(QString* error, bool quick)
{
    disconnect();
    DbError e;
    mEndingFailure.clear();
    mQuickLogin = quick;
    const bool connected = connect(&e);
    mQuickLogin = false;
    if (connected) {
        mBroken = false;
        if (mAbandoned.pid && dialect().engine() == Dialect::Engine::PostgreSQL) {
            // The cut session may only be stopped (a frozen server process): ended now, it goes as soon as it
            // runs again, before it reads what was sent to it.
            if (!endSession(mAbandoned, &mEndingFailure))
                qWarning("Dorvex: the cut session %lld could not be ended on the server: %s", mAbandoned.pid,
                         qPrintable(mEndingFailure));
        }
        mAbandoned = Session{};
        return true;
    }
    mBroken = true;
    if (error) *error = e.description;
    return false;
}

bool ServerConnection::runGuarded(const std::function<bool(QString*)>& body, QString* error, bool* cut)
{
    *cut = false;
    quint64 ticket = 0;
    if (mStatementTimeout > 0 && !mSockets.empty())
        ticket = Watchdog::instance().arm(
            std::chrono::steady_clock::now() + std::chrono::seconds(mStatementTimeout + kWatchdogGraceSeconds),
            mSockets);
    clearFailureState();
    const bool ok = body(error);
    const QString state = failureState();
    if (ticket) *cut = Watchdog::instance().disarm(ticket);
    // Cut (also when the statement ended just as the cut came: the socket is gone) or broken: the session is
    // ended on the server once a new connection is open.
    if (*cut || (!ok && connectionDead(state))) {
        mBroken = true;
        mAbandoned = mSession;
    }
    if (ok) return true;
    if (*cut && error) *error = QStringLiteral("数据库服务器在%1秒内没有响应，操作已取消。").arg(mStatementTimeout);
    return false;
}

bool ServerConnection::attempt(const std::function<bool(QString*)>& body, QString* error, bool write)
{
    const QString lost = QStringLiteral("与数据库服务器的连接已中断，本次操作未完成，已全部撤销。");
    if (mBroken) {
        // Found broken earlier: this statement goes to a new connection. A transaction begun on the old one
        // is gone with it.
        if (inTransaction() && mStatementsInTransaction > 0) {
            transactionLost();
            if (error) *error = lost;
            return false;
        }
        QString e;
        if (!reconnect(&e) || (inTransaction() && !beginTransaction())) {
            if (error) *error = QStringLiteral("与数据库服务器的连接已中断，重新连接失败：") + e;
            return false;
        }
    }
    bool cut = false;
    if (runGuarded(body, error, &cut)) {
        if (inTransaction()) ++mStatementsInTransaction;
        return true;
    }
    if (!mBroken) return false;   // the database's own error
    // The connection broke. A transaction that had done nothing yet can start again on a new connection;
    // one that had is lost, and its save fails. A statement cut after a stall is not run again (it would
    // stall again), nor a write outside a transaction (it may be stored).
    const bool inTx = inTransaction();
    if (cut || (inTx && mStatementsInTransaction > 0) || (write && !inTx)) {
        if (inTx) transactionLost();
        // A new connection at once, so that the old session is ended on the server now, not when the operator
        // next does something.
        reconnect(nullptr, cut);
        if (inTx && error) *error = lost + QStringLiteral("（") + *error + QStringLiteral("）");
        else if (write && error)
            *error = QStringLiteral("与数据库服务器的连接已中断，无法确定本次操作是否已经完成") +
                     (cut ? QStringLiteral("（数据库服务器在%1秒内没有响应）").arg(mStatementTimeout)
                          : QStringLiteral("（") + *error + QStringLiteral("）"));
        return false;
    }
    QString e;
    if (!reconnect(&e) || (inTx && !beginTransaction())) {
        if (inTx) transactionLost();
        if (error) *error += QStringLiteral(" 重新连接失败：") + e;
        return false;
    }
    if (runGuarded(body, error, &cut)) {
        if (inTx) ++mStatementsInTransaction;
        return true;
    }
    if (inTx && mBroken) transactionLost();
    return false;
}

bool ServerConnection::transactionStep(const std::function<bool(QString*)>& body, bool* cut)
{
    QString error;
    if (runGuarded(body, &error, cut)) return true;
    setTransactionError(error);
    return false;
}

bool ServerConnection::commitAndResolve(const std::function<bool(QString*)>& body)
{
    if (mBroken || !connected()) return false;
    const qint64 xid = mTransactionId;
    bool cut = false;
    if (transactionStep(body, &cut)) return true;
    if (!mBroken) return false;   // the server's own answer: nothing is stored

    // The answer is lost with the connection. A new one at once (which ends the old session), then the question.
    transactionLost();
    const Session old = mSession;
    QString reason = cut ? QStringLiteral("数据库服务器在%1秒内没有响应").arg(mStatementTimeout) : transactionError();
    QString error;
    const bool reconnected = reconnect(&error, cut);
    if (!mEndingFailure.isEmpty()) reason += QStringLiteral("；原来的数据库会话未能结束：") + mEndingFailure;
    if (reconnected && xid > 0) {
        // Its status is final once the session has gone; "committed" and "aborted" are final before that too.
        sessionGone(old);
        bool ok = false;
        const QString status = ownValue(Sql("SELECT txid_status(?)", {xid}), &error, &ok).toString();
        if (ok && status == QLatin1String("committed")) {
            if (!mEndingFailure.isEmpty())
                qWarning("Dorvex: a commit found stored after its answer was lost: %s", qPrintable(reason));
            return true;
        }
        if (ok && status == QLatin1String("aborted")) return false;   // transactionError() tells why, as it was
        if (!ok) reason += QStringLiteral("；无法查询事务状态：") + error;
    } else if (!reconnected) {
        reason += QStringLiteral("；重新连接失败：") + error;
    }
    commitOutcomeUnknown();
    setTransactionError(reason);
    return false;
}

qint64 ServerConnection::insert(const Sql& sql, QString* error)
{
    const QString text = dialect().insertReturningId(sql.text());
    if (text.isEmpty()) {
        if (error) *error = QStringLiteral("not an insert statement: %1").arg(sql.text());
        return -1;
    }
    const std::shared_ptr<RecordTable> t = fetch(Sql(text, sql.values()), error, true);
    if (!t) return -1;
    if (t->rowCount() < 1 || t->columnCount() < 1) {
        if (error) *error = QStringLiteral("the insert added no row");
        return -1;
    }
    bool ok = false;
    const qint64 id = t->columns.front().at(0).toLongLong(&ok);
    if (!ok) {
        if (error) *error = QStringLiteral("the insert gave no key");
        return -1;
    }
    return id;
}
