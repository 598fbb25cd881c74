// What the three filter dialogs share: every "contains" box takes the typed text literally on both engines,
// "取消" closes whatever a box holds, the dialog opens on its first check box, and the control arrays carry
// their given names with the index in brackets.
#include "core/InputCheck.h"
#include "core/ListWindow.h"
#include "ledger_fixture.h"
#include "core/CriteriaDialog.h"
#include "masterdata/frmCustFilter.h"
#include "sales/LedgerWindow.h"
#include "sales/frmSaleAdmin.h"
#include "sales/frmSaleFilter.h"
#include "sales/frmStore.h"
#include "sales/frmStoreAdmin.h"
#include "sales/frmStoreFilter.h"
#include "shell/frmSystemSetup.h"
#include "core/frmLogin.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <functional>
#include <map>

using Engine = TestDb::Engine;

namespace {

// The texts every contains-column holds, one row each: wildcards, the escape characters, a quote and letters in
// either case, also full-width (as a Chinese input method types them) and accented ones.
const QStringList kStored{QStringLiteral("A%B"),  QStringLiteral("A_B"),     QStringLiteral("AxB"),
                          QStringLiteral("A!B"),  QStringLiteral("A\\B"),     QStringLiteral("A[B]"),
                          QStringLiteral("O'Brien"), QStringLiteral("AB路"), QStringLiteral("Ab路"),
                          QStringLiteral("Ａｂ路10号"), QStringLiteral("Äpfel路11号")};

// A bare customer list: every customer, the key in column 0.
class CustList : public ListWindow {
public:
    CustList() : ListWindow(QStringLiteral("tstCustList"), QStringLiteral("客户"))
    {
        setColumns({{QStringLiteral("ID"), QStringLiteral("ID")}, {QStringLiteral("Name"), QStringLiteral("Name")}});
        // Set on this bare list so it fills without any further switch; every test here relies on
        // DataRefresh showing rows.
        setLoadsAlways(true);
    }

protected:
    // Gives the whole Customer table with no WHERE, so only the filter dialog's criteria narrow
    // the rows. Ordering by ID keeps the grid stable, though listedTexts sorts its result anyway.
    void SetQueryParts() override
    {
        curShortSQL = Sql("SELECT * FROM Customer");
        curSortSQL = Sql(" ORDER BY ID Asc");
    }
};

// The rows a list shows after a refresh, by the stored text of each.
QStringList listedTexts(ListWindow* w, const std::map<qint64, QString>& textOf)
{
    // Refreshes first so the grid shows whatever filter the dialog has just written into the list.
    w->DataRefresh();
    QStringList out;
    // Column 0 holds the row's key. at() throws std::out_of_range for a key the test never
    // inserted, so a stray row fails loudly instead of being skipped.
    for (int r = 0; r < w->dbgMain->rowCount(); ++r) out << textOf.at(w->dbgMain->text(r, 0).toLongLong());
    // Sorted so the comparison ignores grid order. The expected lists in the cases are written
    // already sorted, e.g. "AB路" before "Ab路", since 'B' sorts before 'b'.
    out.sort();
    return out;
}

// The filter dialog of a list by its short name: "sale", "store" or "cust".
std::unique_ptr<CriteriaDialog> filterNamed(const QString& dialog, ListWindow* list)
{
    if (dialog == QLatin1String("sale")) return std::make_unique<frmSaleFilter>(list);
    if (dialog == QLatin1String("store")) return std::make_unique<frmStoreFilter>(list);
    // Any name other than "sale" or "store", a misspelt one included, yields the customer filter.
    return std::make_unique<frmCustFilter>(list);
}

}  // namespace

