// The settings dialog: what its loading shows and opens, what OK stores, and how reloading replaces the
// telephone line. Two modems and a device that does not answer stand in for the serial ports.
#include "FakeModem.h"
#include "TestDb.h"
#include "shell/frmSystemSetup.h"
#include "mDatabase.h"
#include "platform/ModemLine.h"
#include "platform/MsgBox.h"
#include "telephony/cTAPILine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>
#include <memory>

namespace {

QString stored(const QString& name)
{
    RecordSetPtr rs = OpenRecordset(Sql("SELECT myValue FROM SysValue WHERE Name=?", {name}));
    if (!rs || rs->isEOF()) return QStringLiteral("<none>");
    return rs->text(QStringLiteral("myValue"));
}

qint64 sysValueRows()
{
    RecordSetPtr rs = OpenRecordset(Sql("SELECT COUNT(*) AS N FROM SysValue"));
    return rs && !rs->isEOF() ? rs->text(QStringLiteral("N")).toLongLong() : -1;
}

QString ticks(const frmSystemSetup& d)
{
    QString t;
    for (QCheckBox* b : {d.chkAutoDo[0], d.chkAutoDo[1], d.chkAutoDo[2], d.chkSearchAddress, d.chkAutoDataRefresh})
        t += b->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    return t;
}

const char* const kNames[8] = {"AutoOutAmount", "AutoInMoney",  "AutoInContainer", "SearchAddress",
                               "AutoDataRefresh", "ModemIndex", "AreaCode",        "NumberLen"};

}  // namespace

class TstSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loading_data();
    void loading();
    void okStoresAsTyped_data();
    void okStoresAsTyped();
    void reloadingReplacesLine();
    void noLineDevices();
    void silentPortsDoNotAddUp();

private:
    std::unique_ptr<FakeModem> mA, mSilent, mB;
};

void TstSettings::initTestCase()
{
    qputenv("DORVEX_MODEM_PROBE_MS", "200");
    mA = std::make_unique<FakeModem>();
    mSilent = std::make_unique<FakeModem>(false);
    mB = std::make_unique<FakeModem>();
    QVERIFY(mA->ok() && mSilent->ok() && mB->ok());
}

void TstSettings::init()
{
    DORVEX_USE_DB(TestDb::Engine::SQLite);
    MsgBox::startRecording();
    useModems({mA->path(), mSilent->path(), mB->path()});
}

void TstSettings::cleanup()
{
    QCOMPARE(int(MsgBox::recorded().size()), 0);   // the dialog shows no box of its own
    MsgBox::stopRecording();
}

void TstSettings::loading_data()
{
    // Stored values ("<none>": no row) and what the loaded dialog shows and opens.
    QTest::addColumn<QStringList>("values");   // in the order of kNames
    QTest::addColumn<QString>("ticks");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("openedModem");   // 0: none, 1: A, 2: B
    QTest::addColumn<QString>("areaCode");
    QTest::addColumn<QString>("numberLen");
    const QString none = QStringLiteral("<none>");
    const QStringList noFlags{none, none, none, none, none};
    QTest::newRow("nothing stored") << (noFlags + QStringList{none, none, none}) << "00000" << 0 << 1 << "0" << "0";
    QTest::newRow("flags need exactly 1") << QStringList{"1", "0", " 1", "yes", "1", "0", "", ""} << "10001" << 0 << 1
                                          << "0" << "0";
    QTest::newRow("all ticked, second line") << QStringList{"1", "1", "1", "1", "1", "1", "21", "8"} << "11111" << 1
                                             << 2 << "21" << "8";
    QTest::newRow("no line chosen") << (noFlags + QStringList{"-1", "010", "7"}) << "00000" << -1 << 0 << "10" << "7";
    QTest::newRow("position beyond the list") << (noFlags + QStringList{"2", "0755", "-3"}) << "00000" << -1 << 0
                                              << "755" << "7";
    QTest::newRow("leading number rule") << (noFlags + QStringList{"1.5abc", "abc", "8 digits"}) << "00000" << -1 << 0
                                         << "0" << "8";
    QTest::newRow("half rounds to even") << (noFlags + QStringList{"0.5", " 755x", "7.5"}) << "00000" << 0 << 1
                                         << "755" << "8";
    QTest::newRow("beyond 16 bits") << (noFlags + QStringList{"70000", "40000", "99999"}) << "00000" << -1 << 0 << ""
                                    << "7";
}

