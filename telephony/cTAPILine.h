#pragma once
// The telephone line object: one line device used for caller identification.
//
// It keeps the interface of a telephony line (versions negotiated per device, capabilities, open/close,
// call states, asynchronous requests and their replies, error codes and texts) over the caller-ID modems
// of platform/ModemLine. Registration (Create) lists the line devices; negotiating a version with a
// device asks it "AT" and wants "OK", so a device that does not answer gets version 0 and is unusable.
// Every notification and event runs on the user-interface thread (socket notifier of the open port).
//
// Misuse that the interface reports as a numbered error (a line number outside 0..numLines-1: 380;
// a per-line value before Create found any device: 9) throws LineUsageError. Telephony failures are
// never thrown: they give False with the code (a negative LINEERR_ value) kept for LastError().
//
// Members that the system never calls and a modem cannot serve (placing calls, the configuration and
// dialing-properties dialogs, the device icon) fail with LINEERR_OPERATIONUNAVAIL.
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <array>
#include <stdexcept>
#include <vector>

class ModemLine;
class QPainter;
class QWidget;

namespace Tapi {
// Messages.
constexpr quint32 LINE_CALLINFO = 1;
constexpr quint32 LINE_CALLSTATE = 2;
constexpr quint32 LINE_CLOSE = 3;
constexpr quint32 LINE_REPLY = 12;
// Call states.
constexpr quint32 LINECALLSTATE_IDLE = 0x1;
constexpr quint32 LINECALLSTATE_OFFERING = 0x2;
constexpr quint32 LINECALLSTATE_CONNECTED = 0x100;
constexpr quint32 LINECALLSTATE_DISCONNECTED = 0x4000;
constexpr quint32 LINECALLINFOSTATE_CALLERID = 0x8000;
// Open parameters and capabilities.
constexpr qint32 LINECALLPRIVILEGE_NONE = 1;
constexpr qint32 LINECALLPRIVILEGE_MONITOR = 2;
constexpr qint32 LINECALLPRIVILEGE_OWNER = 4;
constexpr qint32 LINEMEDIAMODE_INTERACTIVEVOICE = 4;
constexpr qint32 LINEMEDIAMODE_DATAMODEM = 0x10;
constexpr qint32 LINEBEARERMODE_VOICE = 1;
constexpr qint32 LINEADDRESSMODE_ADDRESSID = 1;
constexpr qint32 STRINGFORMAT_ASCII = 1;
// Error codes (negative as signed 32-bit numbers).
constexpr qint32 LINEERR_ALLOCATED = qint32(0x80000001u);
constexpr qint32 LINEERR_BADDEVICEID = qint32(0x80000002u);
constexpr qint32 LINEERR_INCOMPATIBLEAPIVERSION = qint32(0x8000000Cu);
constexpr qint32 LINEERR_INVALCALLHANDLE = qint32(0x80000018u);
constexpr qint32 LINEERR_INVALMEDIAMODE = qint32(0x8000002Fu);
constexpr qint32 LINEERR_INVALPRIVSELECT = qint32(0x80000036u);
constexpr qint32 LINEERR_NODEVICE = qint32(0x80000042u);
constexpr qint32 LINEERR_OPERATIONFAILED = qint32(0x80000048u);
constexpr qint32 LINEERR_OPERATIONUNAVAIL = qint32(0x80000049u);
constexpr qint32 LINEERR_RESOURCEUNAVAIL = qint32(0x8000004Bu);
// Versions: the lowest a line accepts and the highest this telephony layer and its modems speak.
constexpr qint32 kLowestVersion = 0x10003;
constexpr qint32 kHighestVersion = 0x30000;
}  // namespace Tapi

// A numbered usage error of the line object: 380 (invalid property value), 9 (subscript out of range).
class LineUsageError : public std::runtime_error {
public:
    explicit LineUsageError(int number);
    int number() const { return mNumber; }
    static constexpr int InvalidPropertyValue = 380;
    static constexpr int SubscriptOutOfRange = 9;

private:
    int mNumber;
};

class cTAPILine : public QObject, public QEnableSharedFromThis<cTAPILine> {
    Q_OBJECT
public:
    explicit cTAPILine(QObject* parent = nullptr);
    ~cTAPILine() override;   // runs Teardown()

