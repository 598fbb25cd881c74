/*
 * Drives a serial modem as a phone line: it finds and probes candidate devices, opens one for this
 * process alone, sends set-up commands one at a time, and turns the modem's unsolicited lines into
 * call events. open queues ATS0=0 and the caller-ID commands. send writes one command, and
 * handleLine moves the queue on at OK or ERROR, with a timer standing in an ERROR after
 * kCommandTimeoutMs. readAvailable splits incoming bytes into lines. RING or NMBR starts a call
 * numbered from mLastCall, and a silence timer or NO CARRIER ends it. A hang-up on read or a
 * failed write closes the line and emits lineClosed.
 */
#include "ModemLine.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSerialPortInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kCommandTimeoutMs = 3000;

// Unset, unparsable, zero or negative values all give fallback; for example
// DORVEX_MODEM_PROBE_MS=0 yields 500.
int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// Opens a device for this process alone: an exclusive advisory lock (another program of ours, or a
// second line object) plus TIOCEXCL (other programs), raw 8N1 at 115200 bit/s, modem lines ignored.
int openDevice(const QString& path, ModemLine::OpenError* error)
{
    // Every failure path goes through here, so a half-opened descriptor is closed before -1 is
    // returned.
    auto fail = [&](ModemLine::OpenError e, int fd) {
        if (fd >= 0) ::close(fd);
        if (error) *error = e;
        return -1;
    };
    const QByteArray p = QFile::encodeName(path);
    // O_NONBLOCK makes reads and writes return EAGAIN instead of blocking the event loop; the
    // write and read loops below rely on that.
    int fd = ::open(p.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        return fail(e == ENOENT || e == ENODEV || e == ENXIO ? ModemLine::NoDevice
                    : e == EBUSY                             ? ModemLine::InUse
                                                             : ModemLine::Failed,
                    -1);
    }
    // With LOCK_NB a lock held elsewhere fails at once as InUse instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(ModemLine::InUse, fd);
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return fail(ModemLine::Failed, fd);
    ::cfmakeraw(&tio);
    // CLOCAL ignores the modem control lines, CREAD enables the receiver, and clearing CRTSCTS
    // turns off hardware flow control.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~CRTSCTS;
    tio.c_cc[VMIN] = 1;   // with O_NONBLOCK an empty read is EAGAIN, and 0 means hang-up
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) return fail(ModemLine::Failed, fd);
    ::ioctl(fd, TIOCEXCL);
    ::tcflush(fd, TCIOFLUSH);
    if (error) *error = ModemLine::NoError;
    return fd;
}

// Undoes both of openDevice's locks before closing; it expects a descriptor that openDevice
// returned.
void closeDevice(int fd)
{
    ::ioctl(fd, TIOCNXCL);
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

// Waits with poll whenever the port is full. One kCommandTimeoutMs deadline covers the whole
// write, and any other error ends it with false.
bool writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    QDeadlineTimer deadline(kCommandTimeoutMs);
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n > 0) { done += n; continue; }
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write, or EAGAIN after the deadline has passed, falls through to failure.
        if (n < 0 && errno == EAGAIN && !deadline.hasExpired()) {
            pollfd pfd{fd, POLLOUT, 0};
            ::poll(&pfd, 1, int(qMax<qint64>(1, deadline.remainingTime())));
            continue;
        }
        return false;
    }
    return true;
}

// Takes the next non-empty line (ended by CR or LF) out of buf.
bool takeLine(QByteArray& buf, QByteArray& line)
{
    for (;;) {
        // Example: buf "\r\nOK\r\n" first yields two empty pieces, which are skipped, then returns
        // "OK" and leaves "\n". A piece with no terminator stays in buf for the next read.
        const qsizetype end = std::find_if(buf.cbegin(), buf.cend(), [](char c) { return c == '\r' || c == '\n'; })
                              - buf.cbegin();
        if (end >= buf.size()) return false;
        line = buf.left(end).trimmed();
        buf.remove(0, end + 1);
        if (!line.isEmpty()) return true;
    }
}

// "P" (private), "O" (out of area) and their spelled-out forms stand for "no number".
bool isWithheldMarker(const QByteArray& value)
{
    static const QList<QByteArray> markers = {"P", "O", "PRIVATE", "WITHHELD", "ANONYMOUS", "UNAVAILABLE",
                                              "OUT OF AREA", "OUT-OF-AREA"};
    // The whole trimmed value is compared without regard to case, so a value that merely contains
    // a marker is kept as a number.
    return markers.contains(value.toUpper());
}

}  // namespace

