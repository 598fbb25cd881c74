#pragma once
// A caller-ID modem played by a test on the master side of a pseudo-terminal pair; the line under test
// opens the slave side, named to it through DORVEX_MODEM_DEVICES (see useModems()).
#include <QByteArray>
#include <QStringList>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

// A modem on the master side of a pseudo-terminal. A thread answers the commands (OK unless told
// otherwise, nothing at all when silent); the test sends the unsolicited lines (RING, NMBR ...).
class FakeModem {
public:
    explicit FakeModem(bool answers = true) : mAnswers(answers)
    {
        mMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (mMaster < 0 || ::grantpt(mMaster) != 0 || ::unlockpt(mMaster) != 0) return;
        mPath = QString::fromLocal8Bit(::ptsname(mMaster));
        // Holding the slave open keeps the pair from hanging up between the line's opens.
        mHeldSlave = ::open(::ptsname(mMaster), O_RDWR | O_NOCTTY);
        termios tio{};
        ::tcgetattr(mHeldSlave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(mHeldSlave, TCSANOW, &tio);
        mThread = std::thread([this] { run(); });
    }
    ~FakeModem()
    {
        stop();
        if (mMaster >= 0) ::close(mMaster);
        if (mHeldSlave >= 0) ::close(mHeldSlave);
    }
    QString path() const { return mPath; }
    bool ok() const { return mMaster >= 0 && mHeldSlave >= 0; }

    void setReply(const QByteArray& command, const QByteArray& reply)
    {
        std::lock_guard<std::mutex> g(mMutex);
        mReplies[command] = reply;
    }
    QStringList commands() const
    {
        std::lock_guard<std::mutex> g(mMutex);
        return mCommands;
    }
    void send(const QByteArray& line) const
    {
        const QByteArray data = "\r\n" + line + "\r\n";
        QCOMPARE(::write(mMaster, data.constData(), size_t(data.size())), ssize_t(data.size()));
    }
    // The modem is pulled out: the master side goes away.
    void unplug()
    {
        stop();
        ::close(mMaster);
        mMaster = -1;
    }

private:
    void stop()
    {
        mStop = true;
        if (mThread.joinable()) mThread.join();
    }
    void run()
    {
        QByteArray buf;
        while (!mStop) {
            pollfd pfd{mMaster, POLLIN, 0};
            if (::poll(&pfd, 1, 20) <= 0 || !(pfd.revents & POLLIN)) continue;
            char chunk[256];
            const ssize_t n = ::read(mMaster, chunk, sizeof chunk);
            if (n <= 0) continue;
            buf.append(chunk, n);
            qsizetype cr;
            while ((cr = buf.indexOf('\r')) >= 0) {
                const QByteArray cmd = buf.left(cr).trimmed();
                buf.remove(0, cr + 1);
                if (cmd.isEmpty()) continue;
                QByteArray reply = "OK";
                {
                    std::lock_guard<std::mutex> g(mMutex);
                    mCommands << QString::fromLatin1(cmd);
                    auto it = mReplies.find(cmd);
                    if (it != mReplies.end()) reply = it->second;
                }
                if (mAnswers && !reply.isEmpty()) {
                    const QByteArray data = "\r\n" + reply + "\r\n";
                    [[maybe_unused]] ssize_t w = ::write(mMaster, data.constData(), size_t(data.size()));
                }
            }
        }
    }

    bool mAnswers;
    int mMaster = -1;
    int mHeldSlave = -1;
    QString mPath;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    mutable std::mutex mMutex;
    std::map<QByteArray, QByteArray> mReplies;
    QStringList mCommands;
};

// The line devices the next line object finds: these paths only, none of the machine's serial ports.
inline void useModems(const QStringList& paths)
{
    qputenv("DORVEX_MODEM_SCAN", "0");
    qputenv("DORVEX_MODEM_DEVICES", paths.join(QLatin1Char(':')).toLocal8Bit());
}