// Each slot runs with message boxes recorded rather than shown and with no modal handler left over
// from an earlier slot.
class tst_FilterDialogs : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        MsgBox::startRecording();
        // Empties what the previous test recorded, so recorded().empty() judges only the current
        // test's messages.
        MsgBox::clearRecorded();
        // No handler by default. Tests that open a dialog through Modal::Exec install their own.
        Modal::setHandler(nullptr);
    }
    void cleanup()
    {
        // Reset again after each test because the handlers capture the test's locals by reference,
        // and those are gone once the slot returns.
        Modal::setHandler(nullptr);
        MsgBox::stopRecording();
    }
    // Drops the shared connection once every row of every slot has run.
    void cleanupTestCase() { gConnection.reset(); }

    void containsIsLiteral_data();
    void containsIsLiteral();
    void cancelClosesOverBadBox_data();
    void cancelClosesOverBadBox();
    void opensOnFirstCheckBox_data();
    void opensOnFirstCheckBox();
    void fractionIsNoKey_data();
    void fractionIsNoKey();
    void arrayNames();
};

void tst_FilterDialogs::containsIsLiteral_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("box");      // dialog:box
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    // Every box is tried with every case on each engine: 2 engines × 6 boxes × 15 cases gives 180
    // rows.
    const QStringList boxes{"sale:Address", "store:PaperID", "store:Detail", "cust:Name", "cust:Phone", "cust:Address"};
    // Each typed text must find exactly the listed rows of kStored. Read as a LIKE pattern, "_"
    // would match all eleven rows, and "A%B" would also find A_B, AxB, A!B and others; the
    // expected lists rule both out.
    const struct {
        const char* name;
        QString typed;
        QStringList found;
    } cases[] = {
        {"percent", QStringLiteral("%"), {QStringLiteral("A%B")}},
        {"underscore", QStringLiteral("_"), {QStringLiteral("A_B")}},
        {"exclamation", QStringLiteral("!"), {QStringLiteral("A!B")}},
        {"backslash", QStringLiteral("\\"), {QStringLiteral("A\\B")}},
        {"bracket", QStringLiteral("[B"), {QStringLiteral("A[B]")}},
        {"quote", QStringLiteral("'"), {QStringLiteral("O'Brien")}},
        {"percent inside", QStringLiteral("A%B"), {QStringLiteral("A%B")}},
        {"plain letter", QStringLiteral("x"), {QStringLiteral("AxB")}},
        // Letters match whatever their case, on both engines; a wildcard stays a character.
        {"letter case", QStringLiteral("ab路"), {QStringLiteral("AB路"), QStringLiteral("Ab路")}},
        {"upper case typed", QStringLiteral("X"), {QStringLiteral("AxB")}},
        {"percent, other case", QStringLiteral("a%b"), {QStringLiteral("A%B")}},
        {"full-width letters", QStringLiteral("ａｂ"), {QStringLiteral("Ａｂ路10号")}},
        {"full-width, upper case typed", QStringLiteral("ＡＢ路1"), {QStringLiteral("Ａｂ路10号")}},
        {"accented letters", QStringLiteral("äpfel"), {QStringLiteral("Äpfel路11号")}},
        {"accented, upper case typed", QStringLiteral("ÄPFEL路"), {QStringLiteral("Äpfel路11号")}},
    };
    // The row tag joins engine, box and case, e.g. "sqlite cust:Name percent".
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL})
        for (const QString& b : boxes)
            for (const auto& c : cases)
                QTest::addRow("%s %s %s", e == Engine::SQLite ? "sqlite" : "pg", qPrintable(b), c.name)
                    << e << b << c.typed << c.found;
}

