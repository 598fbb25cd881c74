// Start-up: the standard edition's database opening, the failure box, the splash, the login outcome and
// the one running copy per workstation.
#include "Edition.h"
#include "Globals.h"
#include "MsgBox.h"
#include "SqlCipherConnection.h"
#include "StartUp.h"
#include "InstanceName.h"
#include "RecordStorage.h"
#include "TestDb.h"
#include "frmLogin.h"
#include "frmMain.h"
#include "frmSplash.h"
#include "mDatabase.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QtTest>

namespace {

const QString kProgramPassword = QStringLiteral("mulvad");

QString ProgramFolderFile(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// What the windows shown modally during a start-up were, and how the test answered them.
struct StartAnswers {
    bool clickSplash = true;
    QString loginName = QStringLiteral("管理员");
    QString loginPassword;
    bool cancelLogin = false;
    QStringList shown;   // objectNames, in order
    QElapsedTimer sinceStart;   // started by the test before the start-up, so before the splash's timer
    qint64 splashMs = -1;       // from then until the splash closed
    int splashTicks = -1;       // the ticks of the splash's own timer while it was shown
};

void AnswerWindows(StartAnswers* a)
{
    Modal::setHandler([a](QWidget* w) -> int {
        a->shown << w->objectName();
        if (auto* splash = qobject_cast<frmSplash*>(w)) {
            // No event has been handled since the splash started its timer: every tick is counted.
            QSignalSpy ticks(splash->Timer1, &QTimer::timeout);
            if (a->clickSplash) QTest::mouseClick(splash->Picture1, Qt::LeftButton);
            else (void)QTest::qWaitFor([splash] { return !splash->isVisible(); }, 120000);   // only a give-up
            a->splashMs = a->sinceStart.isValid() ? a->sinceStart.elapsed() : -1;
            a->splashTicks = int(ticks.count());
            return splash->result();
        }
        if (auto* login = qobject_cast<frmLogin*>(w)) {
            if (a->cancelLogin) {
                login->cmdCancel->click();
            } else {
                login->cmbUser->setCurrentIndex(login->cmbUser->findText(a->loginName));
                login->txtPassword->setText(a->loginPassword);
                login->cmdOK->click();
            }
            return login->result();
        }
        return 0;
    });
}

}  // namespace

class TestStartUp : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        MsgBox::startRecording();
        gConnection.reset();
    }
    void cleanup()
    {
        MsgBox::stopRecording();
        Modal::setHandler(nullptr);
        gConnection.reset();
        frmMain::instance()->hide();
        QFile::remove(ProgramFolderFile(QStringLiteral("Dorvex.mdb")));
        QFile::remove(ProgramFolderFile(QStringLiteral("Dorvex.ini")));
        QDir::setCurrent(QCoreApplication::applicationDirPath());
    }

    void openFromAnotherWorkingDirectory();
    void openFails_data();
    void openFails();
    void passwordFromSettingsFile();
    void settingsFileReadAsTheSetUpScriptReadsIt_data();
    void settingsFileReadAsTheSetUpScriptReadsIt();
    void unusableDatabaseEndsThroughFailureBox_data();
    void unusableDatabaseEndsThroughFailureBox();
    void splashTimesOutAndLoginSucceeds();
    void cancelledLoginEndsSilently();
    void operatorIdAbove32767EndsThroughFailureBox();
    void splashClickAndLabel();
    void secondCopyEndsAtOnce();
};

void TestStartUp::openFromAnotherWorkingDirectory()
{
    QVERIFY(TestDb::createSqliteFile(ProgramFolderFile(QStringLiteral("Dorvex.mdb")), kProgramPassword));
    QTemporaryDir elsewhere;
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    OpenDatabase();
    QVERIFY(gConnection && gConnection->isOpen());
    RecordSetPtr rs = OpenRecordset(Sql("SELECT name FROM SysUser"));
    QVERIFY(rs && !rs->isEOF());
    QVERIFY(!QFile::exists(QDir(elsewhere.path()).filePath(QStringLiteral("Dorvex.mdb"))));
}