void TstSettings::loading()
{
    QFETCH(QStringList, values);
    QFETCH(QString, ticks);
    QFETCH(int, selected);
    QFETCH(int, openedModem);
    QFETCH(QString, areaCode);
    QFETCH(QString, numberLen);
    for (int i = 0; i < 8; ++i)
        if (values[i] != QLatin1String("<none>")) SetSysValue(QString::fromLatin1(kNames[i]), values[i]);

    frmSystemSetup dlg;
    dlg.EnsureLoaded();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(::ticks(dlg), ticks);
    // The line that does not answer is left out: positions and device numbers differ.
    QCOMPARE(dlg.cboModem->count(), 2);
    QCOMPARE(dlg.cboModem->itemText(0), mA->path());
    QCOMPARE(dlg.cboModem->itemData(0).toInt(), 0);
    QCOMPARE(dlg.cboModem->itemText(1), mB->path());
    QCOMPARE(dlg.cboModem->itemData(1).toInt(), 2);
    QCOMPARE(dlg.cboModem->currentIndex(), selected);
    cTAPILine* line = dlg.Tapiline();
    QVERIFY(line);
    const QString opened = line->GetID(0, QStringLiteral("comm/datamodem/portname"));
    QCOMPARE(opened, openedModem == 0 ? QString() : openedModem == 1 ? mA->path() : mB->path());
    QCOMPARE(dlg.txtAreaCode->text(), areaCode);
    QCOMPARE(dlg.txtNumberLen->text(), numberLen);
}

void TstSettings::okStoresAsTyped_data()
{
    QTest::addColumn<QStringList>("before");   // ModemIndex, AreaCode, NumberLen stored before loading
    QTest::addColumn<int>("select");           // -2: leave the loaded choice
    QTest::addColumn<QString>("areaCode");     // typed; "<loaded>": leave the loaded text
    QTest::addColumn<QString>("numberLen");
    QTest::addColumn<QStringList>("after");    // the eight stored values
    QTest::newRow("fresh database") << QStringList{} << -2 << "<loaded>" << "<loaded>"
                                    << QStringList{"1", "0", "1", "0", "0", "0", "0", "0"};
    QTest::newRow("typed as is") << QStringList{} << 1 << "0755" << "abc"
                                 << QStringList{"1", "0", "1", "0", "0", "1", "0755", "abc"};
    QTest::newRow("no line stays none") << QStringList{"-1", "0755", "-3"} << -2 << "<loaded>" << "<loaded>"
                                        << QStringList{"1", "0", "1", "0", "0", "-1", "755", "7"};
    QTest::newRow("empty boxes") << QStringList{"0", "", ""} << -1 << "" << ""
                                 << QStringList{"1", "0", "1", "0", "0", "-1", "", ""};
}

void TstSettings::okStoresAsTyped()
{
    QFETCH(QStringList, before);
    QFETCH(int, select);
    QFETCH(QString, areaCode);
    QFETCH(QString, numberLen);
    QFETCH(QStringList, after);
    for (int i = 0; i < before.size(); ++i) SetSysValue(QString::fromLatin1(kNames[5 + i]), before[i]);

    frmSystemSetup dlg;
    dlg.EnsureLoaded();
    dlg.chkAutoDo[0]->setChecked(true);   // "自动全额收款" is AutoOutAmount
    dlg.chkAutoDo[2]->setChecked(true);
    if (select != -2) dlg.cboModem->setCurrentIndex(select);
    if (areaCode != QLatin1String("<loaded>")) dlg.txtAreaCode->setText(areaCode);
    if (numberLen != QLatin1String("<loaded>")) dlg.txtNumberLen->setText(numberLen);
    const QString openBefore = dlg.Tapiline()->GetID(0, QStringLiteral("comm/datamodem/portname"));
    dlg.btnOk_Click();
    QVERIFY(!dlg.IsLoaded());
    QCOMPARE(dlg.Tapiline()->GetID(0, QStringLiteral("comm/datamodem/portname")), openBefore);   // not switched
    QStringList got;
    for (const char* n : kNames) got << stored(QString::fromLatin1(n));
    QCOMPARE(got, after);

    // Loading and saving again updates the rows and adds none.
    dlg.EnsureLoaded();
    dlg.btnOk_Click();
    QCOMPARE(sysValueRows(), 8);
}