void tst_FilterDialogs::containsIsLiteral()
{
    QFETCH(Engine, engine);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    DORVEX_USE_DB(engine);
    // Splits "store:Detail" into the dialog "store" and the column "Detail". The column then names
    // the chk and txt controls looked up below.
    const QString dialog = box.section(QLatin1Char(':'), 0, 0), column = box.section(QLatin1Char(':'), 1);
    // Maps each inserted row's key to the text it holds, so the keys listed in column 0 can be
    // turned back into texts.
    std::map<qint64, QString> textOf;
    std::unique_ptr<ListWindow> list;
    std::unique_ptr<QDialog> d;
    if (dialog == QLatin1String("sale")) {
        // Each stored text gets its own customer and one order. The map is keyed by the order's
        // key, because that is what column 0 of the ledger shows.
        ledger::addProduct();
        for (int i = 0; i < kStored.size(); ++i)
            textOf[ledger::addOrder(ledger::addCustomer(kStored[i], 100 + i))] = kStored[i];
        list = std::make_unique<LedgerWindow>(frmSaleAdmin::SaleAdminSettings());
        list->Form_Load();
        auto* f = new frmSaleFilter(list.get());
        f->optSearchType[1]->setChecked(true);
        d.reset(f);
    } else if (dialog == QLatin1String("store")) {
        for (const QString& t : kStored)
            textOf[ExecuteInsert(Sql("insert into Store(PaperID,CreateDate,TotalAmount,TotalMoney,Detail,UserID,Direction,"
                                     "HandInput,FinishFlag,StationID) values (?,?,1,1,?,1,'0','1','0',1)",
                                     {t, QDate::currentDate(), t}))] = t;
        // The admin window goes into the unique_ptr only after Form_Load and is owned by it from
        // there.
        auto* admin = new frmStoreAdmin;
        admin->Form_Load();
        list.reset(admin);
        auto* f = new frmStoreFilter(list.get());
        f->Form_Load();
        f->optSearchType[1]->setChecked(true);
        d.reset(f);
    } else {
        for (int i = 0; i < kStored.size(); ++i)
            textOf[ExecuteInsert(Sql("insert into Customer(Account,Name,Phone,Address,Detail,CustType,Status,UserID,"
                                     "CreateDate,StationID) values (?,?,?,?,'',1,'1',1,?,1)",
                                     {100 + i, kStored[i], kStored[i], kStored[i], QDate(2024, 1, 1)}))] = kStored[i];
        list = std::make_unique<CustList>();
        list->Form_Load();
        auto* f = new frmCustFilter(list.get());
        f->optSearchType[1]->setChecked(true);
        d.reset(f);
    }
    // Fails on a key of -1. Rows inserted with such a key would share one map entry, and the
    // listed texts could no longer be told apart.
    QVERIFY(!textOf.count(-1));
    // Controls are found by object name, "chk" or "txt" plus the column, so those names are
    // themselves part of what is checked.
    auto* chk = d->findChild<QCheckBox*>(QStringLiteral("chk") + column);
    auto* input = d->findChild<QLineEdit*>(QStringLiteral("txt") + column);
    QVERIFY(chk && input);
    chk->setChecked(true);
    input->setText(typed);
    // Calls btnOk_Click by name through the meta-object system. invokeMethod returns false if no
    // invokable method of that name exists, and the QVERIFY then fails.
    QVERIFY(QMetaObject::invokeMethod(d.get(), "btnOk_Click"));
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(listedTexts(list.get(), textOf), found);
    // Not a single message. Any refusal or warning about the typed text would have been recorded
    // here.
    QVERIFY(MsgBox::recorded().empty());
}

// ---------------------------------------------------------------------------------------------------------

void tst_FilterDialogs::cancelClosesOverBadBox_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("row");
    // Two rows per dialog: the date box and the dialog's number box, whose name differs per dialog
    // and is picked below.
    for (const char* d : {"sale", "store", "cust"})
        for (const char* row : {"CreateDate", "number"})
            QTest::addRow("%s %s", d, row) << d << row;
}