    // Device identifier of the open line: the device file for "comm/datamodem/portname", else "".
    QString GetID(qint32 dwSelect, const QString& szClass);
    qint32 LowAPI() const { return mLowAPI; }
    void setLowAPI(qint32 v) { mLowAPI = v; }
    qint32 HiAPI() const { return mHiAPI; }
    void setHiAPI(qint32 v) { mHiAPI = v; }
    // The last failure code, 0 when none; reading it clears it.
    qint32 LastError();
    static QString ErrorString(qint32 errCode);
    // Registers and negotiates every line device; False without any device (LastError untouched) or
    // when registration fails (code in LastError). A second Create first tears the object down.
    bool Create();
    qint32 numLines() const { return mNumLines; }
    qint32 CurrentLineID() const { return mCurrentLineID; }
    void setCurrentLineID(qint32 id);   // throws LineUsageError(380) outside 0..numLines-1
    // These four throw LineUsageError(9) before Create found any device.
    qint32 NegotiatedAPIVersion() const;
    qint32 ExtAPI_ID0() const { return extensionWord(0); }
    qint32 ExtAPI_ID1() const { return extensionWord(1); }
    qint32 ExtAPI_ID2() const { return extensionWord(2); }
    qint32 ExtAPI_ID3() const { return extensionWord(3); }
    QString LineName() const { return mCaps.lineName; }
    QString ProviderInfo() const { return mCaps.providerInfo; }
    QString SwitchInfo() const { return mCaps.switchInfo; }
    qint32 PermanentLineID() const { return mCaps.permanentLineID; }
    qint32 hLine() const { return mhLine; }
    qint32 StringFormat() const { return mCaps.stringFormat; }
    qint32 numAddresses() const { return mCaps.numAddresses; }
    qint32 maxDataRate() const { return mCaps.maxDataRate; }
    qint32 BearerModes() const { return mCaps.bearerModes; }
    qint32 AddressModes() const { return mCaps.addressModes; }
    qint32 mediamodes() const { return mCaps.mediaModes; }
    qint32 GenerateToneMaxNumFreq() const { return mCaps.generateToneMaxNumFreq; }
    qint32 GenerateToneModes() const { return mCaps.generateToneModes; }
    qint32 numTerminals() const { return mCaps.numTerminals; }
    bool LineSupportsVoiceCalls() const;
    // Opens the current line; False while a line is open (nothing changes) or with the code in LastError.
    // Throws LineUsageError(9) before Create found any device.
    bool OpenLine(qint32 privileges, qint32 mediamodes);
    bool MakeCallAsynch(const QString& phonenumber);
    bool DropCallAsynch();
    bool CloseLine();
    bool ConfigDialog(QWidget* OwnerHwnd, const QString& DeviceClass);
    bool DialingPropertiesDialog(QWidget* OwnerHwnd, const QString& phonenumber);
    bool PaintDevIcon(QPainter* hdc, int left, int top, int width, int height);

    // What releasing the object does: deallocates the current call, closes the line, ends the
    // registration. The destructor runs it; the owner may run it earlier, when a notification in
    // progress still holds a reference to the object.
    void Teardown();

    // Notification entry: one telephony message for this line (hDevice names the call for call
    // messages). The open port feeds it; it is public so that every message can be replayed.
    void HandleLineMessage(quint32 hDevice, quint32 dwMsg, quint32 dwParam1, quint32 dwParam2, quint32 dwParam3);

    // The device file of a line number, "" outside the list (for diagnostics).
    QString DevicePath(qint32 lineID) const;

signals:
    void MakeCallResult(qint32 result);
    void DropCallResult(qint32 result);
    void Connected();
    void Idle();
    void Disconnected();
    void LineClose();
    void InfoCallerID(const QString& number);

private:
    struct Caps {
        QString lineName, providerInfo, switchInfo;
        qint32 permanentLineID = 0, stringFormat = 0, numAddresses = 0, maxDataRate = 0, bearerModes = 0,
               addressModes = 0, mediaModes = 0, generateToneMaxNumFreq = 0, generateToneModes = 0,
               numTerminals = 0;
    };
    struct Device {
        QString path, name;
    };

    qint32 extensionWord(int i) const;
    void readCapabilities();
    void dispatch(quint32 hDevice, quint32 dwMsg, quint32 dwParam1, quint32 dwParam2 = 0);
    void onCallState(quint32 call, quint32 state);
    void releasePort();

    qint32 mLowAPI = Tapi::kLowestVersion;
    qint32 mHiAPI = 0x30000;
    qint32 mLastError = 0;
    qint32 mNumLines = 0;
    qint32 mCurrentLineID = 0;
    qint32 mhLine = 0;
    qint32 mhCall = 0;
    qint32 mhLineApp = 0;
    qint32 mHighestAPIVersion = 0;
    qint32 mMakeCallRequestID = 0;
    qint32 mDropCallRequestID = 0;
    bool mTables = false;   // per-line tables exist (Create found devices)
    std::vector<qint32> mLineAPIVersions;
    std::vector<std::array<qint32, 4>> mLineExtensionIDs;
    std::vector<Device> mDevices;
    Caps mCaps;
    ModemLine* mPort = nullptr;
};