void TstSettings::reloadingReplacesLine()
{
    frmSystemSetup dlg;
    QList<cTAPILine*> lines;
    QStringList numbers;
    connect(&dlg, &frmSystemSetup::TapilineChanged, this, [&](cTAPILine* line) {
        lines << line;
        connect(line, &cTAPILine::InfoCallerID, this, [&numbers](const QString& n) { numbers << n; });
    });
    dlg.EnsureLoaded();   // at start, hidden
    QCOMPARE(lines.size(), 1);
    QCOMPARE(dlg.Tapiline(), lines[0]);
    QCOMPARE(dlg.Tapiline()->GetID(0, QStringLiteral("comm/datamodem/portname")), mA->path());
    mA->send("RING");
    mA->send("NMBR = 13800001111");
    QTRY_COMPARE(numbers, QStringList{"13800001111"});

    // The first showing shows the dialog as loaded at start; choosing line B and OK does not switch.
    Modal::setHandler([](QWidget* w) {
        auto* d = qobject_cast<frmSystemSetup*>(w);
        d->cboModem->setCurrentIndex(1);
        d->btnOk_Click();
        return 1;
    });
    Modal::Exec(&dlg);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(stored("ModemIndex"), QString("1"));
    QCOMPARE(dlg.Tapiline()->GetID(0, QStringLiteral("comm/datamodem/portname")), mA->path());

    // The next showing loads anew, even when cancelled: the old line is released and its port closed,
    // and the stored line B opens.
    QPointer<cTAPILine> old = lines[0];
    Modal::setHandler([](QWidget* w) {
        qobject_cast<frmSystemSetup*>(w)->btnCancel_Click();
        return 0;
    });
    Modal::Exec(&dlg);
    Modal::setHandler(nullptr);
    QCOMPARE(lines.size(), 2);
    QVERIFY(old.isNull());
    QCOMPARE(dlg.Tapiline(), lines[1]);
    QCOMPARE(dlg.Tapiline()->GetID(0, QStringLiteral("comm/datamodem/portname")), mB->path());
    QVERIFY(ModemLine::probe(mA->path()));   // the old port is closed and free
    mB->send("RING");
    mB->send("NMBR=02087654321");
    QTRY_COMPARE(numbers, (QStringList{"13800001111", "02087654321"}));
}

void TstSettings::noLineDevices()
{
    useModems({});
    SetSysValue(QStringLiteral("SearchAddress"), QStringLiteral("1"));
    SetSysValue(QStringLiteral("NumberLen"), QStringLiteral("8"));
    frmSystemSetup dlg;
    dlg.EnsureLoaded();
    QCOMPARE(dlg.cboModem->count(), 0);
    QCOMPARE(dlg.cboModem->currentIndex(), -1);
    QCOMPARE(dlg.Tapiline()->hLine(), 0);
    QCOMPARE(::ticks(dlg), QString("00010"));
    QCOMPARE(dlg.txtNumberLen->text(), QString("8"));
    dlg.btnOk_Click();
    QCOMPARE(stored("ModemIndex"), QString("-1"));
}

void TstSettings::silentPortsDoNotAddUp()
{
    // Serial ports with nothing attached never answer "AT". The main window loads the dialog at start and
    // every opening loads it again, so their time-outs must not add up: the whole loading stays within
    // about one probe time-out, however many such ports the workstation has.
    std::vector<std::unique_ptr<FakeModem>> silent;
    QStringList paths{mA->path()};
    for (int i = 0; i < 4; ++i) {
        silent.push_back(std::make_unique<FakeModem>(false));
        QVERIFY(silent.back()->ok());
        paths << silent.back()->path();
    }
    useModems(paths);
    const int probeMs = 1500;   // long enough that a busy machine cannot blur one time-out and four
    qputenv("DORVEX_MODEM_PROBE_MS", QByteArray::number(probeMs));
    frmSystemSetup dlg;
    QElapsedTimer clock;
    clock.start();
    dlg.EnsureLoaded();
    const qint64 elapsed = clock.elapsed();
    qputenv("DORVEX_MODEM_PROBE_MS", "200");
    qInfo("loading with 4 silent ports and one modem: %lld ms (probe time-out %d ms)", elapsed, probeMs);
    QCOMPARE(dlg.cboModem->count(), 1);
    QCOMPARE(dlg.cboModem->itemText(0), mA->path());
    QCOMPARE(dlg.Tapiline()->GetID(0, QStringLiteral("comm/datamodem/portname")), mA->path());
    // One after another they would take at least four time-outs (6 s, however idle the machine); together one
    // (1.5 s), and a busy machine only adds to that: the bound is what one after another can never beat.
    QVERIFY2(elapsed < 4 * probeMs, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
}

QTEST_MAIN(TstSettings)
#include "tst_settings.moc"