// DORVEX_MODEM_SCAN=0 skips the system scan. Scanned ports are sorted by name and labelled
// "description (name)", or just the name. DORVEX_MODEM_DEVICES adds colon-separated paths not
// already listed by path or canonical path, labelled with the path itself.
QList<ModemLine::Device> ModemLine::devices()
{
    QList<Device> list;
    if (qEnvironmentVariable("DORVEX_MODEM_SCAN") != QLatin1String("0")) {
        QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
        std::sort(ports.begin(), ports.end(),
                  [](const QSerialPortInfo& a, const QSerialPortInfo& b) { return a.portName() < b.portName(); });
        for (const QSerialPortInfo& p : ports) {
            const QString desc = p.description().trimmed();
            list.append({p.systemLocation(), desc.isEmpty() ? p.portName() : desc + " (" + p.portName() + ")"});
        }
    }
    const QStringList named = qEnvironmentVariable("DORVEX_MODEM_DEVICES").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& path : named) {
        const bool known = std::any_of(list.cbegin(), list.cend(), [&](const Device& d) {
            return d.path == path || QFileInfo(d.path).canonicalFilePath() == QFileInfo(path).canonicalFilePath();
        });
        if (!known) list.append({path, path});
    }
    return list;
}

int ModemLine::probeTimeoutMs() { return envInt("DORVEX_MODEM_PROBE_MS", 500); }
int ModemLine::ringSilenceMs() { return envInt("DORVEX_MODEM_RING_SILENCE_MS", 8000); }

// These are tried in this order after ATS0=0; the first one answered OK becomes mCidCommand.
const QStringList& ModemLine::callerIdCommands()
{
    static const QStringList cmds = {QStringLiteral("AT+VCID=1"), QStringLiteral("AT#CID=1"), QStringLiteral("AT%CCID=1")};
    return cmds;
}

bool ModemLine::probe(const QString& path, int timeoutMs)
{
    return probeAll({path}, timeoutMs).value(0, false);
}

// All ports are probed in parallel under one shared deadline. A result is true only when an "OK"
// line arrives in time; ERROR, a hang-up, a read error, a failed open or silence leaves it false.
// Results follow the order of paths.
QList<bool> ModemLine::probeAll(const QStringList& paths, int timeoutMs)
{
    struct Probe {
        int fd = -1;
        bool waiting = false;
        QByteArray buf;
    };
    QList<bool> ok(paths.size(), false);
    std::vector<Probe> probes(size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        Probe& p = probes[size_t(i)];
        p.fd = openDevice(paths[i], nullptr);
        // Three bytes go out at once on an idle port; one that cannot take them does not answer either.
        if (p.fd >= 0) p.waiting = ::write(p.fd, "AT\r", 3) == 3;
    }
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The poll set is rebuilt each round from the probes still waiting, so answered or dead
        // ports drop out.
        std::vector<pollfd> fds;
        std::vector<size_t> which;
        for (size_t i = 0; i < probes.size(); ++i) {
            if (!probes[i].waiting) continue;
            fds.push_back({probes[i].fd, POLLIN, 0});
            which.push_back(i);
        }
        if (fds.empty() || deadline.hasExpired()) break;
        const int r = ::poll(fds.data(), nfds_t(fds.size()), int(qMax<qint64>(1, deadline.remainingTime())));
        if (r < 0 && errno == EINTR) continue;
        // r == 0 means the deadline ran out inside poll; any other poll error ends every probe.
        if (r <= 0) break;
        for (size_t k = 0; k < fds.size(); ++k) {
            if (!fds[k].revents) continue;
            const size_t i = which[k];
            Probe& p = probes[i];
            char chunk[256];
            const ssize_t n = ::read(p.fd, chunk, sizeof chunk);
            if (n <= 0) {
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                p.waiting = false;   // hang-up or read error
                continue;
            }
            p.buf.append(chunk, n);
            QByteArray line;
            // Lines before the first OK or ERROR, such as the echoed AT, are skipped.
            while (p.waiting && takeLine(p.buf, line)) {
                if (line == "OK") ok[qsizetype(i)] = true;
                if (line == "OK" || line == "ERROR") p.waiting = false;
            }
        }
    }
    for (const Probe& p : probes)
        if (p.fd >= 0) closeDevice(p.fd);
    return ok;
}

ModemLine::ModemLine(QObject* parent) : QObject(parent)
{
    mSilence = new QTimer(this);
    mSilence->setSingleShot(true);
    // Ends the current call when no RING or caller-ID line has restarted the timer within
    // ringSilenceMs.
    connect(mSilence, &QTimer::timeout, this, [this] { if (mCall) endCall(); });
}

ModemLine::~ModemLine() { close(); }

bool ModemLine::open(const QString& path, OpenError* error)
{
    // A second open on the same object is refused as InUse and leaves the open device untouched.
    if (isOpen()) {
        if (error) *error = InUse;
        return false;
    }
    mFd = openDevice(path, error);
    if (mFd < 0) return false;
    mPath = path;
    mBuffer.clear();
    mCidCommand.clear();
    mNotifier = new QSocketNotifier(qintptr(mFd), QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &ModemLine::readAvailable);
    // The modem must never pick a call up itself; then caller ID, first answer OK wins.
    mPending = {QByteArrayLiteral("ATS0=0")};
    for (const QString& c : callerIdCommands()) mPending.append(c.toLatin1());
    sendNext();
    // A failed write inside sendNext reaches deviceGone, which closes mFd, so isOpen shows whether
    // the first command went out.
    if (!isOpen()) {   // the device refused the first command
        if (error) *error = Failed;
        return false;
    }
    return true;
}

