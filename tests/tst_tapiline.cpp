// The telephone line object over a modem played by the test through a pseudo-terminal pair.
#include "telephony/cTAPILine.h"
#include "platform/ModemLine.h"

#include "FakeModem.h"

#include <QTimer>
#include <QtTest>
#include <memory>

using namespace Tapi;

namespace {

// Every event of a line, in order, as text.
QStringList* recordEvents(cTAPILine* line)
{
    auto* log = new QStringList;
    QObject::connect(line, &QObject::destroyed, [log] { delete log; });
    QObject::connect(line, &cTAPILine::InfoCallerID, [log](const QString& n) { *log << "InfoCallerID:" + n; });
    QObject::connect(line, &cTAPILine::Disconnected, [log] { *log << "Disconnected"; });
    QObject::connect(line, &cTAPILine::Idle, [log] { *log << "Idle"; });
    QObject::connect(line, &cTAPILine::Connected, [log] { *log << "Connected"; });
    QObject::connect(line, &cTAPILine::LineClose, [log] { *log << "LineClose"; });
    QObject::connect(line, &cTAPILine::DropCallResult, [log](qint32 r) { *log << "DropCallResult:" + QString::number(r); });
    QObject::connect(line, &cTAPILine::MakeCallResult, [log](qint32 r) { *log << "MakeCallResult:" + QString::number(r); });
    return log;
}

// A line object opened on the modem as the settings dialog opens it.
QSharedPointer<cTAPILine> openOn(FakeModem& modem)
{
    useModems({modem.path()});
    auto line = QSharedPointer<cTAPILine>::create();
    if (!line->Create() || !line->OpenLine(LINECALLPRIVILEGE_OWNER, LINEMEDIAMODE_DATAMODEM)) return {};
    return line;
}

// The silence limit of a ringing call: long, so that no load on the machine ends a call the test is still
// working with; a test about the end by silence sets kShortSilenceMs before the rings it sends.
constexpr int kLongSilenceMs = 60000;
constexpr int kShortSilenceMs = 400;

void setSilence(int ms) { qputenv("DORVEX_MODEM_RING_SILENCE_MS", QByteArray::number(ms)); }

// The line's timer that ends a call after the silence limit, once a ring has started it; nullptr before.
QTimer* silenceTimer(cTAPILine* line, int ms)
{
    for (QTimer* t : line->findChildren<QTimer*>())
        if (t->isSingleShot() && t->interval() == ms && t->isActive()) return t;
    return nullptr;
}

int usageError(const std::function<void()>& f)
{
    try {
        f();
    } catch (const LineUsageError& e) {
        return e.number();
    }
    return 0;
}

}  // namespace

class TstTapiLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void newObjectDefaults();
    void createWithoutDevices();
    void createNegotiatesEachDevice();
    void openLineSetsUpModem_data();
    void openLineSetsUpModem();
    void openLineIsExclusive();
    void callerIdCall_data();
    void callerIdCall();
    void callWithoutCallerIdEndsAfterSilence();
    void unpluggedModemClosesLine();
    void releaseClosesLineEvenInsideHandler();
    void injectedMessages();
    void unavailableMembers();
    void errorStrings_data();
    void errorStrings();
    void errorTableComplete();
};

void TstTapiLine::initTestCase()
{
    qputenv("DORVEX_MODEM_SCAN", "0");   // the machine's own serial ports stay out of the tests
    qputenv("DORVEX_MODEM_PROBE_MS", "300");
}

void TstTapiLine::init() { setSilence(kLongSilenceMs); }

void TstTapiLine::newObjectDefaults()
{
    cTAPILine line;
    QCOMPARE(line.LowAPI(), 0x10003);
    QCOMPARE(line.HiAPI(), 0x30000);
    QCOMPARE(line.CurrentLineID(), 0);
    QCOMPARE(line.hLine(), 0);
    QCOMPARE(line.numLines(), 0);
    QCOMPARE(line.LastError(), 0);
    QVERIFY(line.LineName().isEmpty());
    QCOMPARE(line.mediamodes(), 0);
    // No per-line tables before a Create that found devices; no line number is valid.
    QCOMPARE(usageError([&] { line.NegotiatedAPIVersion(); }), 9);
    QCOMPARE(usageError([&] { line.ExtAPI_ID2(); }), 9);
    QCOMPARE(usageError([&] { line.OpenLine(4, 16); }), 9);
    QCOMPARE(usageError([&] { line.setCurrentLineID(0); }), 380);
    QCOMPARE(line.GetID(0, "comm/datamodem/portname"), QString());
    QVERIFY(!line.MakeCallAsynch("123"));   // no line open: fails without a code
    QVERIFY(!line.DropCallAsynch());
    QVERIFY(!line.CloseLine());
    QCOMPARE(line.LastError(), 0);
}

