// The network edition's connecting step: the parameters in the registry, the connection test, the connection
// dialog and the opening of gConnection, against the PostgreSQL cluster of the test command (registered
// under the ODBC driver name "SQL Server"). The registry store lives in a temporary folder.
#include "Edition.h"
#include "MsgBox.h"
#include "StartUp.h"
#include "InstanceName.h"
#include "RecordStorage.h"
#include "TestDb.h"
#include "cRegistry.h"
#include "frmDBSetup.h"
#include "editions/server/ServerConnection.h"
#include "mNetDatabase.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QUuid>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A password that breaks an unquoted connection string, and would add a keyword if it were not quoted.
const QString kQuotePassword = QStringLiteral("se;cr}et{;database=postgres");
const QString kSaPassword = QStringLiteral("sa-Pa55word");
const QString kWrongPassword = QStringLiteral("wrong-Pa55word");

QString Env(const char* name) { return qEnvironmentVariable(name); }

void StoreSetting(const char* part, const QString& text)
{
    cRegistry reg;
    reg.setClassKey(cRegistry::HKEY_LOCAL_MACHINE);
    reg.setValueType(cRegistry::REG_SZ);
    reg.setSectionKey(DbServerKey(part));
    reg.setValue(text);
}

QVariant StoredSetting(const char* part)
{
    cRegistry reg;
    reg.setClassKey(cRegistry::HKEY_LOCAL_MACHINE);
    reg.setSectionKey(DbServerKey(part));
    return reg.Value();
}

void StoreAll(const QString& host, const QString& user, const QString& password)
{
    StoreSetting("DBSERVER_HOST", host);
    StoreSetting("DBSERVER_USER", user);
    StoreSetting("DBSERVER_PASSWORD", password);
}

QString CurrentUser()
{
    QString error;
    auto table = gConnection ? gConnection->query(Sql("SELECT current_user AS u"), &error) : nullptr;
    return table && table->rowCount() == 1 ? table->columns[0].textAt(0) : QStringLiteral("?") + error;
}

bool OnlyBox(const QString& text, MsgBox::Icon icon, const QString& title)
{
    const auto& boxes = MsgBox::recorded();
    return boxes.size() == 1 && boxes[0].text == text && boxes[0].icon == icon && boxes[0].title == title;
}

const QString kNotSet = QStringLiteral("您没有设置与SQLServer数据库服务器的连接参数，请单击[确认]按钮开始设置！");
const QString kRetry = QStringLiteral("连接SQLServer数据库服务器失败，请单击[确认]按钮重新设置！");
const QString kFailed = QStringLiteral("连接SQLServer数据库服务器失败:");

void Type(frmDBSetup* dlg, const QString& host, const QString& user, const QString& password)
{
    dlg->txtHost->setText(host);
    dlg->txtUser->setText(user);
    dlg->txtPassword->setText(password);
}

}  // namespace

class TestNetConnection : public QObject {
    Q_OBJECT
    QTemporaryDir* mStore = nullptr;
    int mEndCalls = 0;
    bool mPg = false;
    QString mQuoteRole;

    // Skips (or fails under the test command) a case that needs the cluster.
    bool needPg()
    {
        if (mPg) return true;
        if (qEnvironmentVariableIntValue("DORVEX_REQUIRE_PG")) QTest::qFail("PostgreSQL cluster missing", __FILE__, __LINE__);
        else QTest::qSkip("no PostgreSQL cluster", __FILE__, __LINE__);
        return false;
    }

