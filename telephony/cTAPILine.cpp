/*
 * Presents serial caller-ID modems as telephone lines, with registration, per-line version tables,
 * capabilities, open/close and call events. Create lists the ModemLine devices, probes them all
 * and records a negotiated version for each device that answered. setCurrentLineID then selects a
 * line and reads its capabilities, and OpenLine opens that line's port. Port signals become line
 * messages through dispatch, then HandleLineMessage and onCallState, which track the current call
 * and emit the public signals. Failures store a code for LastError, while misuse (no tables, bad
 * line number) throws LineUsageError. Create must come before line selection or opening, and the
 * object must be owned by a QSharedPointer once a line is open.
 */
#include "cTAPILine.h"

#include "platform/ModemLine.h"

#include <QHash>
#include <algorithm>

using namespace Tapi;

namespace {

// Counters shared by all instances; pre-increment from zero makes every handle non-zero, and zero
// means none.
qint32 gLastLineApp = 0;   // registration handles
qint32 gLastLine = 0;      // open-line handles

// Maps a port-open failure to a line error; any reason other than the two listed becomes a general
// failure.
qint32 openErrorCode(ModemLine::OpenError e)
{
    switch (e) {
    case ModemLine::NoDevice: return LINEERR_NODEVICE;
    case ModemLine::InUse: return LINEERR_ALLOCATED;
    default: return LINEERR_OPERATIONFAILED;
    }
}

}  // namespace

// The message text follows the number, and mNumber keeps the number itself for callers.
LineUsageError::LineUsageError(int number)
    : std::runtime_error(number == InvalidPropertyValue ? "Invalid property value"
                         : number == SubscriptOutOfRange ? "Subscript out of range"
                                                         : "Line usage error"),
      mNumber(number)
{
}

cTAPILine::cTAPILine(QObject* parent) : QObject(parent) {}

cTAPILine::~cTAPILine() { Teardown(); }

qint32 cTAPILine::LastError()
{
    // The code is cleared once read: after a failed OpenLine, the first call returns its code and
    // the next returns 0.
    const qint32 e = mLastError;
    mLastError = 0;
    return e;
}

bool cTAPILine::Create()
{
    // Re-registering closes any open line and call first.
    if (mhLineApp) Teardown();
    // The tables are cleared before any early return, so a failed Create leaves
    // NegotiatedAPIVersion throwing instead of reading stale entries.
    mTables = false;
    mLineAPIVersions.clear();
    mLineExtensionIDs.clear();
    mDevices.clear();
    mNumLines = 0;

    if (mHiAPI < kLowestVersion) {   // the registration itself needs a version this layer speaks
        mLastError = LINEERR_INCOMPATIBLEAPIVERSION;
        return false;
    }
    mhLineApp = ++gLastLineApp;
    mHiAPI = kHighestVersion;   // the highest version the telephony layer supports

    for (const ModemLine::Device& d : ModemLine::devices()) mDevices.push_back({d.path, d.name});
    mNumLines = qint32(mDevices.size());
    // With no devices the registration handle stays set but no tables exist, so line selection
    // throws.
    if (mNumLines < 1) return false;

    mTables = true;
    mLineAPIVersions.assign(size_t(mNumLines), 0);
    mLineExtensionIDs.assign(size_t(mNumLines), {0, 0, 0, 0});
    // Keeps the selection inside the new list if it got shorter since the last Create.
    if (mCurrentLineID >= mNumLines) mCurrentLineID = 0;
    // If the requested range is empty, no device is probed and every line keeps version 0.
    const bool rangeOk = mLowAPI <= mHiAPI && mLowAPI <= kHighestVersion;
    QStringList paths;
    for (const Device& d : mDevices) paths << d.path;
    // A device that does not answer the modem's "AT" negotiates no version. All are asked at once: ports
    // with nothing attached cost one time-out together.
    const QList<bool> answered = rangeOk ? ModemLine::probeAll(paths) : QList<bool>(paths.size(), false);
    for (qint32 i = 0; i < mNumLines; ++i) {
        // value() treats a missing answer as no answer, should the probe return fewer results than
        // paths.
        if (!answered.value(i, false)) continue;
        const qint32 v = std::min(mHiAPI, kHighestVersion);
        mLineAPIVersions[size_t(i)] = v;   // modems carry no extension: the identifier stays zero
        if (v > mHighestAPIVersion) mHighestAPIVersion = v;
    }
    // Refreshes mCaps for the line that is still selected.
    readCapabilities();
    return true;
}