void TstTapiLine::createWithoutDevices()
{
    useModems({});
    cTAPILine line;
    QVERIFY(!line.Create());
    QCOMPARE(line.LastError(), 0);
    QCOMPARE(line.numLines(), 0);
    QCOMPARE(line.HiAPI(), 0x30000);
    QCOMPARE(usageError([&] { line.NegotiatedAPIVersion(); }), 9);

    // A registration that cannot agree on any version fails with its code, read once.
    cTAPILine low;
    low.setHiAPI(0x10002);
    QVERIFY(!low.Create());
    QCOMPARE(low.LastError(), LINEERR_INCOMPATIBLEAPIVERSION);
    QCOMPARE(low.LastError(), 0);
}

void TstTapiLine::createNegotiatesEachDevice()
{
    FakeModem a, b, silent(false);
    QVERIFY(a.ok() && b.ok() && silent.ok());
    useModems({a.path(), silent.path(), b.path(), "/dev/no-such-modem"});
    cTAPILine line;
    QVERIFY(line.Create());
    QCOMPARE(line.numLines(), 4);
    QCOMPARE(line.HiAPI(), 0x30000);
    QCOMPARE(line.NegotiatedAPIVersion(), 0x30000);
    QCOMPARE(line.LineName(), a.path());
    QCOMPARE(line.mediamodes(), LINEMEDIAMODE_DATAMODEM);
    QVERIFY(!line.LineSupportsVoiceCalls());
    QVERIFY(a.commands().contains("AT"));

    // A device that does not answer, or does not exist, negotiates no version; its capabilities
    // cannot be read, so the members keep the last line's values.
    line.setCurrentLineID(1);
    QCOMPARE(line.NegotiatedAPIVersion(), 0);
    QCOMPARE(line.ExtAPI_ID0(), 0);
    QCOMPARE(line.LineName(), a.path());
    QCOMPARE(line.LastError(), LINEERR_INCOMPATIBLEAPIVERSION);
    QVERIFY(!line.OpenLine(4, 16));
    QCOMPARE(line.LastError(), LINEERR_INCOMPATIBLEAPIVERSION);
    line.setCurrentLineID(3);
    QCOMPARE(line.NegotiatedAPIVersion(), 0);

    line.setCurrentLineID(2);
    QCOMPARE(line.NegotiatedAPIVersion(), 0x30000);
    QCOMPARE(line.LineName(), b.path());

    // Out of range: error 380, nothing changes.
    QCOMPARE(usageError([&] { line.setCurrentLineID(4); }), 380);
    QCOMPARE(usageError([&] { line.setCurrentLineID(-1); }), 380);
    QCOMPARE(line.CurrentLineID(), 2);
    QCOMPARE(line.LineName(), b.path());

    // A version range no modem speaks: registration works, every line is unusable.
    cTAPILine picky;
    picky.setLowAPI(0x30001);
    QVERIFY(picky.Create());
    QCOMPARE(picky.NegotiatedAPIVersion(), 0);
}

void TstTapiLine::openLineSetsUpModem_data()
{
    QTest::addColumn<QStringList>("refused");   // commands the modem answers with ERROR
    QTest::addColumn<QString>("enabledBy");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("voice modem") << QStringList{} << "AT+VCID=1" << QStringList{"ATS0=0", "AT+VCID=1"};
    QTest::newRow("#CID modem") << QStringList{"AT+VCID=1"} << "AT#CID=1"
                                << QStringList{"ATS0=0", "AT+VCID=1", "AT#CID=1"};
    QTest::newRow("%CCID modem") << QStringList{"AT+VCID=1", "AT#CID=1"} << "AT%CCID=1"
                                 << QStringList{"ATS0=0", "AT+VCID=1", "AT#CID=1", "AT%CCID=1"};
    QTest::newRow("no caller ID") << QStringList{"AT+VCID=1", "AT#CID=1", "AT%CCID=1"} << ""
                                  << QStringList{"ATS0=0", "AT+VCID=1", "AT#CID=1", "AT%CCID=1"};
}

