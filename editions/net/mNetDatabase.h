#pragma once
// The network edition's database connection: the connection parameters kept in the registry of the
// workstation, the connection test and the opening of gConnection through ODBC.
#include "core/Connection.h"
#include <QString>
#include <functional>

// Registry keys (under HKEY_LOCAL_MACHINE) holding the parameters as their default values.
QString DbServerKey(const char* part);   // part: "DBSERVER_HOST", "DBSERVER_USER" or "DBSERVER_PASSWORD"

// How long an unreachable server may keep the connection test (and the dialog) waiting.
constexpr int kLoginTimeoutSeconds = 10;

// How long one statement may take, in seconds: the value of the registry key base & "\DBSERVER_TIMEOUT"
// (a whole number from 1 to 3600), or kDefaultStatementTimeout when it is missing or not such a number.
constexpr int kDefaultStatementTimeout = 30;
int StatementTimeoutSetting();

// One attribute value of an ODBC connection string, quoted so that it connects as typed and cannot add
// keywords: wrapped in braces (a closing brace doubled) when it holds ";", "{", "}" or blanks at its ends.
QString OdbcValue(const QString& value);

// "driver={SQL Server};server=<host>;uid=<user>;pwd=<password>;database=Dorvex".
// The database name is "Dorvex" unless the environment variable DORVEX_NET_DATABASE names another, and a
// DORVEX_NET_PORT of digits appends ";port=<n>" (the PostgreSQL driver's keyword; a port in the host box,
// "host,port", comes first). Both exist so that tests and trial installations can point the program at
// a database of their own; a production installation sets neither.
QString ConnectionString(const QString& host, const QString& user, const QString& password);

// True when a connection with these values can be opened (on a connection of its own, closed at once).
// Otherwise shows "连接SQLServer数据库服务器失败:" with the driver's description, titled "错误", and
// returns false.
bool TestConnection(const QString& host, const QString& user, const QString& password);

// Opens gConnection with these values, its statements limited to StatementTimeoutSetting(). False, with
// *error, when it cannot be opened.
bool OpenNetConnection(const QString& host, const QString& user, const QString& password, DbError* error);

// Removes the password from a driver's message before it is shown.
QString WithoutPassword(const QString& text, const QString& password);

// Ends the program at once (the connection dialog's "退出系统"). Tests install a handler that records the
// call instead; when the handler returns, the dialog closes and OpenDatabase returns without a connection.
void EndProgram();
void SetEndProgramHandler(std::function<void()> handler);   // nullptr restores ending the process
