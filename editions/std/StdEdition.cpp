// The standard edition: one workstation, its data in the encrypted file "Dorvex.mdb" in the program's folder.
#include "core/Edition.h"
#include "core/RecordStorage.h"
#include "editions/sqlcipher/SqlCipherConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

const bool IsNetworkEdition = false;

QString EditionLabel() { return QStringLiteral("（标准版）"); }

namespace {

// The database password is a setting of the installation, not part of the program: the line
// "DatabasePassword=..." of the settings file "Dorvex.ini" beside the program (keep that file readable by its
// owner only, e.g. chmod 600). The text after "=" up to the end of the line is the password exactly as typed
// (";", "#", commas, quotes and blanks included), as scripts/make-database.sh reads it when it writes the file.
// Without the file, the line or a value, the delivered database's password applies.
QString DatabasePassword(const QDir& folder)
{
    QFile ini(folder.filePath(QStringLiteral("Dorvex.ini")));
    if (ini.open(QIODevice::ReadOnly)) {
        const QByteArray key = "DatabasePassword=";
        while (!ini.atEnd()) {
            QByteArray line = ini.readLine();
            if (line.endsWith('\n')) line.chop(1);
            if (!line.startsWith(key)) continue;
            if (line.size() > key.size()) return QString::fromUtf8(line.mid(key.size()));
            break;
        }
    }
    return QStringLiteral("mulvad");
}

}  // namespace

void OpenDatabase()
{
    // The program's own folder, wherever it was started from.
    const QDir folder(QCoreApplication::applicationDirPath());
    const QString path = folder.filePath(QStringLiteral("Dorvex.mdb"));
    DbError error;
    std::unique_ptr<SqlCipherConnection> connection = SqlCipherConnection::open(path, DatabasePassword(folder), &error);
    if (!connection) throw error;
    // A database that opens but is not this program's (another program's file, one made without the schema)
    // ends the start-up here, rather than at the first query the login runs.
    QString text;
    const auto tables = connection->query(
        Sql("SELECT count(*) FROM sqlite_master WHERE type='table' AND lower(name) IN ('sysuser','sysvalue','sale')"),
        &text);
    if (!tables) throw DbError{1, text};
    if (tables->rowCount() != 1 || tables->columns.front().at(0).toInt() != 3)
        throw DbError{26, QStringLiteral("文件不是本系统的数据库（缺少系统表）：") + QDir::toNativeSeparators(path)};
    // Nor does one whose tables of operators and settings cannot be read (a damaged page): the login would
    // show an empty list. Their pages are checked in full; they hold a few rows.
    for (const char* table : {"SysUser", "SysValue"}) {
        const auto check = connection->query(Sql(QStringLiteral("PRAGMA quick_check(%1)").arg(QLatin1String(table))), &text);
        const bool sound = check && check->rowCount() == 1 && check->columns.front().at(0).toString() == QLatin1String("ok");
        if (!sound)
            throw DbError{11, QStringLiteral("数据库文件已损坏，无法读取表 %1：").arg(QLatin1String(table)) +
                                  QDir::toNativeSeparators(path) + (check ? QString() : QStringLiteral("（") + text + QStringLiteral("）"))};
    }
    gConnection = std::move(connection);
}
