// Customers by address on a real server and on the standard edition's file: four workstations (processes)
// saving orders for the same new addresses get one customer per address with every order on it; the address
// search finds what was typed; the customer boxes hold no more than their columns.
#include "Engines.h"
#include "TestDb.h"
#include "TypeText.h"
#include "core/CustomerAddress.h"
#include "core/Globals.h"
#include "mDatabase.h"
#include "platform/LinesGrid.h"
#include "platform/MsgBox.h"
#include "sale_fixture.h"
#include "sales/SaleOrder.h"
#include "sales/frmSale.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <iostream>

using Engine = TestDb::Engine;

namespace {

// Each round runs kSavers child processes, and each child saves one order for each of kAddresses
// addresses.
constexpr int kSavers = 4;
constexpr int kAddresses = 12;

// The address of number i as saver k types it: the savers mix blanks at the ends, as operators do.
QString typedAddress(const QString& prefix, int i, int k)
{
    // Each saver gets its own variant of the same address: k % 4 == 1 adds a trailing space, 2 a
    // leading ideographic space, 3 a leading space and a trailing tab, and 0 leaves it plain.
    const QString a = QStringLiteral("%1%2号").arg(prefix).arg(i);
    switch (k % 4) {
    case 1: return a + QLatin1Char(' ');
    case 2: return QStringLiteral("\u3000") + a;
    case 3: return QLatin1Char(' ') + a + QLatin1Char('\t');
    default: return a;
    }
}

// One workstation: "--saver <sqlite|pg> <file or connection string> <product> <prefix> <k> <go file>". Connects,
// says "ready", waits for the go file, then saves one order for each address; exit code 0 when every save worked.
int runSaver(int argc, char** argv)
{
    // A QCoreApplication is enough in the child, which opens no windows.
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    // Needs the program name, "--saver" and six values, a[2] to a[7]. Exit codes: 2 for too few
    // arguments, 3 when the connection fails, 1 when any save failed.
    if (a.size() < 8) return 2;
    const bool sqlite = a[2] == QLatin1String("sqlite");
    const qint64 product = a[4].toLongLong();
    const QString prefix = a[5];
    const int k = a[6].toInt();
    DbError e;
    gConnection = openDatabase(sqlite ? Engine::SQLite : Engine::PostgreSQL, a[3], &e);
    if (!gConnection) {
        std::cerr << "saver " << k << ": " << e.description.toStdString() << std::endl;
        return 3;
    }
    MsgBox::startRecording();
    // Each workstation works as a different user, k + 1, and the same number is passed to SaveNew.
    gCurrentUserID = short(k + 1);
    // std::endl flushes the line, so the parent's canReadLine sees "ready" before it creates the
    // go file.
    std::cout << "ready" << std::endl;
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(a[7]) && waited.elapsed() < 60000) QThread::msleep(2);
    int failed = 0;
    for (int n = 0; n < kAddresses; ++n) {
        // Each saver walks the addresses from another starting point, so that every pair meets somewhere.
        const int i = (n + k * 3) % kAddresses;
        SaleOrder o;
        o.address = typedAddress(prefix, i, k);
        o.phone = QStringLiteral("55500%1").arg(k);
        o.createDate = QDate(2026, 3, 5);
        SaleLine line;
        line.productId = product;
        line.price = Currency::fromInt(8);
        // Quantity is k + 1 at price 8, so saver 2 saves money 24; the single line is also the
        // order's total.
        line.quantity = Currency::fromInt(k + 1);
        line.money = line.price * line.quantity;
        o.lines.push_back(line);
        o.totalAmount = line.quantity;
        o.totalMoney = line.money;
        if (SaleStore::SaveNew(o, short(k + 1)) < 0) ++failed;
    }
    // Any boxes the saves raised go to stderr, which the parent shows as its failure message.
    for (const auto& b : MsgBox::recorded())
        std::cerr << "saver " << k << ": " << b.title.toStdString() << " | " << b.text.toStdString() << std::endl;
    gConnection.reset();
    return failed == 0 ? 0 : 1;
}

}  // namespace