void TstTapiLine::openLineSetsUpModem()
{
    QFETCH(QStringList, refused);
    QFETCH(QString, enabledBy);
    QFETCH(QStringList, sent);
    FakeModem modem;
    for (const QString& c : refused) modem.setReply(c.toLatin1(), "ERROR");
    auto line = openOn(modem);
    QVERIFY(line);
    QVERIFY(line->hLine() != 0);
    QCOMPARE(line->GetID(0, "comm/datamodem/portname"), modem.path());
    QTRY_COMPARE(modem.commands().mid(1), sent);   // after the probe's "AT"
    QTest::qWait(50);
    QCOMPARE(modem.commands().mid(1), sent);   // nothing more: in particular never "ATA"

    // Opening an open line changes nothing and leaves LastError alone.
    const qint32 h = line->hLine();
    QVERIFY(!line->OpenLine(4, 16));
    QCOMPARE(line->hLine(), h);
    QCOMPARE(line->LastError(), 0);
    Q_UNUSED(enabledBy);
}

void TstTapiLine::openLineIsExclusive()
{
    FakeModem modem;
    auto first = openOn(modem);
    QVERIFY(first);
    cTAPILine second;
    QVERIFY(second.Create());   // the open port does not answer a second prober
    QCOMPARE(second.NegotiatedAPIVersion(), 0);

    // Once the first object is released the port is free again.
    first.reset();
    QVERIFY(second.Create());
    QCOMPARE(second.NegotiatedAPIVersion(), 0x30000);
    QVERIFY(second.OpenLine(4, 16));
    cTAPILine third;
    QVERIFY(third.Create());
    QCOMPARE(third.NegotiatedAPIVersion(), 0);
    QVERIFY(!third.OpenLine(4, 16));

    // Bad open parameters are refused before the device is touched.
    QVERIFY(second.CloseLine());
    QVERIFY(!second.OpenLine(8, 16));
    QCOMPARE(second.LastError(), LINEERR_INVALPRIVSELECT);
    QVERIFY(!second.OpenLine(4, 0x20));
    QCOMPARE(second.LastError(), LINEERR_INVALMEDIAMODE);
}

void TstTapiLine::callerIdCall_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("number");
    QTest::newRow("spaces") << QByteArray("NMBR = 13912345678") << "13912345678";
    QTest::newRow("no spaces") << QByteArray("NMBR=075583221234") << "075583221234";
    QTest::newRow("as received") << QByteArray("NMBR = 0755-8322 1234") << "0755-8322 1234";
    QTest::newRow("private") << QByteArray("NMBR = P") << "";
    QTest::newRow("out of area") << QByteArray("NMBR=O") << "";
}

void TstTapiLine::callerIdCall()
{
    QFETCH(QByteArray, report);
    QFETCH(QString, number);
    FakeModem modem;
    auto line = openOn(modem);
    QVERIFY(line);
    QStringList* events = recordEvents(line.data());
    QTRY_VERIFY(modem.commands().contains("AT+VCID=1"));

    modem.send("RING");
    QTest::qWait(100);
    QCOMPARE(*events, QStringList());   // an offered call raises nothing
    modem.send("DATE = 0612");
    modem.send("TIME = 0930");
    modem.send(report);
    modem.send("NAME = WANG");
    QTRY_COMPARE(*events, QStringList{"InfoCallerID:" + number});
    modem.send("RING");
    modem.send("NO CARRIER");
    QTRY_COMPARE(*events, (QStringList{"InfoCallerID:" + number, "Disconnected", "DropCallResult:0", "Idle"}));
    QVERIFY(!modem.commands().contains("ATA"));
    QVERIFY(line->hLine() != 0);   // the line stays open for the next call

    // The next call gets its own number.
    events->clear();
    modem.send("RING");
    modem.send("NMBR = 5551234");
    QTRY_COMPARE(*events, QStringList{"InfoCallerID:5551234"});
}