void cTAPILine::readCapabilities()
{
    // Does nothing before tables exist; for a line with version 0 it records an error and keeps
    // the previous capabilities.
    if (!mTables || mCurrentLineID < 0 || mCurrentLineID >= mNumLines) return;
    if (mLineAPIVersions[size_t(mCurrentLineID)] == 0) {
        mLastError = LINEERR_INCOMPATIBLEAPIVERSION;
        return;
    }
    const Device& d = mDevices[size_t(mCurrentLineID)];
    mCaps.lineName = d.name;
    mCaps.providerInfo = QStringLiteral("AT caller-ID modem");
    mCaps.switchInfo.clear();
    // Derived from the device path and masked to 31 bits, so the value is never negative.
    mCaps.permanentLineID = qint32(qHash(d.path) & 0x7fffffff);
    mCaps.stringFormat = STRINGFORMAT_ASCII;
    mCaps.numAddresses = 1;
    mCaps.maxDataRate = 115200;
    mCaps.bearerModes = LINEBEARERMODE_VOICE;
    mCaps.addressModes = LINEADDRESSMODE_ADDRESSID;
    mCaps.mediaModes = LINEMEDIAMODE_DATAMODEM;
    mCaps.generateToneMaxNumFreq = 0;
    mCaps.generateToneModes = 0;
    mCaps.numTerminals = 0;
}

void cTAPILine::setCurrentLineID(qint32 id)
{
    // Example: with 3 lines, ids 0 to 2 are accepted and 3 throws; with no lines, every id throws.
    if (id < 0 || id > mNumLines - 1) throw LineUsageError(LineUsageError::InvalidPropertyValue);
    mCurrentLineID = id;
    readCapabilities();
}

qint32 cTAPILine::NegotiatedAPIVersion() const
{
    // Throws until a Create has built the tables.
    if (!mTables || mCurrentLineID >= qint32(mLineAPIVersions.size()))
        throw LineUsageError(LineUsageError::SubscriptOutOfRange);
    return mLineAPIVersions[size_t(mCurrentLineID)];
}

qint32 cTAPILine::extensionWord(int i) const
{
    if (!mTables || mCurrentLineID >= qint32(mLineExtensionIDs.size()))
        throw LineUsageError(LineUsageError::SubscriptOutOfRange);
    // Create fills every extension identifier with zeros, so each word read here is 0.
    return mLineExtensionIDs[size_t(mCurrentLineID)][size_t(i)];
}

bool cTAPILine::LineSupportsVoiceCalls() const
{
    // Requires both the voice bearer bit and the interactive-voice media bit.
    return (mCaps.bearerModes & LINEBEARERMODE_VOICE) && (mCaps.mediaModes & LINEMEDIAMODE_INTERACTIVEVOICE);
}

QString cTAPILine::DevicePath(qint32 lineID) const
{
    return lineID >= 0 && lineID < qint32(mDevices.size()) ? mDevices[size_t(lineID)].path : QString();
}

bool cTAPILine::OpenLine(qint32 privileges, qint32 mediamodes)
{
    // A line that is already open returns false without recording an error.
    if (mhLine) return false;
    if (!mTables) throw LineUsageError(LineUsageError::SubscriptOutOfRange);
    if (mLineAPIVersions[size_t(mCurrentLineID)] == 0) {
        mLastError = LINEERR_INCOMPATIBLEAPIVERSION;
        return false;
    }
    // Only these four privilege combinations are accepted.
    if (privileges != LINECALLPRIVILEGE_NONE && privileges != LINECALLPRIVILEGE_MONITOR &&
        privileges != LINECALLPRIVILEGE_OWNER && privileges != (LINECALLPRIVILEGE_MONITOR | LINECALLPRIVILEGE_OWNER)) {
        mLastError = LINEERR_INVALPRIVSELECT;
        return false;
    }
    // The owner privilege needs a media mask of data-modem bits and nothing else; Form_Load's
    // OWNER with DATAMODEM passes.
    if ((privileges & LINECALLPRIVILEGE_OWNER) && (mediamodes == 0 || (mediamodes & ~LINEMEDIAMODE_DATAMODEM))) {
        mLastError = LINEERR_INVALMEDIAMODE;
        return false;
    }
    // The port is parented to this object; when opening fails it is deleted here and the failure
    // reason becomes the error code.
    auto* port = new ModemLine(this);
    ModemLine::OpenError err = ModemLine::NoError;
    if (!port->open(mDevices[size_t(mCurrentLineID)].path, &err)) {
        delete port;
        mLastError = openErrorCode(err);
        return false;
    }
    mPort = port;
    // Call events carry the port's call number as the device, while replies and close carry the
    // line handle.
    connect(port, &ModemLine::callOffered, this, [this](int c) { dispatch(quint32(c), LINE_CALLSTATE, LINECALLSTATE_OFFERING); });
    connect(port, &ModemLine::callerIdReceived, this, [this](int c) { dispatch(quint32(c), LINE_CALLINFO, LINECALLINFOSTATE_CALLERID); });
    connect(port, &ModemLine::callDisconnected, this, [this](int c) { dispatch(quint32(c), LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED); });
    connect(port, &ModemLine::callIdle, this, [this](int c) { dispatch(quint32(c), LINE_CALLSTATE, LINECALLSTATE_IDLE); });
    connect(port, &ModemLine::requestCompleted, this, [this](int id, int r) { dispatch(quint32(mhLine), LINE_REPLY, quint32(id), quint32(r)); });
    connect(port, &ModemLine::lineClosed, this, [this] { dispatch(quint32(mhLine), LINE_CLOSE, 0); });
    mhLine = ++gLastLine;
    return true;
}

