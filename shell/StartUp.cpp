#include "StartUp.h"
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QLocale>
#include <QTranslator>
#include "core/Edition.h"
#include "core/Connection.h"
#include "core/Globals.h"
#include "platform/Fonts.h"
#include "platform/MsgBox.h"
#include "core/frmLogin.h"
#include "frmMain.h"
#include "core/frmSplash.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <memory>
#include <new>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

bool ClaimSingleInstance()
{
    // DORVEX_INSTANCE_NAME gives a copy a name of its own: tests that start the program use it, so that a
    // copy running elsewhere on the machine cannot make theirs end at once.
    QString lockName = IsNetworkEdition ? QStringLiteral("dorvex-net") : QStringLiteral("dorvex-std");
    const QString own = qEnvironmentVariable("DORVEX_INSTANCE_NAME").trimmed().left(40);
    if (!own.isEmpty()) lockName += QLatin1Char('-') + QString::fromLatin1(own.toUtf8().toHex());
#ifdef Q_OS_LINUX
    // A socket bound to a name in the abstract namespace: one per machine, released by the kernel when
    // the process ends in any way (no stale lock after a crash, no file another user could own). The
    // descriptor is never inherited by programs we start, so they cannot keep the name after we end.
    static int fd = -1;
    if (fd >= 0) return true;
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return true;   // no sockets: do not refuse to start
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = lockName.toLatin1();
    std::memcpy(addr.sun_path + 1, name.constData(), size_t(name.size()));   // sun_path[0] == 0: abstract
    const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        const bool inUse = errno == EADDRINUSE;
        ::close(s);
        return !inUse;
    }
    fd = s;
    return true;
#else
    static QLockFile lock(QDir::temp().filePath(lockName + QStringLiteral(".lock")));
    lock.setStaleLockTime(0);
    return lock.isLocked() || lock.tryLock(0);
#endif
}

QString StartupErrorText(const DbError& error)
{
    return QStringLiteral("\n系统出现如下错误： # ") + QString::number(error.number) + error.description;
}

void ShowStartupError(const DbError& error)
{
    MsgBox::Show(StartupErrorText(error), MsgBox::OKOnly, MsgBox::Critical, QStringLiteral("失败"));
}

short ToUserID(const QString& boundText)
{
    bool ok = false;
    const qint64 value = boundText.trimmed().toLongLong(&ok);
    if (!ok) throw DbError{13, QStringLiteral("类型不匹配")};
    if (value < -32768 || value > 32767) throw DbError{6, QStringLiteral("溢出")};
    return short(value);
}

QIcon ProgramIcon()
{
    Q_INIT_RESOURCE(shell);   // the resources of a static library are linked only when named
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/dorvex-%1.png").arg(size), QSize(size, size));
    return icon;
}

bool StartUp(int* exitCode, void (*openDatabase)())
{
    *exitCode = 0;
    QApplication::setWindowIcon(ProgramIcon());
    try {
        gConnection.reset();
        openDatabase();

        {
            frmSplash splash(EditionLabel());
            Modal::Exec(&splash);
        }

        auto login = std::make_unique<frmLogin>();
        Modal::Exec(login.get());
        if (!login->LoginSucceeded) return false;
        gCurrentUserID = ToUserID(login->cmbUserBoundText());
        login.reset();

        frmMain* main = frmMain::instance();
        // Without a window manager "maximised" means nothing: start on the whole screen all the same.
        if (QScreen* screen = QGuiApplication::primaryScreen()) main->setGeometry(screen->availableGeometry());
        main->showMaximized();
        return true;
    } catch (const DbError& error) {
        ShowStartupError(error);
    } catch (const std::bad_alloc&) {
        ShowStartupError(DbError{7, QStringLiteral("内存不足")});
    } catch (const std::exception& e) {
        ShowStartupError(DbError{0, QString::fromLocal8Bit(e.what())});
    }
    *exitCode = 1;
    return false;
}

int RunProgram(int argc, char** argv, void (*openDatabase)())
{
    // A second copy ends before it has a window or a connection.
    if (!ClaimSingleInstance()) return 0;
    QApplication app(argc, argv);
    ApplyProgramLocale();   // dates and calendars in one form, Chinese on a workstation without a locale
    // Qt's own texts (standard buttons, print dialogs) in Chinese, like the rest of the program.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);
    app.setQuitOnLastWindowClosed(false);   // the splash and the login closing must not end the program
    int exitCode = 0;
    if (!StartUp(&exitCode, openDatabase)) return exitCode;
    app.setQuitOnLastWindowClosed(true);
    const int code = app.exec();
    gConnection.reset();   // while the application object, which the connection's driver needs, still exists
    return code;
}