void TstTapiLine::callWithoutCallerIdEndsAfterSilence()
{
    FakeModem modem;
    auto line = openOn(modem);
    QVERIFY(line);
    QStringList* events = recordEvents(line.data());
    // Every ring starts the silence limit again: the call stays offered while rings come. (A limit of 10 s:
    // its timer keeps to 5 % of it, and a fifth of it passes before the next ring.)
    const int limit = 10000;
    setSilence(limit);
    modem.send("RING");
    QTRY_VERIFY(silenceTimer(line.data(), limit));
    QTimer* silence = silenceTimer(line.data(), limit);
    QTRY_VERIFY_WITH_TIMEOUT(silence->remainingTime() < limit * 4 / 5, limit);
    const int later = silence->remainingTime();
    modem.send("RING");
    QTRY_VERIFY(silence->remainingTime() > later);
    QCOMPARE(*events, QStringList());
    // Then no ring for as long as the limit: the call ends.
    setSilence(kShortSilenceMs);
    modem.send("RING");
    QTRY_COMPARE(*events, (QStringList{"Disconnected", "DropCallResult:0", "Idle"}));
    QVERIFY(!modem.commands().contains("ATA"));
}

void TstTapiLine::unpluggedModemClosesLine()
{
    auto modem = std::make_unique<FakeModem>();
    auto line = openOn(*modem);
    QVERIFY(line);
    QStringList* events = recordEvents(line.data());
    setSilence(kShortSilenceMs);
    modem->send("RING");
    QTRY_VERIFY(silenceTimer(line.data(), kShortSilenceMs));   // ringing
    modem->unplug();
    QTRY_COMPARE(*events, QStringList{"LineClose"});
    QCOMPARE(line->hLine(), 0);
    QCOMPARE(line->GetID(0, "comm/datamodem/portname"), QString());
    modem.reset();
    QVERIFY(!line->OpenLine(4, 16));   // the device is gone
    QVERIFY(line->LastError() != 0);
    QTest::qWait(kShortSilenceMs + 50);   // past the silence limit of the call that was ringing
    QCOMPARE(*events, QStringList{"LineClose"});   // no ghost of it
}

void TstTapiLine::releaseClosesLineEvenInsideHandler()
{
    FakeModem modem;
    QSharedPointer<cTAPILine> holder = openOn(modem);
    QVERIFY(holder);
    // The handler replaces the object, as reloading the settings dialog does.
    QString seen;
    QObject::connect(holder.data(), &cTAPILine::InfoCallerID, [&](const QString& n) {
        seen = n;
        holder->Teardown();
        holder.reset();
        holder = QSharedPointer<cTAPILine>::create();
        QVERIFY(holder->Create());
        QCOMPARE(holder->NegotiatedAPIVersion(), 0x30000);   // the old port is free already
        QVERIFY(holder->OpenLine(4, 16));
    });
    modem.send("RING");
    modem.send("NMBR = 88886666");
    modem.send("RING");
    QTRY_COMPARE(seen, QString("88886666"));
    QVERIFY(holder->hLine() != 0);
    QStringList* events = recordEvents(holder.data());
    modem.send("NMBR = 12345");
    QTRY_COMPARE(*events, QStringList{"InfoCallerID:12345"});
}