// The mouse leaves a box holding a bad value for "取消": the dialog closes, no message, nothing written.
void tst_FilterDialogs::cancelClosesOverBadBox()
{
    QFETCH(QString, dialog);
    QFETCH(QString, row);
    DORVEX_USE_DB(Engine::SQLite);
    CustList list;
    // A filter already in force. The test ends by checking that Cancel left this exact text
    // untouched.
    list.curFilterSQL = Sql(" WHERE Status='1'");
    const std::unique_ptr<CriteriaDialog> d = filterNamed(dialog, &list);
    const QString number = dialog == QLatin1String("sale")    ? QStringLiteral("TotalMoney")
                           : dialog == QLatin1String("store") ? QStringLiteral("TotalAmount")
                                                              : QStringLiteral("Account");
    const QString name = row == QLatin1String("number") ? number : row;
    bool done = false;
    // Modal::Exec hands the shown dialog to this handler. The handler plays the operator and
    // returns the dialog's own result, which Exec is expected to report as Rejected.
    Modal::setHandler([&](QWidget* w) {
        // The steps sit in an inner void lambda because QVERIFY and QTRY_* fail by returning from
        // the enclosing function. A failure ends the steps with done still false, which the check
        // after Exec catches.
        [&] {
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            auto* chk = w->findChild<QCheckBox*>(QStringLiteral("chk") + name);
            auto* box = w->findChild<QLineEdit*>(QStringLiteral("txt") + name);
            auto* cancel = w->findChild<QPushButton*>(QStringLiteral("btnCancel"));
            QVERIFY(chk && box && cancel);
            // Clicked 8 px from the left edge so the click lands on the check indicator rather
            // than on empty space in a wide check box.
            QTest::mouseClick(chk, Qt::LeftButton, {}, QPoint(8, chk->height() / 2));
            // Ticking must enable the box; otherwise the click and the typing below would go
            // nowhere.
            QVERIFY(box->isEnabled());
            QTest::mouseClick(box, Qt::LeftButton);
            // Polls because focus moves through the event loop after the click.
            QTRY_COMPARE(QApplication::focusWidget(), box);
            box->selectAll();
            // "zz" replaces whatever the box held, and it is neither a date nor a number, so the
            // box holds a bad value when the mouse leaves for Cancel.
            QTest::keyClicks(box, QStringLiteral("zz"));
            QTest::mouseClick(cancel, Qt::LeftButton);
            // Waits for the hide, which may come after the click has returned.
            QTRY_VERIFY(w->isHidden());
            done = true;
        }();
        // Safe to cast: filterNamed only makes CriteriaDialog windows, which are QDialogs.
        return static_cast<QDialog*>(w)->result();
    });
    QCOMPARE(Modal::Exec(d.get()), int(QDialog::Rejected));
    QVERIFY(done);
    QVERIFY(MsgBox::recorded().empty());
    QCOMPARE(list.curFilterSQL.text(), QStringLiteral(" WHERE Status='1'"));
}

// ---------------------------------------------------------------------------------------------------------

void tst_FilterDialogs::opensOnFirstCheckBox_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");   // the first Tab's stop
    QTest::newRow("sale") << "sale" << "chkAddress" << "txtAddress";
    QTest::newRow("store") << "store" << "chkPaperID" << "txtPaperID";
    // On the customer dialog, Tab leaves chkAccount for the first operator combo rather than a
    // text box. The combo carries its bracketed array name.
    QTest::newRow("cust") << "cust" << "chkAccount" << "cmbOperator(0)";
}

// The first key typed lands on the first check box: Space ticks it, Tab moves on within the rows.
void tst_FilterDialogs::opensOnFirstCheckBox()
{
    QFETCH(QString, dialog);
    QFETCH(QString, first);
    QFETCH(QString, second);
    DORVEX_USE_DB(Engine::SQLite);
    CustList list;
    const std::unique_ptr<CriteriaDialog> d = filterNamed(dialog, &list);
    bool done = false;
    Modal::setHandler([&](QWidget* w) {
        [&] {
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            QCOMPARE(focus->objectName(), first);
            // Space toggles a focused QCheckBox, so a tick proves focus really sits on a check
            // box. The static_cast relies on "first" naming one.
            QTest::keyClick(focus, Qt::Key_Space);
            QVERIFY(static_cast<QCheckBox*>(focus)->isChecked());
            QTest::keyClick(focus, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), second);
            // Escape closes the dialog without accepting it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_VERIFY(w->isHidden());
            done = true;
        }();
        // The handler's result goes unchecked here; only done matters.
        return 0;
    });
    Modal::Exec(d.get());
    QVERIFY(done);
}

// ---------------------------------------------------------------------------------------------------------

