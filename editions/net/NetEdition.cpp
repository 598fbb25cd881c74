// The network edition: every workstation works on one shared database server, reached through ODBC with
// the parameters kept in the workstation's registry.
#include "core/Edition.h"
#include "platform/MsgBox.h"
#include "platform/cRegistry.h"
#include "frmDBSetup.h"
#include "mNetDatabase.h"

#include <QCoreApplication>

const bool IsNetworkEdition = true;

QString EditionLabel() { return QStringLiteral("（网络版）"); }

namespace {

cRegistry SettingKey(const char* part)
{
    cRegistry reg;
    reg.setClassKey(cRegistry::HKEY_LOCAL_MACHINE);
    reg.setValueType(cRegistry::REG_SZ);
    reg.setSectionKey(DbServerKey(part));
    return reg;
}

QString ReadSetting(const char* part)
{
    cRegistry reg = SettingKey(part);
    return reg.Value().toString();   // a missing key or value reads as empty
}

// A message of the connecting step (OK button, no icon, the program's title), then the dialog.
void AskForSettings(const QString& message)
{
    MsgBox::Show(message, MsgBox::OKOnly, MsgBox::NoIcon, QCoreApplication::applicationName());
    frmDBSetup dialog;
    Modal::Exec(&dialog);
}

}  // namespace

void OpenDatabase()
{
    const QString notSet = QStringLiteral("您没有设置与SQLServer数据库服务器的连接参数，请单击[确认]按钮开始设置！");
    if (!SettingKey("DBSERVER_HOST").KeyExists()) {
        AskForSettings(notSet);
        return;
    }
    const QString host = ReadSetting("DBSERVER_HOST");
    if (host.trimmed().isEmpty()) {
        AskForSettings(notSet);
        return;
    }
    QString user = ReadSetting("DBSERVER_USER").trimmed();
    if (user.isEmpty()) user = QStringLiteral("sa");
    const QString password = ReadSetting("DBSERVER_PASSWORD").trimmed();

    if (!TestConnection(host, user, password)) {
        AskForSettings(QStringLiteral("连接SQLServer数据库服务器失败，请单击[确认]按钮重新设置！"));
        return;
    }
    DbError error;
    if (!OpenNetConnection(host, user, password, &error)) throw error;   // start-up's failure box
}
