#pragma once
// Telephone line devices on Linux: caller-ID modems on serial ports, spoken to with AT commands.
//
// A line device is a serial port (listed by QSerialPortInfo, sorted by port name so that a position in
// the list keeps naming the same modem) or a device named in DORVEX_MODEM_DEVICES (colon-separated
// paths, e.g. a USB modem under an unusual name or a pseudo-terminal). A device is usable when it answers
// "AT" with "OK" within a short time-out (probe()).
//
// An open ModemLine holds the port exclusively and watches it with a QSocketNotifier on a plain file
// descriptor (termios, raw mode), which works the same for serial ports and pseudo-terminals; all of it
// runs on the user-interface thread. It never answers a call: it sets "ATS0=0" and enables caller ID
// ("AT+VCID=1", falling back to "AT#CID=1" and "AT%CCID=1" on ERROR), then turns the modem's output
// into call events:
//   "RING"                      a new call is offered (further rings belong to the same call)
//   "NMBR = 5551234" / "NMBR=…" the caller's number arrived for the current call
//   silence after the last ring (ringSilenceMs()) or "NO CARRIER"   the caller hung up
//   read error / hang-up of the device (unplugged)                 the line closes itself
//
// Environment: DORVEX_MODEM_DEVICES (extra devices), DORVEX_MODEM_SCAN=0 (skip the serial ports),
// DORVEX_MODEM_PROBE_MS (probe time-out, 500 ms), DORVEX_MODEM_RING_SILENCE_MS (8000 ms).
#include <QObject>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QSocketNotifier;
class QTimer;

class ModemLine : public QObject {
    Q_OBJECT
public:
    struct Device {
        QString path;   // device file, e.g. /dev/ttyACM0
        QString name;   // the line's name shown to the operator
    };
    enum OpenError { NoError, NoDevice, InUse, Failed };

    // Every candidate device, serial ports first (sorted by port name), then the named devices.
    static QList<Device> devices();
    // True when the device can be opened and answers "AT" with "OK" within timeoutMs.
    static bool probe(const QString& path, int timeoutMs = probeTimeoutMs());
    // probe() of every device at once: all are asked together and waited for together, so devices that do
    // not answer cost one time-out in all, not one each. One result per path, in order.
    static QList<bool> probeAll(const QStringList& paths, int timeoutMs = probeTimeoutMs());
    static int probeTimeoutMs();
    static int ringSilenceMs();
    // The commands that enable caller ID, tried in this order until one answers OK.
    static const QStringList& callerIdCommands();

    explicit ModemLine(QObject* parent = nullptr);
    ~ModemLine() override;

    // Opens the device exclusively and starts the modem set-up. False with the reason in *error.
    bool open(const QString& path, OpenError* error = nullptr);
    // Closes the device (without hanging anything up: the line never went off hook). No signals follow.
    void close();
    bool isOpen() const { return mFd >= 0; }
    QString path() const { return mPath; }
    // The command that enabled caller ID, "" while none has answered OK (yet).
    QString callerIdCommand() const { return mCidCommand; }

    // The number reported for the call ("" when none, or when it was withheld).
    QString callerId(int call) const { return mNumbers.value(call); }
    // Forgets a call that went idle.
    void deallocate(int call) { mNumbers.remove(call); }
    // Asks to drop a call; the line never answered it, so nothing goes to the modem. Returns a positive
    // request identifier; requestCompleted(id, 0) follows from the event loop.
    int drop(int call);

signals:
    void callOffered(int call);
    void callerIdReceived(int call);
    void callDisconnected(int call);
    void callIdle(int call);
    void requestCompleted(int requestId, int result);
    void lineClosed();   // the device went away; the line is closed already

private:
    void readAvailable();
    void handleLine(const QByteArray& line);
    void sendNext();
    void send(const QByteArray& command);
    void startCall();
    void endCall();
    void deviceGone();

    int mFd = -1;
    QString mPath;
    QSocketNotifier* mNotifier = nullptr;
    QTimer* mSilence = nullptr;
    QByteArray mBuffer;
    QList<QByteArray> mPending;   // set-up commands not yet sent
    QByteArray mWaiting;          // the command waiting for OK/ERROR
    QString mCidCommand;
    int mCall = 0;                // current call, 0 when none
    int mLastCall = 0;
    int mLastRequest = 0;
    QHash<int, QString> mNumbers;
};
