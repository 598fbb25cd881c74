#pragma once
// The about box: the software's name, edition and build, and a button that starts the system information
// program named in the registry store.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* Image2 = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblBuild = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;

public slots:
    void Form_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();
};

// Starts the system information program: the registry value "PATH" of "SOFTWARE\Microsoft\Shared Tools\MSINFO",
// else MSINFO32.EXE in the folder of the value "MSINFO" of "SOFTWARE\Microsoft\Shared Tools Location" (both under
// HKEY_LOCAL_MACHINE). Otherwise, or when it cannot be started, "此时系统信息不可用".
void StartSysInfo();
// Reads the text value subKeyRef of the key keyName under the root key keyRoot (read access only) into keyVal;
// false, with keyVal empty, when the key or value cannot be read.
bool GetKeyValue(quint32 keyRoot, const QString& keyName, const QString& subKeyRef, QString& keyVal);
// Shows the about box modally.
void ShowAbout();
