// The about box: its labels, Enter and Esc, and the system information button with the registry values
// present, partly present and absent.
#include "core/BuildVersion.h"
#include "core/frmAbout.h"
#include "platform/MsgBox.h"
#include "platform/cRegistry.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Writes a string value under HKEY_LOCAL_MACHINE through cRegistry, the store that the dialog and
// GetKeyValue read back.
void setKey(const QString& section, const QString& value, const QString& text)
{
    cRegistry reg;
    reg.setClassKey(cRegistry::HKEY_LOCAL_MACHINE);
    reg.setSectionKey(section);
    reg.setValueKey(value);
    reg.setValueType(cRegistry::REG_SZ);
    reg.setValue(text);
}

// A program that leaves the marker file when it runs.
QString writeScript(const QString& path, const QString& marker)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QString();
    // The marker path goes inside single quotes in the script, so it must not contain a single
    // quote.
    f.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    f.close();
    // The owner execute bit lets the script be started directly by its path.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

const QString kMsinfo = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString kLocation = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
}  // namespace

class tst_About : public QObject {
    Q_OBJECT
    QTemporaryDir* mDir = nullptr;

private slots:
    // Message boxes are recorded instead of shown, so tests read their text, icon and buttons from
    // MsgBox::recorded.
    void initTestCase() { MsgBox::startRecording(); }
    void init()
    {
        MsgBox::clearRecorded();
        mDir = new QTemporaryDir;
        QVERIFY(mDir->isValid());
        // Each test gets a fresh folder in XDG_CONFIG_DIRS, so registry values and scripts from
        // one data row do not reach the next; lookupReadsOnly relies on the store file being
        // absent there at first.
        qputenv("XDG_CONFIG_DIRS", mDir->path().toLocal8Bit());
    }
    void cleanup()
    {
        // Deleting the QTemporaryDir removes the folder together with its scripts and markers.
        delete mDir;
        mDir = nullptr;
    }

    void labels()
    {
        frmAbout dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("关于纯净水等配送行业软件"));
        QCOMPARE(dlg.lblVersion->text(), QStringLiteral("版本： V2.0 （标准版）"));
        // Checks the form of the build label first, then its exact value from the patch number the
        // build defines.
        QVERIFY(QRegularExpression(QStringLiteral("^Build 2\\.0\\.\\d+$")).match(dlg.lblBuild->text()).hasMatch());
        QCOMPARE(dlg.lblBuild->text(), QStringLiteral("Build 2.0.%1").arg(DORVEX_VERSION_PATCH));
        QCOMPARE(dlg.lblTitle->font().pointSize(), 12);
        QVERIFY(dlg.lblTitle->font().bold());
        QCOMPARE(dlg.cmdSysInfo->text(), QStringLiteral("系统信息(&S)..."));
        QVERIFY(dlg.cmdOK->isDefault());
    }

    void keysClose_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }
    void keysClose()
    {
        QFETCH(int, key);
        frmAbout dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.cmdSysInfo->setFocus();   // Enter still presses OK: the other button is no default
        QTest::keyClick(&dlg, Qt::Key(key));
        QVERIFY(dlg.isHidden());
        // Closing by key shows no message.
        QVERIFY(MsgBox::recorded().empty());
    }

    void sysInfo_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("started");
        // setup tells sysInfo what to create. "path" points the MSINFO PATH value at a script,
        // "folder" sets the Shared Tools Location MSINFO folder, "+exe" puts MSINFO32.EXE into
        // that folder, and "badpath" names a missing file. started says whether a script must run.
        QTest::newRow("PATH names the program") << "path" << true;
        QTest::newRow("PATH first, folder ignored") << "path+folder" << true;
        QTest::newRow("folder with MSINFO32.EXE") << "folder+exe" << true;
        QTest::newRow("folder without the program") << "folder" << false;
        QTest::newRow("PATH names no program") << "badpath" << false;
        QTest::newRow("neither value") << "" << false;
    }
    void sysInfo()
    {
        QFETCH(QString, setup);
        QFETCH(bool, started);
        const QString marker = mDir->filePath(QStringLiteral("started"));
        const QString folder = mDir->filePath(QStringLiteral("tools"));
        QDir().mkpath(folder);
        // Both "path" and "path+folder" start with path, so both get the PATH script.
        if (setup.startsWith(QLatin1String("path")))
            setKey(kMsinfo, QStringLiteral("PATH"), writeScript(mDir->filePath(QStringLiteral("msinfo.sh")), marker));
        if (setup == QLatin1String("badpath")) setKey(kMsinfo, QStringLiteral("PATH"), mDir->filePath(QStringLiteral("none")));
        // "folder", "folder+exe" and "path+folder" all set the folder value.
        if (setup.contains(QLatin1String("folder"))) setKey(kLocation, QStringLiteral("MSINFO"), folder);
        if (setup == QLatin1String("folder+exe")) writeScript(folder + QStringLiteral("/MSINFO32.EXE"), marker);
        // With PATH present the folder's program must not be the one that runs.
        if (setup == QLatin1String("path+folder")) writeScript(folder + QStringLiteral("/MSINFO32.EXE"), marker + QStringLiteral("2"));

        frmAbout dlg;
        // The click handler is called directly; the dialog is never shown.
        dlg.cmdSysInfo_Click();
        if (started) {
            QVERIFY(MsgBox::recorded().empty());
            // The script runs in another process, so the test polls for its marker instead of
            // checking at once.
            QTRY_VERIFY(QFile::exists(marker));
            // The extra wait gives the folder's script time to leave marker2 if it had been
            // started too, before that file's absence is checked.
            QTest::qWait(100);
            QVERIFY(!QFile::exists(marker + QStringLiteral("2")));
        } else {
            // Each failing setup ends in exactly one message, with no icon and only an OK button,
            // and no script runs.
            QCOMPARE(MsgBox::recorded().size(), size_t(1));
            QCOMPARE(MsgBox::recorded()[0].text, QStringLiteral("此时系统信息不可用"));
            QCOMPARE(MsgBox::recorded()[0].icon, MsgBox::NoIcon);
            QCOMPARE(MsgBox::recorded()[0].buttons, MsgBox::OKOnly);
            QVERIFY(!QFile::exists(marker));
        }
    }

    // Reading never writes the store: a lookup of absent keys leaves no file behind.
    void lookupReadsOnly()
    {
        QString v = QStringLiteral("x");
        // A failed lookup returns false and empties the output, here from "x" to "".
        QVERIFY(!GetKeyValue(cRegistry::HKEY_LOCAL_MACHINE, kMsinfo, QStringLiteral("PATH"), v));
        QCOMPARE(v, QString());
        QVERIFY(!QFile::exists(cRegistry::storeFile(cRegistry::HKEY_LOCAL_MACHINE)));
        // Once the value is written, the same lookup finds it.
        setKey(kMsinfo, QStringLiteral("PATH"), QStringLiteral("/usr/bin/true"));
        QVERIFY(GetKeyValue(cRegistry::HKEY_LOCAL_MACHINE, kMsinfo, QStringLiteral("PATH"), v));
        QCOMPARE(v, QStringLiteral("/usr/bin/true"));
    }
};

// QTEST_MAIN creates the application object the dialogs need and runs each private slot in order,
// with init and cleanup around each.
QTEST_MAIN(tst_About)
#include "tst_about.moc"