void cTAPILine::dispatch(quint32 hDevice, quint32 dwMsg, quint32 dwParam1, quint32 dwParam2)
{
    // Keeps the object alive while its event handlers run, even when one of them replaces it.
    const QSharedPointer<cTAPILine> keep = sharedFromThis();
    HandleLineMessage(hDevice, dwMsg, dwParam1, dwParam2, 0);
}

void cTAPILine::HandleLineMessage(quint32 hDevice, quint32 dwMsg, quint32 dwParam1, quint32 dwParam2, quint32)
{
    switch (dwMsg) {
    case LINE_CALLINFO:
        // Reports only a change of the caller ID alone; other call-info changes are ignored.
        if (dwParam1 != LINECALLINFOSTATE_CALLERID) return;   // only a change of the caller ID alone
        // The number of the call offered last, as the line reported it.
        emit InfoCallerID(mPort && mhCall ? mPort->callerId(mhCall) : QString());
        return;
    case LINE_CALLSTATE:
        onCallState(hDevice, dwParam1);
        return;
    case LINE_CLOSE:
        // The handles are cleared before LineClose is emitted, so its handlers see the line as
        // closed.
        releasePort();
        mhLine = 0;
        mhCall = 0;
        emit LineClose();
        return;
    case LINE_REPLY: {
        const qint32 id = qint32(dwParam1), result = qint32(dwParam2);
        // The pending request IDs are 0 when nothing is pending, so a reply with ID 0 must not
        // match them.
        if (id == 0) return;
        if (id == mMakeCallRequestID) {
            mMakeCallRequestID = 0;
            // A failed outgoing call closes the line before its result is reported.
            if (result != 0) CloseLine();
            emit MakeCallResult(result);
        } else if (id == mDropCallRequestID) {
            mDropCallRequestID = 0;
            emit DropCallResult(result);
        }
        return;
    }
    default:
        return;
    }
}

void cTAPILine::onCallState(quint32 call, quint32 state)
{
    switch (state) {
    case LINECALLSTATE_IDLE:
        // The port frees the call before the handle is cleared.
        if (mPort) mPort->deallocate(int(call));
        mhCall = 0;
        emit Idle();
        break;
    case LINECALLSTATE_OFFERING:
        // The offered call becomes current, and caller ID and DropCallAsynch act on it.
        mhCall = qint32(call);   // neither accepted nor answered
        break;
    case LINECALLSTATE_CONNECTED:
        emit Connected();
        break;
    case LINECALLSTATE_DISCONNECTED:
        // Drops the call at the port before Disconnected is emitted.
        DropCallAsynch();
        emit Disconnected();
        break;
    default:
        break;
    }
}

bool cTAPILine::MakeCallAsynch(const QString&)
{
    if (!mhLine) return false;
    // Records an error only when a line is open; both paths return false.
    mLastError = LINEERR_OPERATIONUNAVAIL;   // a caller-ID modem line places no calls
    return false;
}

bool cTAPILine::DropCallAsynch()
{
    if (!mhCall) return false;
    if (!mPort) {
        mLastError = LINEERR_INVALCALLHANDLE;
        return false;
    }
    // The request ID lets the LINE_REPLY with that ID emit DropCallResult. The call handle is
    // cleared at once, without waiting for the reply.
    mDropCallRequestID = mPort->drop(mhCall);
    mhCall = 0;
    return true;
}

bool cTAPILine::CloseLine()
{
    // Returns false when no line is open.
    if (!mhLine) return false;
    releasePort();
    mhLine = 0;
    mhCall = 0;
    return true;
}