class tst_net_address : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        MsgBox::startRecording();
        gCurrentUserID = 1;
    }
    void init() { MsgBox::clearRecorded(); }
    void cleanup()
    {
        // The sale form is shared, so it is hidden after each row to start the next one closed.
        if (frmSale* f = frmSale::existing()) f->hide();
    }
    void cleanupTestCase()
    {
        gConnection.reset();
        MsgBox::stopRecording();
    }

    void fourWorkstationsOneCustomerPerAddress_data() { addEngines(); }
    void fourWorkstationsOneCustomerPerAddress();
    void addressSearchFindsWhatWasTyped_data();
    void addressSearchFindsWhatWasTyped();
    void customerBoxesFitTheirColumns_data() { addEngines(); }
    void customerBoxesFitTheirColumns();
};

void tst_net_address::fourWorkstationsOneCustomerPerAddress()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    const qint64 product = addProduct(QStringLiteral("矿泉水"), "8", QStringLiteral("0"), 0);
    // The file path or connection string is handed to the children, so all of them open the same
    // database.
    const QString db = currentDatabase(engine);
    QVERIFY(!db.isEmpty());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // Each round uses a new street prefix, so all of its addresses are new to the Customer table.
    for (int round = 0; round < 3; ++round) {
        const QString prefix = QStringLiteral("新村%1路").arg(round);
        const QString go = dir.filePath(QStringLiteral("go%1").arg(round));
        std::vector<std::unique_ptr<QProcess>> savers;
        for (int k = 0; k < kSavers; ++k) {
            auto p = std::make_unique<QProcess>();
            // The child runs this same executable; main sends "--saver" runs to runSaver.
            p->setProgram(QCoreApplication::applicationFilePath());
            p->setArguments({QStringLiteral("--saver"), engine == Engine::SQLite ? "sqlite" : "pg", db,
                             QString::number(product), prefix, QString::number(k), go});
            p->start();
            QVERIFY(p->waitForStarted());
            savers.push_back(std::move(p));
        }
        for (auto& p : savers) {
            while (!p->canReadLine() && p->state() == QProcess::Running) p->waitForReadyRead(100);
            QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
        }
        // Creating the go file releases every waiting saver at the same moment.
        QFile(go).open(QIODevice::WriteOnly);   // all four at once
        for (auto& p : savers) {
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, p->readAllStandardError().constData());
        }

        // The k = 0 form is the address with no blanks, which is the form expected to be stored.
        // Each address must have exactly one customer carrying all kSavers orders.
        for (int i = 0; i < kAddresses; ++i) {
            const QString address = typedAddress(prefix, i, 0);
            RecordSetPtr rs = OpenRecordset(Sql("select ID, Address from Customer where") + AddressEquals(address));
            QVERIFY(rs);
            QCOMPARE(rs->RecordCount(), 1);
            QCOMPARE(rs->text(QStringLiteral("Address")), address);   // stored without the blanks
            const qint64 id = rs->toInt(QStringLiteral("ID"));
            QCOMPARE(countRows(Sql("select ID from Sale where CustomerID=?", {id})), qint64(kSavers));
        }
        // Exactly kAddresses customers in the round means no extra customer was made for a
        // blank-padded spelling.
        QCOMPARE(countRows(Sql("select ID from Customer where Address like ?", {prefix + QLatin1Char('%')})),
                 qint64(kAddresses));
    }
    // Three rounds of 4 savers × 12 addresses give 144 sales.
    QCOMPARE(countRows(Sql("select ID from Sale")), qint64(3 * kSavers * kAddresses));
}

