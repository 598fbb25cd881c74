/*
 * Builds the registry key names, the ODBC connection string and the statement time limit for the
 * network edition, and opens connections through ServerConnection with a login limit and a wait
 * cursor. TestConnection opens a connection and drops it at once, while OpenNetConnection keeps
 * its connection in gConnection. Both pass driver messages through WithoutPassword first.
 * EndProgram either runs an installed handler or ends the process at once.
 */
#include "mNetDatabase.h"
#include "platform/MsgBox.h"
#include "editions/server/ServerConnection.h"
#include "platform/cRegistry.h"

#include <QApplication>
#include <QCursor>
#include <cstdio>
#include <cstdlib>

QString DbServerKey(const char* part)
{
    // The part is appended to one fixed base path, so each setting is a subkey of that path.
    return QStringLiteral("Software\\Morvath\\Dorvex20\\3\\") + QLatin1String(part);
}

int StatementTimeoutSetting()
{
    cRegistry reg;
    reg.setClassKey(cRegistry::HKEY_LOCAL_MACHINE);
    reg.setValueType(cRegistry::REG_SZ);
    reg.setSectionKey(DbServerKey("DBSERVER_TIMEOUT"));
    bool ok = false;
    // Blank or non-numeric text fails the conversion. " 45 " gives 45, while "0", "5000" or "abc"
    // fall back to kDefaultStatementTimeout (30).
    const int seconds = reg.Value().toString().trimmed().toInt(&ok);
    return ok && seconds >= 1 && seconds <= 3600 ? seconds : kDefaultStatementTimeout;
}

QString OdbcValue(const QString& value)
{
    // The emptiness test guards front() and back(); an empty value is returned as it is.
    const bool edgeBlank = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    if (!edgeBlank && !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{')) &&
        !value.contains(QLatin1Char('}')))
        return value;
    QString quoted = value;
    // Braces are added only when needed. For example, "a;b" becomes "{a;b}" and "a}b" becomes
    // "{a}}b}".
    quoted.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + quoted + QLatin1Char('}');
}

QString ConnectionString(const QString& host, const QString& user, const QString& password)
{
    QString database = qEnvironmentVariable("DORVEX_NET_DATABASE");
    // An unset or empty variable gives the default database name.
    if (database.isEmpty()) database = QStringLiteral("Dorvex");
    QString text = QStringLiteral("driver={SQL Server};server=") + OdbcValue(host) + QStringLiteral(";uid=") +
                   OdbcValue(user) + QStringLiteral(";pwd=") + OdbcValue(password) +
                   QStringLiteral(";database=") + OdbcValue(database);
    const QString port = qEnvironmentVariable("DORVEX_NET_PORT").trimmed();
    bool isNumber = false;
    // Only whole numbers from 0 to 65535 pass toUShort; "70000" or "12a" append no port.
    port.toUShort(&isNumber);
    if (isNumber) text += QStringLiteral(";port=") + port;
    return text;
}

QString WithoutPassword(const QString& text, const QString& password)
{
    // A very short password would blank out ordinary words of the message; drivers do not echo it anyway.
    if (password.trimmed().size() < 4) return text;
    QString out = text;
    // Every case-sensitive occurrence of the password is replaced.
    return out.replace(password, QStringLiteral("******"));
}

namespace {

// A wait cursor while the driver answers.
struct WaitCursor {
    // True only under a QApplication, so a run under a plain QCoreApplication never touches the
    // cursor.
    const bool active = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    WaitCursor() { if (active) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { if (active) QApplication::restoreOverrideCursor(); }
};

std::unique_ptr<ServerConnection> Connect(const QString& host, const QString& user, const QString& password,
                                        DbError* error)
{
    // The cursor is restored when Connect returns, on success and on failure alike.
    WaitCursor wait;
    std::unique_ptr<ServerConnection> connection =
        ServerConnection::open(ConnectionString(host, user, password), kLoginTimeoutSeconds, error);
    // The password is masked only in failure messages, which are the ones passed on for display.
    if (!connection) error->description = WithoutPassword(error->description, password);
    return connection;
}

std::function<void()> gEndProgramHandler;

}  // namespace

bool TestConnection(const QString& host, const QString& user, const QString& password)
{
    DbError error;
    std::unique_ptr<ServerConnection> connection = Connect(host, user, password, &error);
    if (!connection) {
        MsgBox::Show(QStringLiteral("连接SQLServer数据库服务器失败:") + error.description, MsgBox::OKOnly,
                     MsgBox::Critical, QStringLiteral("错误"));
        return false;
    }
    return true;   // the test's own connection closes here
}

bool OpenNetConnection(const QString& host, const QString& user, const QString& password, DbError* error)
{
    std::unique_ptr<ServerConnection> connection = Connect(host, user, password, error);
    if (!connection) return false;
    connection->setStatementTimeout(StatementTimeoutSetting());
    // Replaces any connection gConnection held before.
    gConnection = std::move(connection);
    return true;
}

void EndProgram()
{
    // The handler replaces the exit, and the caller carries on after it returns.
    if (gEndProgramHandler) {
        gEndProgramHandler();
        return;
    }
    // _Exit skips atexit handlers and stream flushing, so the stdio buffers are flushed here
    // first.
    std::fflush(nullptr);
    std::_Exit(0);   // at once: nothing is open that would need closing
}

void SetEndProgramHandler(std::function<void()> handler) { gEndProgramHandler = std::move(handler); }