void ModemLine::close()
{
    // Closing twice does nothing. Clearing mCall here emits no callDisconnected.
    if (mFd < 0) return;
    if (mNotifier) {
        mNotifier->setEnabled(false);
        mNotifier->deleteLater();
        mNotifier = nullptr;
    }
    closeDevice(mFd);
    mFd = -1;
    mSilence->stop();
    mPending.clear();
    mWaiting.clear();
    mCall = 0;
}

// Clears the call only if it is the current one. Either way the new id completes with 0 on a later
// event-loop turn, after drop has returned it.
int ModemLine::drop(int call)
{
    const int id = ++mLastRequest;
    if (call == mCall) {
        mCall = 0;
        mSilence->stop();
    }
    QTimer::singleShot(0, this, [this, id] { if (isOpen()) emit requestCompleted(id, 0); });
    return id;
}

void ModemLine::send(const QByteArray& command)
{
    // handleLine reads OK and ERROR as command results only while mWaiting is set.
    mWaiting = command;
    if (!writeAll(mFd, command + '\r')) { deviceGone(); return; }
    // A modem that never answers a set-up command counts as having refused it.
    const QByteArray sent = command;
    // The timeout acts only if that same command is still waiting, so a command answered in time,
    // or a line closed meanwhile, is left alone.
    QTimer::singleShot(kCommandTimeoutMs, this, [this, sent] {
        if (isOpen() && mWaiting == sent) handleLine("ERROR");
    });
}

void ModemLine::sendNext()
{
    mWaiting.clear();
    if (mPending.isEmpty() || !isOpen()) return;
    send(mPending.takeFirst());
}

void ModemLine::readAvailable()
{
    if (!isOpen()) return;
    bool gone = false;
    char chunk[512];
    // Reads until EAGAIN, so every buffered byte is split into lines in one pass.
    for (;;) {
        const ssize_t n = ::read(mFd, chunk, sizeof chunk);
        if (n > 0) { mBuffer.append(chunk, n); continue; }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno != EAGAIN) gone = true;   // EOF (hang-up) or EIO: the device went away
        break;
    }
    // Signal receivers reached from handleLine may delete or close this object; the checks stop
    // the loop before freed or closed state is touched.
    QPointer<ModemLine> self(this);
    QByteArray line;
    while (takeLine(mBuffer, line)) {
        handleLine(line);
        if (!self || !isOpen()) return;   // a handler closed the line
    }
    // Lines that arrived before a hang-up are still handled before the line closes.
    if (gone) deviceGone();
}

void ModemLine::handleLine(const QByteArray& line)
{
    if (!mWaiting.isEmpty() && (line == "OK" || line == "ERROR")) {
        // The first OK to a caller-ID command drops the rest of the queue. An ERROR moves on to
        // the next command, and if all are refused, mCidCommand stays empty.
        if (line == "OK" && callerIdCommands().contains(QString::fromLatin1(mWaiting))) {
            mCidCommand = QString::fromLatin1(mWaiting);
            mPending.clear();
        }
        sendNext();
        return;
    }
    // Only the first RING starts a call; each RING restarts the silence timer.
    if (line == "RING" || line.startsWith("RING ")) {
        if (!mCall) startCall();
        mSilence->start(ringSilenceMs());
        return;
    }
    // Example: "NMBR = 0123" gives rest "= 0123" and value "0123", and "NMBR=P" stores an empty
    // number. A line without '=' is ignored.
    if (line.startsWith("NMBR")) {
        const QByteArray rest = line.mid(4).trimmed();
        if (!rest.startsWith('=')) return;
        const QByteArray value = rest.mid(1).trimmed();
        QPointer<ModemLine> self(this);
        if (!mCall) startCall();
        // A callOffered receiver may close or delete the line, so the number is stored only while
        // the call still exists.
        if (!self || !mCall) return;
        // mNumbers keeps each call's number by id; this code never removes an entry.
        mNumbers[mCall] = isWithheldMarker(value) ? QString() : QString::fromLatin1(value);
        mSilence->start(ringSilenceMs());
        emit callerIdReceived(mCall);
        return;
    }
    if (line == "NO CARRIER") {
        if (mCall) endCall();
    }
    // Everything else (echoed commands, DATE/TIME/NAME of the caller-ID block, other results) is ignored.
}

void ModemLine::startCall()
{
    mCall = ++mLastCall;
    mNumbers.insert(mCall, QString());
    emit callOffered(mCall);
}

// mCall is cleared before the signal, so receivers see no current call. callIdle follows on a
// later event-loop turn, and only if the line is still open.
void ModemLine::endCall()
{
    const int call = mCall;
    mCall = 0;
    mSilence->stop();
    QPointer<ModemLine> self(this);
    emit callDisconnected(call);
    if (!self) return;
    QTimer::singleShot(0, this, [this, call] { if (isOpen()) emit callIdle(call); });
}

// close emits nothing, so lineClosed is the only signal a lost device gives, and a call in
// progress ends without callDisconnected.
void ModemLine::deviceGone()
{
    close();
    emit lineClosed();
}