void cTAPILine::releasePort()
{
    if (!mPort) return;
    // Disconnecting first keeps the port's close() from sending lineClosed back into dispatch.
    disconnect(mPort, nullptr, this, nullptr);
    mPort->close();
    mPort->deleteLater();   // it may be the sender of the message being handled
    mPort = nullptr;
}

bool cTAPILine::ConfigDialog(QWidget*, const QString&)
{
    // Not offered for modem lines; it always fails with operation-unavailable.
    mLastError = LINEERR_OPERATIONUNAVAIL;
    return false;
}

bool cTAPILine::DialingPropertiesDialog(QWidget*, const QString&)
{
    mLastError = LINEERR_OPERATIONUNAVAIL;
    return false;
}

bool cTAPILine::PaintDevIcon(QPainter*, int, int, int, int)
{
    mLastError = LINEERR_OPERATIONUNAVAIL;
    return false;
}

QString cTAPILine::GetID(qint32, const QString& szClass)
{
    if (!mhLine || !mPort) return QString();
    // Only the port-name class yields a value (the port path), and only while the line is open.
    return szClass == QLatin1String("comm/datamodem/portname") ? mPort->path() : QString();
}

void cTAPILine::Teardown()
{
    // A pending call is released at the port before the line closes. A second Teardown finds every
    // handle at zero and does nothing.
    if (mhCall) {
        if (mPort) mPort->deallocate(mhCall);
        mhCall = 0;
    }
    if (mhLine) CloseLine();
    mhLineApp = 0;
}

QString cTAPILine::ErrorString(qint32 errCode)
{
    // Built once, on the first call: table index i maps to code 0x80000000 + i, and null slots get
    // no entry.
    static const QHash<quint32, const char*> texts = [] {
        static const char* const table[] = {
            nullptr, "Allocated", "Bad Device ID", "Bearer Mode Unavail", nullptr, "Call UnAvail",
            "Completion Overrun", "Conference Full", "Dial Billing", "Dial Dialtone", "Dial Prompt", "Dial Quiet",
            "Incompatible API Version", "Incompatible Ext Version", "Ini File Corrupt", "In Use",
            "Invalid Address", "Invalid Address ID", "Invalid Address Mode", "Invalid Address State",
            "Invalid App Handle", "Invalid App Name", "Invalid Bearer Mode", "Invalid Call Completion Mode",
            "Invalid Call Handle", "Invalid Call Params", "Invalid Call Privilege", "Invalid Call Select",
            "Invalid Call State", "Invalid Call State List", "Invalid Card", "Invalid Completion ID",
            "Invalid Conf Call Handle", "Invalid Consult Call Handle", "Invalid Country Code",
            "Invalid Device Class", "Invalid Device Handle", nullptr, "Invalid Digit List", "Invalid Digit Mode",
            "Invalid Digits", "Invalid Ext Version", "Invalid Group ID", "Invalid Line Handle",
            "Invalid Line State", "Invalid Location", "Invalid Media List", "Invalid Media Mode",
            "Invalid Message ID", nullptr, "Invalid Param", "Invalid Park ID", "Invalid Park Mode",
            "Invalid Pointer", "Invalid Priv Select", "Invalid Rate", "Invalid Request Mode",
            "Invalid Terminal ID", "Invalid Terminal Mode", "Invalid Time Out", "Invalid Tone",
            "Invalid Tone List", "Invalid Tone Mode", "Invalid Transfer Mode", "Line Mapper Failed",
            "No Conference", "No Device", "No Driver", "No Memory", "No Request", "Not Owner", "Not Registered",
            "Operation Failed", "Operation Unavailable", "Rate Unavailable", "Resource Unavailable",
            "Request Overrun", "Structure Too Small", "Target Not found", "Target Self", "Uninitialized",
            "UserUser Info Too Big", "Re-init", "Address Blocked", "Billing Rejected", "Invalid Feature",
            "No Multiple Instance"};
        static_assert(sizeof table / sizeof table[0] == 0x57, "one entry per code 0x00..0x56");
        QHash<quint32, const char*> h;
        for (quint32 i = 0; i < 0x57; ++i)
            if (table[i]) h.insert(0x80000000u + i, table[i]);
        return h;
    }();
    // Example: 0x80000001 gives "Allocated", while a null slot or any code outside the table gives
    // "Unknown Error".
    const char* t = texts.value(quint32(errCode), nullptr);
    return QString::fromLatin1(t ? t : "Unknown Error");
}