void tst_net_address::addressSearchFindsWhatWasTyped_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed");
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const char* tag = e == Engine::SQLite ? "sqlite" : "pg";
        // In the addRow format "%%" puts a single literal percent sign into the row name.
        QTest::addRow("%s: %%", tag) << e << "A%B" << QStringList{"A%B路1号"};
        QTest::addRow("%s: _", tag) << e << "A_B" << QStringList{"A_B路2号"};
        QTest::addRow("%s: backslash", tag) << e << "A\\B" << QStringList{"A\\B路3号"};
        QTest::addRow("%s: brackets", tag) << e << "[B]" << QStringList{"A[B]路5号"};
        // A lone "%" matches only the address that holds a real percent sign, not every address.
        QTest::addRow("%s: percent alone", tag) << e << "%" << QStringList{"A%B路1号"};
        QTest::addRow("%s: letters in another case", tag) << e << "xb路" << QStringList{"AxB路4号"};
        QTest::addRow("%s: percent, letters in another case", tag) << e << "a%b" << QStringList{"A%B路1号"};
        // "B路" matches four addresses but not "A[B]路5号", where "]" stands between B and 路.
        QTest::addRow("%s: plain text still matches inside", tag) << e << "B路" << QStringList{
            "A%B路1号", "A\\B路3号", "A_B路2号", "AxB路4号"};
    }
}

// '%', '_' and '\' in the address box are characters, not wildcards.
void tst_net_address::addressSearchFindsWhatWasTyped()
{
    QFETCH(Engine, engine);
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    DORVEX_USE_DB(engine);
    for (const char* a : {"A%B路1号", "A_B路2号", "A\\B路3号", "AxB路4号", "A[B]路5号"})
        QVERIFY(addTestCustomer(QString::fromUtf8(a), QString(), 0) > 0);
    // Turns the address search on, so typing in the address box fills the customer list.
    SetSysValue(QStringLiteral("SearchAddress"), QStringLiteral("1"));
    frmSale* f = frmSale::instance();
    f->mActionType = 1;
    QVERIFY(f->Form_Load());
    f->show();
    f->txtCustAddress->setFocus();
    typeText(f->txtCustAddress, typed);
    QStringList shown;
    for (int r = 0; r < f->dtlCustomer->count(); ++r) shown << f->dtlCustomer->text(r);
    // Sorted because only which addresses are listed is asserted, not their order.
    shown.sort();
    QCOMPARE(shown, listed);
    QCOMPARE(MsgBox::recorded().size(), size_t(0));
}

// Typed beyond their limits the customer boxes keep what the customer editor and the columns take; the order
// is stored on either engine.
void tst_net_address::customerBoxesFitTheirColumns()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    const qint64 product = addProduct(QStringLiteral("矿泉水"), "8", QStringLiteral("0"), 0);
    frmSale* f = frmSale::instance();
    f->mActionType = 1;
    QVERIFY(f->Form_Load());
    f->show();
    // Thirty characters are typed into each box; only 20 are expected to stay.
    QTest::keyClicks(f->txtCustAccount, QString(30, QLatin1Char('9')));
    QTest::keyClicks(f->txtCustPhone, QString(30, QLatin1Char('5')));
    // 223 characters, well past the 100 the address box is expected to keep.
    const QString longAddress = QString(223, QChar(0x8DEF));   // 路
    typeText(f->txtCustAddress, longAddress);
    QCOMPARE(f->txtCustAccount->text().size(), 20);
    QCOMPARE(f->txtCustPhone->text().size(), 20);
    QCOMPARE(f->txtCustAddress->text(), longAddress.left(100));
    f->txtCustAccount->clear();
    // Puts the product id into the first cell so the order has a line to save.
    QVERIFY(f->dbgDetail->enterCell(0, 0, QString::number(product)));
    QVERIFY(f->btnSave_Click());
    QCOMPARE(MsgBox::recorded().size(), size_t(0));
    // Reads the sale's CustomerID, then that customer's stored address.
    const QString stored = GetFieldByID(GetFieldByID(f->mCurID, "Sale", "CustomerID").toLongLong(), "Customer", "Address");
    QCOMPARE(stored, longAddress.left(100));
}

int main(int argc, char** argv)
{
    // Dispatches the child mode before any QApplication exists; the test run itself needs
    // QApplication for the sale form's widgets.
    if (argc > 1 && qstrcmp(argv[1], "--saver") == 0) return runSaver(argc, argv);
    QApplication app(argc, argv);
    tst_net_address tc;
    // Needed because main is written out here instead of coming from QTEST_MAIN.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_net_address.moc"