void TstTapiLine::injectedMessages()
{
    FakeModem modem;
    auto line = openOn(modem);
    QVERIFY(line);
    QStringList* events = recordEvents(line.data());
    modem.send("RING");
    modem.send("NMBR = 5550001");
    QTRY_COMPARE(*events, QStringList{"InfoCallerID:5550001"});
    events->clear();

    // Caller ID reported together with another change, and unknown replies or messages: nothing.
    line->HandleLineMessage(1, LINE_CALLINFO, LINECALLINFOSTATE_CALLERID | 0x1, 0, 0);
    line->HandleLineMessage(quint32(line->hLine()), LINE_REPLY, 777, 0, 0);
    line->HandleLineMessage(1, 99, 0, 0, 0);
    line->HandleLineMessage(1, LINE_CALLSTATE, 0x8, 0, 0);   // dial tone
    QCOMPARE(*events, QStringList());
    // The caller ID is read from the call stored last: a call unknown to the line gives "".
    line->HandleLineMessage(42, LINE_CALLSTATE, LINECALLSTATE_OFFERING, 0, 0);
    line->HandleLineMessage(42, LINE_CALLINFO, LINECALLINFOSTATE_CALLERID, 0, 0);
    QCOMPARE(*events, QStringList{"InfoCallerID:"});
    line->HandleLineMessage(42, LINE_CALLSTATE, LINECALLSTATE_CONNECTED, 0, 0);
    line->HandleLineMessage(42, LINE_CALLSTATE, LINECALLSTATE_IDLE, 0, 0);
    QCOMPARE(*events, (QStringList{"InfoCallerID:", "Connected", "Idle"}));

    // The telephony side closes the line: it is forgotten and can be opened again.
    events->clear();
    line->HandleLineMessage(quint32(line->hLine()), LINE_CLOSE, 0, 0, 0);
    QCOMPARE(*events, QStringList{"LineClose"});
    QCOMPARE(line->hLine(), 0);
    QVERIFY(line->OpenLine(4, 16));
    modem.send("RING");
    modem.send("NMBR=5550002");
    QTRY_COMPARE(*events, (QStringList{"LineClose", "InfoCallerID:5550002"}));
}

void TstTapiLine::unavailableMembers()
{
    FakeModem modem;
    auto line = openOn(modem);
    QVERIFY(line);
    QVERIFY(!line->MakeCallAsynch("5551234"));
    QCOMPARE(line->LastError(), LINEERR_OPERATIONUNAVAIL);
    QVERIFY(!line->ConfigDialog(nullptr, "comm/datamodem"));
    QCOMPARE(line->LastError(), LINEERR_OPERATIONUNAVAIL);
    QVERIFY(!line->DialingPropertiesDialog(nullptr, ""));
    QVERIFY(!line->PaintDevIcon(nullptr, 0, 0, 32, 32));
    QCOMPARE(line->LastError(), LINEERR_OPERATIONUNAVAIL);
    QCOMPARE(line->LastError(), 0);
    QCOMPARE(line->GetID(0, "tapi/line"), QString());
    QVERIFY(line->CloseLine());
    QCOMPARE(line->hLine(), 0);
    QVERIFY(!line->CloseLine());
}

void TstTapiLine::errorStrings_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0u << "Unknown Error";
    QTest::newRow("first") << 0x80000001u << "Allocated";
    QTest::newRow("gap 04") << 0x80000004u << "Unknown Error";
    QTest::newRow("05") << 0x80000005u << "Call UnAvail";
    QTest::newRow("24") << 0x80000024u << "Invalid Device Handle";
    QTest::newRow("gap 25") << 0x80000025u << "Unknown Error";
    QTest::newRow("26") << 0x80000026u << "Invalid Digit List";
    QTest::newRow("30") << 0x80000030u << "Invalid Message ID";
    QTest::newRow("gap 31") << 0x80000031u << "Unknown Error";
    QTest::newRow("32") << 0x80000032u << "Invalid Param";
    QTest::newRow("49") << 0x80000049u << "Operation Unavailable";
    QTest::newRow("4E") << 0x8000004Eu << "Target Not found";
    QTest::newRow("51") << 0x80000051u << "UserUser Info Too Big";
    QTest::newRow("last") << 0x80000056u << "No Multiple Instance";
    QTest::newRow("past the end") << 0x80000057u << "Unknown Error";
    QTest::newRow("positive") << 0x00000001u << "Unknown Error";
}

void TstTapiLine::errorStrings()
{
    QFETCH(quint32, code);
    QFETCH(QString, text);
    QCOMPARE(cTAPILine::ErrorString(qint32(code)), text);
}

void TstTapiLine::errorTableComplete()
{
    // Every code from 0x80000001 to 0x80000056 but the three gaps has a text of its own.
    QSet<QString> texts;
    for (quint32 c = 0x80000001u; c <= 0x80000056u; ++c)
        if (c != 0x80000004u && c != 0x80000025u && c != 0x80000031u) texts << cTAPILine::ErrorString(qint32(c));
    QCOMPARE(texts.size(), 83);
    QVERIFY(!texts.contains("Unknown Error"));
}

QTEST_MAIN(TstTapiLine)
#include "tst_tapiline.moc"
