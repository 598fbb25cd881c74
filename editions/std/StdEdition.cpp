// The standard edition: one workstation, its data in the encrypted file "Dorvex.mdb" in the program's folder.
#include "Edition.h"
#include "SqlCipherConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

const bool IsNetworkEdition = false;

QString EditionLabel() { return QStringLiteral("（标准版）"); }

namespace {

// The database password is a setting of the installation, not part of the program: key DatabasePassword
// of the settings file "Dorvex.ini" beside the program (keep that file readable by its owner only, e.g.
// chmod 600). Without the file or the key, the delivered database's password applies.
QString DatabasePassword(const QDir& folder)
{
    const QString iniPath = folder.filePath(QStringLiteral("Dorvex.ini"));
    if (QFile::exists(iniPath)) {
        QSettings ini(iniPath, QSettings::IniFormat);
        const QVariant value = ini.value(QStringLiteral("DatabasePassword"));
        if (value.isValid()) return value.toString();
    }
    return QStringLiteral("mulvad");
}

}  // namespace

void OpenDatabase()
{
    // The program's own folder, wherever it was started from.
    const QDir folder(QCoreApplication::applicationDirPath());
    DbError error;
    std::unique_ptr<SqlCipherConnection> connection =
        SqlCipherConnection::open(folder.filePath(QStringLiteral("Dorvex.mdb")), DatabasePassword(folder), &error);
    if (!connection) throw error;
    gConnection = std::move(connection);
}