    // Runs OpenDatabase with handler answering the dialog (nullptr: the dialog must not appear). Returns the
    // number of times the dialog was shown.
    int RunOpenDatabase(std::function<void(frmDBSetup*)> handler)
    {
        int shown = 0;
        Modal::setHandler([&](QWidget* w) {
            ++shown;
            auto* dlg = qobject_cast<frmDBSetup*>(w);
            if (dlg && handler) handler(dlg);
            return 0;
        });
        OpenDatabase();
        Modal::setHandler(nullptr);
        return shown;
    }

private slots:
    void initTestCase()
    {
        SetEndProgramHandler([this] { ++mEndCalls; });
        mPg = TestDb::postgresAvailable();
        if (!mPg) return;
        const QString database = TestDb::createPostgresDatabase();
        QVERIFY(!database.isEmpty());
        qputenv("DORVEX_NET_DATABASE", database.toUtf8());
        qputenv("DORVEX_NET_PORT", qgetenv("PGPORT"));

        // Roles for the quoting and the "sa" cases (fixed test texts; a role's password cannot be bound).
        DbError e;
        auto admin = TestDb::openServer(TestDb::postgresConnectionString(QStringLiteral("postgres")), &e);
        QVERIFY2(admin, qPrintable(e.description));
        QString error;
        mQuoteRole = QStringLiteral("dorvex_quote_%1").arg(QCoreApplication::applicationPid());
        QVERIFY2(admin->execute(Sql(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'se;cr}et{;database=postgres'")
                                        .arg(mQuoteRole)),
                                &error),
                 qPrintable(error));
        admin->execute(Sql("CREATE ROLE sa LOGIN"), &error);   // may exist from an earlier run
        QVERIFY2(admin->execute(Sql("ALTER ROLE sa LOGIN PASSWORD 'sa-Pa55word'"), &error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        if (!mPg || mQuoteRole.isEmpty()) return;
        gConnection.reset();
        DbError e;
        auto admin = TestDb::openServer(TestDb::postgresConnectionString(QStringLiteral("postgres")), &e);
        QString error;
        if (admin) admin->execute(Sql(QStringLiteral("DROP ROLE IF EXISTS %1").arg(mQuoteRole)), &error);
    }

    void init()
    {
        mStore = new QTemporaryDir;
        qputenv("XDG_CONFIG_DIRS", mStore->path().toLocal8Bit());
        gConnection.reset();
        mEndCalls = 0;
        MsgBox::startRecording();
    }

    void cleanup()
    {
        MsgBox::stopRecording();
        Modal::setHandler(nullptr);
        gConnection.reset();
        delete mStore;
        mStore = nullptr;
    }

    // The password box of the connection dialog shows "*".
    void passwordShowsStars()
    {
        frmDBSetup dlg;
        dlg.txtPassword->setText(QStringLiteral("pw.dsn"));
        QCOMPARE(dlg.txtPassword->displayText(), QStringLiteral("******"));
    }

    void edition()
    {
        QVERIFY(IsNetworkEdition);
        QCOMPARE(EditionLabel(), QStringLiteral("（网络版）"));
    }

    void connectionString_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "db-01.example" << "db-01.example";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("inner blank and equals") << "a b=c" << "a b=c";
        QTest::newRow("semicolon") << "a;uid=x" << "{a;uid=x}";
        QTest::newRow("closing brace doubled") << "a}b" << "{a}}b}";
        QTest::newRow("opening brace") << "{abc}" << "{{abc}}}";
        QTest::newRow("blanks at the ends") << " pw " << "{ pw }";
        QTest::newRow("chinese") << "密码" << "密码";
    }
    void connectionString()
    {
        QFETCH(QString, value);
        QFETCH(QString, quoted);
        QCOMPARE(OdbcValue(value), quoted);
        const QByteArray database = qgetenv("DORVEX_NET_DATABASE"), port = qgetenv("DORVEX_NET_PORT");
        qunsetenv("DORVEX_NET_DATABASE");
        qunsetenv("DORVEX_NET_PORT");
        QCOMPARE(ConnectionString(QStringLiteral("host"), QStringLiteral("sa"), value),
                 QStringLiteral("driver={SQL Server};server=host;uid=sa;pwd=") + quoted +
                     QStringLiteral(";database=Dorvex"));
        qputenv("DORVEX_NET_DATABASE", "other");
        qputenv("DORVEX_NET_PORT", "5433");
        QCOMPARE(ConnectionString(QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p")),
                 QStringLiteral("driver={SQL Server};server=h;uid=u;pwd=p;database=other;port=5433"));
        qputenv("DORVEX_NET_DATABASE", database);
        qputenv("DORVEX_NET_PORT", port);
    }

    // No usable host in the registry: the message, then the dialog in its first state.
    void withoutSettings_data()
    {
        QTest::addColumn<int>("stored");   // 0 nothing, 1 the host key without a value, 2 a blank host
        QTest::newRow("first start") << 0;
        QTest::newRow("host key without value") << 1;
        QTest::newRow("blank host") << 2;
    }
    void withoutSettings()
    {
        QFETCH(int, stored);
        if (stored == 1) {
            cRegistry reg;
            reg.setClassKey(cRegistry::HKEY_LOCAL_MACHINE);
            reg.setSectionKey(DbServerKey("DBSERVER_HOST"));
            QCOMPARE(reg.CreateKey(), 0L);
        } else if (stored == 2) {
            StoreAll(QStringLiteral("   "), QStringLiteral("u"), QStringLiteral("p"));
        }
        const int shown = RunOpenDatabase([&](frmDBSetup* dlg) {
            QVERIFY(OnlyBox(kNotSet, MsgBox::NoIcon, QCoreApplication::applicationName()));
            QCOMPARE(MsgBox::recorded()[0].buttons, MsgBox::OKOnly);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("设置SQLServer数据库参数"));
            QCOMPARE(dlg->txtHost->text(), QString());
            QCOMPARE(dlg->txtUser->text(), QStringLiteral("sa"));
            QCOMPARE(dlg->txtPassword->echoMode(), QLineEdit::Password);
            QCOMPARE(dlg->btnCancel->text(), QStringLiteral("退出系统"));
            QVERIFY(!dlg->btnTest->isEnabled() && !dlg->btnOk->isEnabled() && dlg->btnCancel->isEnabled());

            const struct { const char* host; const char* user; bool enabled; } steps[] = {
                {"   ", "sa", false}, {"h", "sa", true}, {"h", "  ", false}, {"h", "", false},
                {" h ", " u ", true}, {"\t", "u", false},
            };
            for (const auto& s : steps) {
                dlg->txtHost->setText(QString::fromUtf8(s.host));
                dlg->txtUser->setText(QString::fromUtf8(s.user));
                QCOMPARE(dlg->btnTest->isEnabled(), s.enabled);
                QCOMPARE(dlg->btnOk->isEnabled(), s.enabled);
            }
            dlg->txtHost->setText(QStringLiteral("h"));
            dlg->txtPassword->clear();   // the password box does not decide the buttons
            QVERIFY(dlg->btnOk->isEnabled());

            // Escape and the close request do not leave the dialog; "退出系统" ends the program.
            QTest::keyClick(dlg, Qt::Key_Escape);
            dlg->close();
            QVERIFY(dlg->isVisible());
            QCOMPARE(mEndCalls, 0);
            QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
            QCOMPARE(mEndCalls, 1);
            QVERIFY(!dlg->isVisible());
        });
        QCOMPARE(shown, 1);
        QCOMPARE(mEndCalls, 1);
        QVERIFY(!gConnection);
        QCOMPARE(MsgBox::recorded().size(), size_t(1));
    }

    // Stored values that work: no dialog, no box, gConnection open; the user is trimmed ("sa" when blank)
    // and so is the password, while the host is taken as stored.
    void storedValuesThatWork_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("connectedAs");
        QTest::newRow("trimmed") << " " + Env("PGUSER") + "  " << "  " + Env("PGPASSWORD") + " " << Env("PGUSER");
        QTest::newRow("blank user is sa") << "  " << kSaPassword << "sa";
        QTest::newRow("empty user is sa") << "" << kSaPassword << "sa";
        QTest::newRow("quoted password") << mQuoteRole << kQuotePassword << mQuoteRole;
    }
    void storedValuesThatWork()
    {
        if (!needPg()) return;
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, connectedAs);
        StoreAll(Env("PGHOST"), user, password);
        QCOMPARE(RunOpenDatabase(nullptr), 0);
        QVERIFY(MsgBox::recorded().empty());
        QVERIFY(gConnection && gConnection->isOpen());
        QCOMPARE(CurrentUser(), connectedAs);
        QString error;
        auto table = gConnection->query(Sql("SELECT current_database()"), &error);
        QVERIFY2(table && table->rowCount() == 1, qPrintable(error));
        QCOMPARE(table->columns[0].textAt(0), Env("DORVEX_NET_DATABASE"));
    }

    // Stored values that fail: the test's box, then the second message, then the dialog, in which good
    // values are typed and confirmed: they are stored exactly as typed and gConnection opens.
    void storedValuesThatFail()
    {
        if (!needPg()) return;
        StoreAll(Env("PGHOST"), Env("PGUSER"), kWrongPassword);
        const int shown = RunOpenDatabase([&](frmDBSetup* dlg) {
            const auto& boxes = MsgBox::recorded();
            QCOMPARE(boxes.size(), size_t(2));
            QVERIFY2(boxes[0].text.startsWith(kFailed) && boxes[0].text.size() > kFailed.size(),
                     qPrintable(boxes[0].text));
            QVERIFY(!boxes[0].text.contains(kWrongPassword));
            QCOMPARE(boxes[0].icon, MsgBox::Critical);
            QCOMPARE(boxes[0].title, QStringLiteral("错误"));
            QCOMPARE(boxes[1].text, kRetry);
            QCOMPARE(boxes[1].icon, MsgBox::NoIcon);
            QCOMPARE(dlg->txtHost->text(), QString());   // the dialog starts empty
            Type(dlg, Env("PGHOST"), mQuoteRole, kQuotePassword);
            QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
            QCOMPARE(boxes.size(), size_t(2));
            QVERIFY(!dlg->isVisible());
        });
        QCOMPARE(shown, 1);
        QVERIFY(gConnection && gConnection->isOpen());
        QCOMPARE(CurrentUser(), mQuoteRole);
        QCOMPARE(StoredSetting("DBSERVER_HOST"), QVariant(Env("PGHOST")));
        QCOMPARE(StoredSetting("DBSERVER_USER"), QVariant(mQuoteRole));
        QCOMPARE(StoredSetting("DBSERVER_PASSWORD"), QVariant(kQuotePassword));

        // The next start uses what was saved, without a dialog.
        gConnection.reset();
        MsgBox::clearRecorded();
        QCOMPARE(RunOpenDatabase(nullptr), 0);
        QVERIFY(MsgBox::recorded().empty());
        QCOMPARE(CurrentUser(), mQuoteRole);
    }

    // "测试连接" and "确认" in the dialog with bad and good values. Both buttons are disabled while the test
    // runs (the boxes it shows see them so); a successful test saves nothing and leaves the dialog open;
    // a failed OK leaves the dialog open with the typed values.
    void testAndOk()
    {
        if (!needPg()) return;
        const int shown = RunOpenDatabase([&](frmDBSetup* dlg) {
            std::vector<bool> enabledDuringBoxes;
            MsgBox::startRecording([&](const MsgBox::Shown&) {
                enabledDuringBoxes.push_back(dlg->btnTest->isEnabled() || dlg->btnOk->isEnabled());
                return MsgBox::IdOK;
            });
            Type(dlg, Env("PGHOST"), Env("PGUSER"), kWrongPassword);
            QTest::mouseClick(dlg->btnTest, Qt::LeftButton);
            QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
            auto boxes = MsgBox::recorded();
            QCOMPARE(boxes.size(), size_t(2));
            for (const auto& b : boxes) {
                QVERIFY(b.text.startsWith(kFailed));
                QVERIFY(!b.text.contains(kWrongPassword));
                QCOMPARE(b.title, QStringLiteral("错误"));
            }
            QVERIFY(dlg->isVisible());
            QCOMPARE(dlg->txtPassword->text(), kWrongPassword);
            QVERIFY(dlg->btnTest->isEnabled() && dlg->btnOk->isEnabled());
            QVERIFY(!StoredKey().KeyExists());
            QVERIFY(!gConnection);

            MsgBox::clearRecorded();
            dlg->txtPassword->setText(Env("PGPASSWORD"));
            QTest::mouseClick(dlg->btnTest, Qt::LeftButton);
            QVERIFY(OnlyBox(QStringLiteral("连接成功！"), MsgBox::Information, QStringLiteral("成功！")));
            QVERIFY(dlg->isVisible());
            QVERIFY(dlg->btnTest->isEnabled() && dlg->btnOk->isEnabled());
            QVERIFY(!StoredKey().KeyExists());
            QVERIFY(!gConnection);

            QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
            QVERIFY(!dlg->isVisible());
            QCOMPARE(MsgBox::recorded().size(), size_t(1));
            QCOMPARE(enabledDuringBoxes, std::vector<bool>({false, false, false}));
        });
        QCOMPARE(shown, 1);
        QVERIFY(gConnection && gConnection->isOpen());
        QCOMPARE(StoredSetting("DBSERVER_PASSWORD"), QVariant(Env("PGPASSWORD")));
        QCOMPARE(mEndCalls, 0);
    }

    // "host,port" in the host box reaches that host on that port (the environment's port is wrong on purpose);
    // a port outside 1-65535 or a host box naming no one server is refused in the dialog at once, saying why,
    // with nothing contacted, stored or opened.
    // What the host box names: one host, and the port when one is given.
    void serverAddress_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("name") << "db-01.example" << "db-01.example" << 0;
        QTest::newRow("name and port") << " localhost , 5433 " << "localhost" << 5433;
        QTest::newRow("IPv4 and the highest port") << "192.168.1.20,65535" << "192.168.1.20" << 65535;
        QTest::newRow("IPv6 in brackets and port") << "[::1],5432" << "::1" << 5432;
        QTest::newRow("IPv6 bare") << "fe80::1" << "fe80::1" << 0;
        QTest::newRow("SQL Server instance") << "db01\\SQLEXPRESS,1433" << "db01\\SQLEXPRESS" << 1433;
        QTest::newRow("SQL Server's local server") << "(local)\\SQLEXPRESS" << "(local)\\SQLEXPRESS" << 0;
        QTest::newRow("SQL Server's dot") << "." << "." << 0;
        QTest::newRow("socket folder") << "/var/run/postgresql" << "/var/run/postgresql" << 0;
    }
    void serverAddress()
    {
        QFETCH(QString, box);
        QFETCH(QString, host);
        QFETCH(int, port);
        QString gotHost, problem;
        int gotPort = -1;
        QVERIFY2(ParseServerAddress(box, &gotHost, &gotPort, &problem), qPrintable(problem));
        QCOMPARE(gotHost, host);
        QCOMPARE(gotPort, port);
    }

    void hostWithPort_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("says");
        const QString port = QStringLiteral("端口号必须是1至65535之间的整数");
        const QString name = QStringLiteral("请填写一个主机名或IP地址");
        QTest::newRow("port 0") << "localhost,0" << port;
        QTest::newRow("port 65536") << "localhost,65536" << port;
        QTest::newRow("port 99999999999") << "localhost,99999999999" << port;
        QTest::newRow("port negative") << "localhost,-1" << port;
        QTest::newRow("port letters") << "localhost,abc" << port;
        QTest::newRow("port missing") << "localhost," << port;
        QTest::newRow("two hosts") << "localhost,127.0.0.2,5432" << port;
        QTest::newRow("no host") << ",5432" << name;
        QTest::newRow("blank inside") << "db1 db2" << name;
        QTest::newRow("keyword") << "db1;database=postgres" << name;
        QTest::newRow("key value") << "host=db1 port=1" << name;
    }
    void hostWithPort()
    {
        if (!needPg()) return;
        QFETCH(QString, host);
        QFETCH(QString, says);
        const QByteArray envPort = qgetenv("DORVEX_NET_PORT");
        qputenv("DORVEX_NET_PORT", "1");
        auto restore = qScopeGuard([&] { qputenv("DORVEX_NET_PORT", envPort); });
        const QString good = Env("PGHOST") + QLatin1Char(',') + QString::fromLatin1(envPort);
        QCOMPARE(RunOpenDatabase([&](frmDBSetup* dlg) {
                     dlg->show();
                     Type(dlg, host, Env("PGUSER"), Env("PGPASSWORD"));
                     for (QPushButton* button : {dlg->btnTest, dlg->btnOk}) {
                         MsgBox::clearRecorded();
                         // Refused as typed, before any connection is tried: the box names the box's fault.
                         QTest::mouseClick(button, Qt::LeftButton);
                         QCOMPARE(MsgBox::recorded().size(), size_t(1));
                         QVERIFY2(MsgBox::recorded()[0].text.contains(says), qPrintable(MsgBox::recorded()[0].text));
                         QCOMPARE(MsgBox::recorded()[0].title, QStringLiteral("错误"));
                         QVERIFY(dlg->isVisible());
                         QCOMPARE(dlg->txtHost->selectedText(), host);
                         QVERIFY(dlg->btnTest->isEnabled() && dlg->btnOk->isEnabled());
                         QVERIFY(!StoredKey().KeyExists());
                         QVERIFY(!gConnection);
                     }
                     MsgBox::clearRecorded();
                     dlg->txtHost->setText(good);
                     QTest::mouseClick(dlg->btnTest, Qt::LeftButton);
                     QVERIFY(OnlyBox(QStringLiteral("连接成功！"), MsgBox::Information, QStringLiteral("成功！")));
                     QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
                     QVERIFY(!dlg->isVisible());
                 }),
                 1);
        QVERIFY(gConnection && gConnection->isOpen());
        QCOMPARE(StoredSetting("DBSERVER_HOST"), QVariant(good));
        // A stored host box of that form connects at the next start without the dialog.
        gConnection.reset();
        MsgBox::clearRecorded();
        QCOMPARE(RunOpenDatabase(nullptr), 0);
        QVERIFY(gConnection && gConnection->isOpen());
    }

    // A store that cannot be written: OK still opens the connection for this run; the next start asks again.
    void unwritableStore()
    {
        if (!needPg()) return;
        QFile blocker(mStore->filePath(QStringLiteral("Dorvex")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(RunOpenDatabase([&](frmDBSetup* dlg) {
                     Type(dlg, Env("PGHOST"), Env("PGUSER"), Env("PGPASSWORD"));
                     QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
                     QVERIFY(!dlg->isVisible());
                 }),
                 1);
        QVERIFY(gConnection && gConnection->isOpen());
        QVERIFY(OnlyBox(kNotSet, MsgBox::NoIcon, QCoreApplication::applicationName()));

        gConnection.reset();
        MsgBox::clearRecorded();
        QCOMPARE(RunOpenDatabase([&](frmDBSetup* dlg) { dlg->btnCancel_Click(); }), 1);
        QVERIFY(OnlyBox(kNotSet, MsgBox::NoIcon, QCoreApplication::applicationName()));
    }

    // A server that accepts the connection but never answers: the test gives up after the login time-out
    // instead of hanging the dialog.
    void unansweringServer()
    {
        if (!needPg()) return;   // needs the driver registered under "SQL Server"
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
        QVERIFY(::listen(listener, 4) == 0);
        socklen_t len = sizeof addr;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        const QByteArray port = qgetenv("DORVEX_NET_PORT");
        qputenv("DORVEX_NET_PORT", QByteArray::number(ntohs(addr.sin_port)));
        QElapsedTimer timer;
        timer.start();
        const bool ok = TestConnection(QStringLiteral("127.0.0.1"), QStringLiteral("sa"), QStringLiteral("x"));
        const qint64 ms = timer.elapsed();
        qputenv("DORVEX_NET_PORT", port);
        ::close(listener);
        QVERIFY(!ok);
        // Without the login time limit it would wait for ever on a server that never answers; the bound is
        // far above the limit, so that no load on the machine reaches it.
        QVERIFY2(ms < 10 * kLoginTimeoutSeconds * 1000, qPrintable(QString::number(ms)));
        QCOMPARE(MsgBox::recorded().size(), size_t(1));
        QVERIFY(MsgBox::recorded()[0].text.startsWith(kFailed));
    }

    // Two DorvexNet processes on one workstation: the second ends at once and shows nothing.
    void secondCopyEndsSilently()
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../DorvexNet");
        if (!QFile::exists(program)) QSKIP("DorvexNet is not built");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), mStore->path());   // no settings: the first copy waits
        // A name of this run's own: a copy of the program running elsewhere on the machine does not count.
        const QString instance = QUuid::createUuid().toString(QUuid::Id128);
        env.insert(QStringLiteral("DORVEX_INSTANCE_NAME"), instance);
        QProcess first, second;                                           // in its message box
        first.setProcessEnvironment(env);
        second.setProcessEnvironment(env);
        first.start(program, {});
        QVERIFY(first.waitForStarted(60000));
        // Once it has claimed the workstation.
        QTRY_VERIFY_WITH_TIMEOUT(InstanceNameHeld(true, instance) || first.state() != QProcess::Running, 120000);
        QCOMPARE(first.state(), QProcess::Running);
        second.start(program, {});
        QVERIFY(second.waitForFinished(120000));   // by itself: left running it would wait in its message box
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.readAllStandardOutput() + second.readAllStandardError(), QByteArray());
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished(60000);
    }

private:
    static cRegistry StoredKey()
    {
        cRegistry reg;
        reg.setClassKey(cRegistry::HKEY_LOCAL_MACHINE);
        reg.setSectionKey(DbServerKey("DBSERVER_HOST"));
        return reg;
    }
};

QTEST_MAIN(TestNetConnection)
#include "tst_net_connection.moc"