void tst_FilterDialogs::fractionIsNoKey_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // Three key boxes across two dialogs, five inputs each: 15 rows.
    for (const char* d : {"sale:Account", "sale:ID", "cust:Account"}) {
        const QString s = QString::fromLatin1(d);
        const QString dlg = s.section(':', 0, 0), b = s.section(':', 1);
        QTest::addRow("%s fraction", d) << dlg << b << "5.5" << false;
        // 1001.6 would round to 1002, a different key, so it must be refused and not rounded.
        QTest::addRow("%s rounding up", d) << dlg << b << "1001.6" << false;
        // 6.00 is still a whole number, only written with zeros after the point, so it is taken.
        QTest::addRow("%s zeros after the point", d) << dlg << b << "6.00" << true;
        // Surrounding spaces don't count against the input; the refusal message below trims the
        // typed text as well.
        QTest::addRow("%s whole", d) << dlg << b << " 40000 " << true;
        QTest::addRow("%s words", d) << dlg << b << "四万" << false;
    }
}

// A typed key with a fraction is refused with the whole-number message, never rounded to another key.
void tst_FilterDialogs::fractionIsNoKey()
{
    QFETCH(QString, dialog);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    DORVEX_USE_DB(Engine::SQLite);
    CustList list;
    // The dialog is never shown. btnOk_Click is called directly and returns whether the criteria
    // passed.
    const std::unique_ptr<CriteriaDialog> d = filterNamed(dialog, &list);
    d->findChild<QCheckBox*>(QStringLiteral("chk") + box)->setChecked(true);
    auto* input = d->findChild<QLineEdit*>(QStringLiteral("txt") + box);
    input->setText(typed);
    QCOMPARE(d->btnOk_Click(), accepted);
    if (accepted) {
        QVERIFY(MsgBox::recorded().empty());
        return;
    }
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    // The message quotes the typed text trimmed, between a fixed lead and tail.
    QCOMPARE(MsgBox::recorded()[0].text,
             QStringLiteral("数据输入格式不正确， ") + typed.trimmed() + QStringLiteral(" 不是有效的整数！"));
    // A refused key writes nothing, so the list's filter stays as empty as when the list was made.
    QVERIFY(list.curFilterSQL.isEmpty());
}

// ---------------------------------------------------------------------------------------------------------

// Every control array of the program: its given name with the index in brackets.
void tst_FilterDialogs::arrayNames()
{
    DORVEX_USE_DB(Engine::SQLite);
    CustList list;
    frmSaleFilter sale(&list);
    frmStoreFilter storeFilter(&list);
    frmCustFilter cust(&list);
    frmStore store;
    frmSystemSetup setup;
    frmLogin login;
    // A few indexes per window, enough to prove the bracket form exists on each array.
    const std::vector<std::pair<QWidget*, QStringList>> windows = {
        {&sale, {"cmbOperator(0)", "cmbOperator(6)", "optSearchType(0)", "optSearchType(1)", "optFinish(2)"}},
        {&storeFilter, {"cmbOperator(0)", "cmbOperator(2)", "optDirection(2)", "optFinish(2)", "optSearchType(1)"}},
        {&cust, {"cmbOperator(0)", "cmbOperator(3)", "optStatus(2)", "optSearchType(1)"}},
        {&store, {"optType(0)", "optType(1)"}},
        {&setup, {"chkAutoDo(0)", "chkAutoDo(2)"}},
        {&login, {"lblLabels(0)", "lblLabels(1)"}},
    };
    // Matches names that end in digits without brackets, e.g. "optFinish2" or "lblLabels1".
    // "lblLabels(1)" does not match, and any opt-prefixed array is covered by the second
    // alternative.
    const QRegularExpression indexWithoutBrackets(QStringLiteral("^(cmbOperator|opt[A-Z][A-Za-z]*|chkAutoDo|lblLabels)\\d+$"));
    for (const auto& [window, names] : windows) {
        for (const QString& n : names)
            QVERIFY2(window->findChild<QWidget*>(n), qPrintable(window->objectName() + QLatin1Char(' ') + n));
        // Every descendant widget of each window is scanned, so one unbracketed array name
        // anywhere fails the test.
        for (const QWidget* w : window->findChildren<QWidget*>())
            QVERIFY2(!indexWithoutBrackets.match(w->objectName()).hasMatch(), qPrintable(w->objectName()));
    }
}

QTEST_MAIN(tst_FilterDialogs)
#include "tst_filter_dialogs.moc"