void TestStartUp::openFails_data()
{
    QTest::addColumn<QString>("filePassword");   // empty: no file at all
    QTest::newRow("missing file") << QString();
    QTest::newRow("wrong password") << QStringLiteral("another");
}

void TestStartUp::openFails()
{
    QFETCH(QString, filePassword);
    const QString path = ProgramFolderFile(QStringLiteral("Dorvex.mdb"));
    if (!filePassword.isEmpty()) QVERIFY(TestDb::createSqliteFile(path, filePassword));
    bool thrown = false;
    try {
        OpenDatabase();
    } catch (const DbError& e) {
        thrown = true;
        QVERIFY(!e.description.isEmpty());
    }
    QVERIFY(thrown);
    QVERIFY(!gConnection);
    QCOMPARE(QFile::exists(path), !filePassword.isEmpty());   // a missing file is never created
}

void TestStartUp::passwordFromSettingsFile()
{
    QVERIFY(TestDb::createSqliteFile(ProgramFolderFile(QStringLiteral("Dorvex.mdb")), QStringLiteral("Other pass")));
    {
        QSettings ini(ProgramFolderFile(QStringLiteral("Dorvex.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("DatabasePassword"), QStringLiteral("Other pass"));
    }
    OpenDatabase();
    QVERIFY(gConnection && gConnection->isOpen());
}

void TestStartUp::settingsFileReadAsTheSetUpScriptReadsIt_data()
{
    QTest::addColumn<QByteArray>("line");   // the password line of Dorvex.ini as an administrator typed it
    QTest::newRow("plain") << QByteArray("DatabasePassword=Plain9");
    QTest::newRow("semicolon") << QByteArray("DatabasePassword=a;b#c");
    QTest::newRow("comma and blank") << QByteArray("DatabasePassword=ab, cd");
    QTest::newRow("blanks around") << QByteArray("DatabasePassword= spaced ");
    QTest::newRow("quotes and backslash") << QByteArray("DatabasePassword=\"q\\x'");
    QTest::newRow("empty value: the default") << QByteArray("DatabasePassword=");
    QTest::newRow("in a section") << QByteArray("[General]\nDatabasePassword=Sect1on");
}

void TestStartUp::settingsFileReadAsTheSetUpScriptReadsIt()
{
    // The installation's script writes the database file with the password of Dorvex.ini; the program
    // must read the same text from the same line, whatever characters the password holds.
    QFETCH(QByteArray, line);
    QFile ini(ProgramFolderFile(QStringLiteral("Dorvex.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("; settings of this workstation\n" + line + "\n");
    ini.close();
    QProcess script;
    script.start(QStringLiteral("bash"), {QStringLiteral(DORVEX_SOURCE_DIR "/scripts/make-database.sh"),
                                         QCoreApplication::applicationDirPath()});
    QVERIFY(script.waitForFinished(60000));
    QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
    try {
        OpenDatabase();
    } catch (const DbError& e) {
        QFAIL(qPrintable(e.description));
    }
    QVERIFY(gConnection && gConnection->isOpen());
    RecordSetPtr rs = OpenRecordset(Sql("SELECT name FROM SysUser"));
    QVERIFY(rs && !rs->isEOF());
}

void TestStartUp::unusableDatabaseEndsThroughFailureBox_data()
{
    // "missing": no file; "no tables": our file without its tables; "damaged <table>": our file with the page of
    // that table overwritten
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("number");   // of the error in the box
    QTest::newRow("missing") << QByteArray("missing") << -1;
    QTest::newRow("zero bytes") << QByteArray() << 26;
    QTest::newRow("a few bytes of text") << QByteArray("hello\n") << 26;
    QTest::newRow("a page of text") << QByteArray(5000, 'x') << 26;
    QTest::newRow("without the program's tables") << QByteArray("no tables") << 26;
    QTest::newRow("operators unreadable") << QByteArray("damaged SysUser") << 11;
    QTest::newRow("settings unreadable") << QByteArray("damaged SysValue") << 11;
}

// A database file that is missing, empty, not a database at all or not this program's: the "失败" box with the
// number and description of what went wrong, before the splash and the login; the file is left as it was.
void TestStartUp::unusableDatabaseEndsThroughFailureBox()
{
    QFETCH(QByteArray, content);
    QFETCH(int, number);
    const QString path = ProgramFolderFile(QStringLiteral("Dorvex.mdb"));
    if (content.startsWith("damaged ")) {
        // The table's one page (it holds a few rows, so its root is its only page), found with the key and then
        // overwritten in the encrypted file.
        QVERIFY(TestDb::createSqliteFile(path, kProgramPassword));
        qint64 page = 0, pageSize = 0;
        {
            DbError e;
            auto c = SqlCipherConnection::open(path, kProgramPassword, &e);
            QVERIFY2(c, qPrintable(e.description));
            QString error;
            auto root = c->query(Sql("SELECT rootpage FROM sqlite_master WHERE type='table' AND name=?",
                                     {QString::fromLatin1(content.mid(8))}),
                                 &error);
            QVERIFY2(root && root->rowCount() == 1, qPrintable(error));
            page = root->columns.front().at(0).toLongLong();
            auto size = c->query(Sql("PRAGMA page_size"), &error);
            QVERIFY2(size && size->rowCount() == 1, qPrintable(error));
            pageSize = size->columns.front().at(0).toLongLong();
            auto pages = c->query(Sql("SELECT count(*) FROM dbstat WHERE name=?", {QString::fromLatin1(content.mid(8))}),
                                  &error);
            if (pages) QCOMPARE(pages->columns.front().at(0).toLongLong(), qint64(1));
        }
        QVERIFY(page > 1 && pageSize >= 512);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() >= page * pageSize);
        QVERIFY(f.seek((page - 1) * pageSize));
        QCOMPARE(f.write(QByteArray(int(pageSize), '\x5a')), pageSize);
    } else if (content == "no tables") {
        QVERIFY(TestDb::createSqliteFile(path, kProgramPassword));
        DbError e;
        auto c = SqlCipherConnection::open(path, kProgramPassword, &e);
        QVERIFY2(c, qPrintable(e.description));
        QString error;
        for (const char* t : {"SysUser", "SysValue"})
            QVERIFY2(c->execute(Sql(QStringLiteral("DROP TABLE %1").arg(QLatin1String(t))), &error), qPrintable(error));
    } else if (content != "missing") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QByteArray before;
    if (QFile f(path); f.open(QIODevice::ReadOnly)) before = f.readAll();

    StartAnswers answers;
    AnswerWindows(&answers);
    DbError expected;
    if (content == "missing")
        QVERIFY(!SqlCipherConnection::open(path, kProgramPassword, &expected));
    int exitCode = -1;
    QVERIFY(!StartUp(&exitCode));
    QCOMPARE(exitCode, 1);
    QVERIFY(answers.shown.isEmpty());   // neither splash nor login
    QVERIFY(!gConnection);
    QCOMPARE(int(MsgBox::recorded().size()), 1);
    const MsgBox::Shown& box = MsgBox::recorded()[0];
    QCOMPARE(box.title, QStringLiteral("失败"));
    QCOMPARE(box.icon, MsgBox::Critical);
    QCOMPARE(box.buttons, MsgBox::OKOnly);
    if (content == "missing") {
        QCOMPARE(box.text, QStringLiteral("\n系统出现如下错误： # ") + QString::number(expected.number) + expected.description);
        QVERIFY(!QFile::exists(path));
    } else {
        QVERIFY2(box.text.startsWith(QStringLiteral("\n系统出现如下错误： # %1").arg(number)), qPrintable(box.text));
        QVERIFY2(!box.text.contains(QStringLiteral("no such table")), qPrintable(box.text));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
    QCOMPARE(StartupErrorText(DbError{26, QStringLiteral("file is not a database")}),
             QStringLiteral("\n系统出现如下错误： # 26file is not a database"));
}

void TestStartUp::splashTimesOutAndLoginSucceeds()
{
    QVERIFY(TestDb::createSqliteFile(ProgramFolderFile(QStringLiteral("Dorvex.mdb")), kProgramPassword));
    gCurrentUserID = 0;
    StartAnswers answers;
    answers.clickSplash = false;
    AnswerWindows(&answers);
    int exitCode = -1;
    answers.sinceStart.start();
    QVERIFY(StartUp(&exitCode));
    QCOMPARE(answers.shown, QStringList({"frmSplash", "frmLogin"}));
    // It closed by itself on the 20th tick of 100 ms, not before and not after, whatever the machine's load:
    // at least the 20 ticks' time passed since before its timer started.
    QCOMPARE(answers.splashTicks, 20);
    QVERIFY2(answers.splashMs >= 1800, qPrintable(QString::number(answers.splashMs)));
    QVERIFY(MsgBox::recorded().empty());
    RecordSetPtr rs = OpenRecordset(Sql("SELECT ID FROM SysUser WHERE name=?", {QStringLiteral("管理员")}));
    QVERIFY(rs && !rs->isEOF());
    QCOMPARE(qint64(gCurrentUserID), rs->toInt(QStringLiteral("ID")));
    QVERIFY(frmMain::instance()->isVisible());
    QVERIFY(frmMain::instance()->windowState() & Qt::WindowMaximized);
    // The program's own icon, drawn in its resources: the application's, so the main window's and every
    // child window's, whose corner shows it when maximised.
    const QImage own = QImage(QStringLiteral(":/icons/dorvex-32.png")).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!own.isNull());
    QVERIFY(!QApplication::windowIcon().isNull());
    QCOMPARE(QApplication::windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32), own);
    QCOMPARE(frmMain::instance()->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32), own);
}

void TestStartUp::cancelledLoginEndsSilently()
{
    QVERIFY(TestDb::createSqliteFile(ProgramFolderFile(QStringLiteral("Dorvex.mdb")), kProgramPassword));
    StartAnswers answers;
    answers.cancelLogin = true;
    AnswerWindows(&answers);
    int exitCode = -1;
    QVERIFY(!StartUp(&exitCode));
    QCOMPARE(exitCode, 0);
    QVERIFY(MsgBox::recorded().empty());
    QVERIFY(!frmMain::instance()->isVisible());
}

void TestStartUp::operatorIdAbove32767EndsThroughFailureBox()
{
    const QString path = ProgramFolderFile(QStringLiteral("Dorvex.mdb"));
    QVERIFY(TestDb::createSqliteFile(path, kProgramPassword));
    {
        DbError error;
        gConnection = SqlCipherConnection::open(path, kProgramPassword, &error);
        QVERIFY(gConnection);
        QVERIFY(ExecuteSQL(Sql("INSERT INTO SysUser(ID, name, pwd, rolestring, detail, status, StationID) "
                               "VALUES(40000, '大号', 'pw', '11111111', '', '1', 1)")));
        gConnection.reset();
    }
    gCurrentUserID = 0;
    StartAnswers answers;
    answers.loginName = QStringLiteral("大号");
    answers.loginPassword = QStringLiteral("pw");
    AnswerWindows(&answers);
    int exitCode = -1;
    QVERIFY(!StartUp(&exitCode));
    QCOMPARE(exitCode, 1);
    QCOMPARE(answers.shown, QStringList({"frmSplash", "frmLogin"}));
    QCOMPARE(int(MsgBox::recorded().size()), 1);
    QCOMPARE(MsgBox::recorded()[0].title, QStringLiteral("失败"));
    QCOMPARE(MsgBox::recorded()[0].text, QStringLiteral("\n系统出现如下错误： # 6溢出"));
    QCOMPARE(gCurrentUserID, short(0));
    QVERIFY(!frmMain::instance()->isVisible());
    QCOMPARE(ToUserID(QStringLiteral("32767")), short(32767));
}

void TestStartUp::splashClickAndLabel()
{
    frmSplash splash(EditionLabel());
    QCOMPARE(splash.lblVersion->text(), QStringLiteral("（标准版）"));
    QCOMPARE(splash.lblVersion->text(), EditionLabel());
    QCOMPARE(splash.Timer1->interval(), 100);
    QVERIFY(splash.Timer1->isActive());
    splash.show();
    QTest::mouseClick(splash.Picture1, Qt::LeftButton);
    QVERIFY(!splash.isVisible());
}

void TestStartUp::secondCopyEndsAtOnce()
{
    // A copy of the program in a folder of its own, with its database, started from elsewhere.
    const QString built = QStringLiteral(DORVEX_BINARY_DIR "/Dorvex");
    QVERIFY2(QFile::exists(built), qPrintable(built));
    QTemporaryDir programDir, workDir;
    const QString program = QDir(programDir.path()).filePath(QStringLiteral("Dorvex"));
    QVERIFY(QFile::copy(built, program));
    QVERIFY(TestDb::createSqliteFile(QDir(programDir.path()).filePath(QStringLiteral("Dorvex.mdb")), kProgramPassword));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A name of this run's own: a copy of the program running elsewhere on the machine does not count.
    const QString instance = QUuid::createUuid().toString(QUuid::Id128);
    env.insert(QStringLiteral("DORVEX_INSTANCE_NAME"), instance);
    auto start = [&](QProcess& p) {
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(workDir.path());
        p.start(program, {});
        return p.waitForStarted(60000);
    };

    QProcess first;
    QVERIFY(start(first));
    // Once it has claimed the workstation (it goes on to the splash and waits at the login).
    QTRY_VERIFY_WITH_TIMEOUT(InstanceNameHeld(false, instance) || first.state() != QProcess::Running, 120000);
    QCOMPARE(first.state(), QProcess::Running);

    // The second ends by itself, silently and without a window: left running it would wait at the login.
    QProcess second;
    QVERIFY(start(second));
    QVERIFY(second.waitForFinished(120000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardOutput().isEmpty());
    QVERIFY(second.readAllStandardError().isEmpty());

    // A copy under another name is another program as far as the workstation lock goes: it claims a name of
    // its own and runs on.
    QProcess other;
    QProcessEnvironment otherEnv = env;
    const QString otherInstance = QUuid::createUuid().toString(QUuid::Id128);
    otherEnv.insert(QStringLiteral("DORVEX_INSTANCE_NAME"), otherInstance);
    other.setProcessEnvironment(otherEnv);
    other.setWorkingDirectory(workDir.path());
    other.start(program, {});
    QVERIFY(other.waitForStarted(60000));
    QTRY_VERIFY_WITH_TIMEOUT(InstanceNameHeld(false, otherInstance) || other.state() != QProcess::Running, 120000);
    QCOMPARE(other.state(), QProcess::Running);
    other.kill();
    QVERIFY(other.waitForFinished(60000));

    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    QVERIFY(first.waitForFinished(60000));

    // Once the first copy is gone, even killed, the next start runs: it claims the name in its turn.
    QProcess third;
    QVERIFY(start(third));
    QTRY_VERIFY_WITH_TIMEOUT(InstanceNameHeld(false, instance) || third.state() != QProcess::Running, 120000);
    QCOMPARE(third.state(), QProcess::Running);
    third.kill();
    QVERIFY(third.waitForFinished(60000));
}

QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
