// The customer filter: criteria → the customers a list shows, on both engines; refining, new queries and
// cancelling; the controls' rules; the keyboard on the shown dialog.
#include "TestDb.h"
#include "core/Globals.h"
#include "core/InputCheck.h"
#include "core/ListWindow.h"
#include "core/frmPickDate.h"
#include "masterdata/frmCustFilter.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using Engine = TestDb::Engine;
// QFETCH and addColumn need the engine enum registered as a metatype.
Q_DECLARE_METATYPE(TestDb::Engine)

namespace {
// A bare customer list: every customer in ID order, the key in column 0.
class CustList : public ListWindow {
public:
    // The list shows ID and Name columns. listed() reads column 0, the ID.
    CustList() : ListWindow(QStringLiteral("tstCustList"), QStringLiteral("客户"))
    {
        setColumns({{QStringLiteral("ID"), QStringLiteral("ID")}, {QStringLiteral("Name"), QStringLiteral("Name")}});
        setLoadsAlways(true);
    }
    // The IDs listed after a refresh, "1,2".
    QString listed()
    {
        // The refresh runs first so the grid reflects whatever curFilterSQL the filter dialog left
        // on the list.
        DataRefresh();
        QStringList ids;
        for (int r = 0; r < dbgMain->rowCount(); ++r) ids << dbgMain->text(r, 0);
        // An empty grid joins to "", which is the expected text for criteria that match nobody.
        return ids.join(QLatin1Char(','));
    }

protected:
    // Only the base select and its order are supplied here. The filter dialog's part lives in
    // curFilterSQL, which the tests read and set directly.
    void SetQueryParts() override
    {
        curShortSQL = Sql("SELECT * FROM Customer");
        curSortSQL = Sql(" ORDER BY ID Asc");
    }
};

void addCustomer(int account, const QString& name, const QString& phone, const QString& address, int type,
                 const char* status, const QDate& created)
{
    // UserID and StationID are fixed at 1 and Detail is empty. QVERIFY inside this void helper
    // records a failure and returns from the helper only.
    QVERIFY(ExecuteInsert(Sql("insert into Customer(Account,Name,Phone,Address,Detail,CustType,Status,UserID,CreateDate,"
                              "StationID) values (?,?,?,?,'',?,?,1,?,1)",
                              {account, name, phone, address, type, QString::fromLatin1(status), created})) > 0);
}

// IDs 1 to 4.
void addCustomers()
{
    // Rows get IDs 1 to 4 in insert order while their accounts are 1, 40000, 40001 and 7, so
    // account filters and ID order differ. The apostrophe, %, [ ] and _ test quoting and wildcard
    // escaping, and the last row is created today for the date comparisons.
    addCustomer(1, QStringLiteral("O'Brien"), QStringLiteral("555-0101"), QStringLiteral("人民路1号"), 1, "1", QDate(2024, 1, 10));
    addCustomer(40000, QStringLiteral("张三"), QStringLiteral("13800001111"), QStringLiteral("满100%送"), 3, "1", QDate(2024, 3, 1));
    addCustomer(40001, QStringLiteral("obrien jr"), QStringLiteral("555-0202"), QStringLiteral("满1000送"), 0, "0", QDate(2024, 3, 1));
    addCustomer(7, QStringLiteral("李四"), QStringLiteral("010_55"), QStringLiteral("解放路[2]号"), 4, "1", QDate::currentDate());
}

// The criteria of one filter run; an empty text or -1 leaves its criterion unticked.
struct Criteria {
    QString accountOp, account, name, phone, dateOp, address;
    // -1 leaves the type unticked. Otherwise it is the index in cmbCustType.
    int type = -1;
    QDate date;
    // Index into optStatus. Per the cases below, 1 lists Status '1' rows, 2 lists Status '0' rows,
    // and 0 is what a fresh dialog selects.
    int status = 0;
    // Index into optSearchType. 0 refines the existing filter and 1 replaces it. The default 1
    // makes single runs independent of any earlier filter.
    int searchType = 1;
};

void apply(frmCustFilter& f, const Criteria& c)
{
    // Ticking runs RefreshControl before anything is typed, because that refresh enables the boxes
    // and fills empty ones with defaults ("0", today, "="). Writing the values afterwards keeps
    // the defaults from overwriting them.
    const auto tick = [&f](QCheckBox* chk) {
        chk->setChecked(true);
        f.RefreshControl();
    };
    if (!c.accountOp.isEmpty()) {
        tick(f.chkAccount);
        f.cmbOperator[0]->setCurrentText(c.accountOp);
        f.txtAccount->setText(c.account);
    }
    if (!c.name.isEmpty()) {
        tick(f.chkName);
        f.txtName->setText(c.name);
    }
    if (!c.phone.isEmpty()) {
        tick(f.chkPhone);
        f.txtPhone->setText(c.phone);
    }
    if (c.type >= 0) {
        tick(f.chkCustType);
        f.cmbCustType->setCurrentIndex(c.type);
    }
    if (!c.dateOp.isEmpty()) {
        tick(f.chkCreateDate);
        f.cmbOperator[1]->setCurrentText(c.dateOp);
        f.txtCreateDate->setText(DateToText(c.date));
    }
    if (!c.address.isEmpty()) {
        tick(f.chkAddress);
        f.txtAddress->setText(c.address);
    }
    // The radios are set on every run, even to their defaults, so a reused dialog never keeps an
    // earlier choice.
    f.optStatus[c.status]->setChecked(true);
    f.optSearchType[c.searchType]->setChecked(true);
}

// Lets each data row set only the fields it cares about in a lambda, starting from the defaults.
Criteria crit(std::function<void(Criteria&)> set)
{
    Criteria c;
    set(c);
    return c;
}
}  // namespace
// Needed so Criteria can be a QtTest data column.
Q_DECLARE_METATYPE(Criteria)

class tst_CustFilter : public QObject {
    Q_OBJECT
private slots:
    // Message boxes are recorded instead of shown. The tests then count them and read their texts.
    void initTestCase() { MsgBox::startRecording(); }
    void init()
    {
        MsgBox::clearRecorded();
        // Clearing the handler keeps a previous test's modal answer from closing this test's
        // dialogs.
        Modal::setHandler(nullptr);
    }
    void cleanupTestCase()
    {
        // The global connection is dropped before QtTest ends the process.
        gConnection.reset();
        MsgBox::stopRecording();
    }

    void criteria_data();
    void criteria();
    void refineNewQueryCancel_data();
    void refineNewQueryCancel();
    void controls();
    void dateButton();
    void accountRange_data();
    void accountRange();
    void keyboard();
};

void tst_CustFilter::criteria_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<Criteria>("c");
    QTest::addColumn<QString>("listed");
    const QDate mar1(2024, 3, 1);
    // Each expected result is the comma-joined IDs.
    const QList<std::tuple<const char*, Criteria, const char*>> cases{
        {"nothing ticked", Criteria(), "1,2,3,4"},
        {"account = 40000", crit([](Criteria& c) { c.accountOp = "="; c.account = "40000"; }), "2"},
        {"account > 40000", crit([](Criteria& c) { c.accountOp = ">"; c.account = " 40000 "; }), "3"},
        {"account <= 7", crit([](Criteria& c) { c.accountOp = "<="; c.account = "7"; }), "1,4"},
        {"name with a quote, other case", crit([](Criteria& c) { c.name = " o'b "; }), "1"},
        {"name ignores letter case", crit([](Criteria& c) { c.name = "BRIEN"; }), "1,3"},
        {"phone contains", crit([](Criteria& c) { c.phone = "555"; }), "1,3"},
        {"phone underscore is no wildcard", crit([](Criteria& c) { c.phone = "_"; }), "4"},
        {"address percent is no wildcard", crit([](Criteria& c) { c.address = "100%"; }), "2"},
        {"address brackets", crit([](Criteria& c) { c.address = "[2]"; }), "4"},
        {"type 托管户", crit([](Criteria& c) { c.type = 3; }), "2"},
        {"type 未开户客户", crit([](Criteria& c) { c.type = 0; }), "3"},
        {"date =", crit([mar1](Criteria& c) { c.dateOp = "="; c.date = mar1; }), "2,3"},
        {"date < today", crit([](Criteria& c) { c.dateOp = "<"; c.date = QDate::currentDate(); }), "1,2,3"},
        {"date >=", crit([mar1](Criteria& c) { c.dateOp = ">="; c.date = mar1; }), "2,3,4"},
        {"date >", crit([mar1](Criteria& c) { c.dateOp = ">"; c.date = mar1; }), "4"},
        {"active accounts", crit([](Criteria& c) { c.status = 1; }), "1,2,4"},
        {"disabled accounts", crit([](Criteria& c) { c.status = 2; }), "3"},
        {"name and active", crit([](Criteria& c) { c.name = "brien"; c.status = 1; }), "1"},
        {"all but nothing matches", crit([](Criteria& c) { c.name = "李"; c.phone = "555"; }), ""},
    };
    // Every case runs on both engines, with the row name prefixed by the engine.
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL})
        for (const auto& [name, c, listed] : cases)
            QTest::addRow("%s %s", e == Engine::SQLite ? "sqlite" : "pg", name) << e << c << QString::fromLatin1(listed);
}

void tst_CustFilter::criteria()
{
    QFETCH(Engine, engine);
    QFETCH(Criteria, c);
    QFETCH(QString, listed);
    DORVEX_USE_DB(engine);
    // The expected lists assume these customers become IDs 1 to 4, so the table must start empty.
    addCustomers();
    CustList list;
    list.Form_Load();
    // The dialog is built and confirmed directly, without the modal seam. The accepted result
    // shows btnOk_Click closed it with Accepted.
    frmCustFilter f(&list);
    apply(f, c);
    f.btnOk_Click();
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(list.listed(), listed);
    // Valid criteria must never raise a message box.
    QCOMPARE(MsgBox::recorded().size(), size_t(0));
}

void tst_CustFilter::refineNewQueryCancel_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("sqlite") << Engine::SQLite;
    QTest::newRow("pg") << Engine::PostgreSQL;
}

// Runs of the dialog one after the other on the same list, through the modal seam as the list opens it.
void tst_CustFilter::refineNewQueryCancel()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    addCustomers();
    CustList list;
    list.Form_Load();
    // run answers the dialog that ShowCustFilter opens. It checks the fresh state, applies the
    // criteria, presses OK or Cancel, and returns the result as the dialog's exit code.
    const auto run = [&list](const Criteria& c, bool ok) {
        Modal::setHandler([&](QWidget* w) -> int {
            auto* f = qobject_cast<frmCustFilter*>(w);
            // The assertions sit in an inner lambda, so a failing QVERIFY returns only from it.
            // The handler still applies the criteria and closes the dialog.
            [&] {
                // Every opening starts afresh.
                QVERIFY(!f->chkAccount->isChecked() && !f->chkName->isChecked() && !f->chkCustType->isChecked());
                QVERIFY(f->optStatus[0]->isChecked() && f->optSearchType[0]->isChecked());
                // Index -1 means no type is chosen when the dialog opens.
                QCOMPARE(f->cmbCustType->currentIndex(), -1);
            }();
            apply(*f, c);
            if (ok) f->btnOk_Click();
            else f->btnCancel_Click();
            return f->result();
        });
        ShowCustFilter(&list);
        return list.listed();
    };
    // Each refinement narrows the previous list. Status '1' gives 1,2,4. Phone containing "55"
    // keeps 1 and 4 but not ID 2. The name 李 keeps 4.
    QCOMPARE(run(crit([](Criteria& c) { c.status = 1; c.searchType = 0; }), true), QStringLiteral("1,2,4"));
    QCOMPARE(run(crit([](Criteria& c) { c.phone = "55"; c.searchType = 0; }), true), QStringLiteral("1,4"));
    QCOMPARE(run(crit([](Criteria& c) { c.name = "李"; c.searchType = 0; }), true), QStringLiteral("4"));
    // Nothing ticked, existing results: unchanged. Cancel with criteria: unchanged.
    QCOMPARE(run(crit([](Criteria& c) { c.searchType = 0; }), true), QStringLiteral("4"));
    // The filter is kept so the cancelled run below can be shown to leave it exactly as it was.
    const Sql kept = list.curFilterSQL;
    QCOMPARE(run(crit([](Criteria& c) { c.status = 2; c.searchType = 1; }), false), QStringLiteral("4"));
    QCOMPARE(list.curFilterSQL, kept);
    // A new query replaces the filter; an empty one clears it.
    QCOMPARE(run(crit([](Criteria& c) { c.type = 0; }), true), QStringLiteral("3"));
    // A new query with nothing ticked lists every customer, and the list's filter becomes empty.
    QCOMPARE(run(Criteria(), true), QStringLiteral("1,2,3,4"));
    QVERIFY(list.curFilterSQL.isEmpty());
    // Refining a blank filter starts a WHERE part.
    list.curFilterSQL = Sql("  ");
    // Accounts above 7 are 40000 and 40001, which are IDs 2 and 3. The refinement works even
    // though the kept filter is only blanks.
    QCOMPARE(run(crit([](Criteria& c) { c.accountOp = ">"; c.account = "7"; c.searchType = 0; }), true),
             QStringLiteral("2,3"));
    // No run in the sequence may raise a message box.
    QCOMPARE(MsgBox::recorded().size(), size_t(0));
}

void tst_CustFilter::controls()
{
    DORVEX_USE_DB(Engine::SQLite);
    CustList list;
    frmCustFilter f(&list);
    QCOMPARE(f.windowTitle(), QStringLiteral("客户资料过滤器"));
    // Every criterion's input stays disabled until its tick box is checked. The object name in the
    // message identifies which one failed.
    for (QWidget* w : std::initializer_list<QWidget*>{f.cmbOperator[0], f.txtAccount, f.txtName, f.txtPhone, f.cmbCustType,
                                                     f.cmbOperator[1], f.txtCreateDate, f.btnPickDate, f.txtAddress})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    // Totals can never be ticked; the station is not offered, though filled and preset.
    QVERIFY(!f.chkTotalBuyMoney->isEnabled() && !f.chkTotalDebt->isEnabled());
    QVERIFY(f.chkStation->isHidden() && f.cmbStation->isHidden());
    // The hidden station box still holds station 1 as its current data.
    QCOMPARE(f.cmbStation->currentData().toLongLong(), 1);

    // Ticking fills the empty boxes and selects "=".
    f.chkAccount->setChecked(true);
    f.chkCreateDate->setChecked(true);
    f.RefreshControl();
    // Ticking the account box fills it with "0", and ticking the date fills today's date.
    QCOMPARE(f.txtAccount->text(), QStringLiteral("0"));
    QCOMPARE(f.cmbOperator[0]->currentText(), QStringLiteral("="));
    QCOMPARE(ParseInputDate(f.txtCreateDate->text()), QDate::currentDate());
    QCOMPARE(f.cmbOperator[1]->currentText(), QStringLiteral("="));
    QVERIFY(f.btnPickDate->isEnabled() && f.txtAccount->isEnabled());
    // Unticked again: disabled, contents kept.
    f.cmbOperator[0]->setCurrentIndex(0);
    f.txtAccount->setText(QStringLiteral("12"));
    f.chkAccount->setChecked(false);
    f.RefreshControl();
    QVERIFY(!f.txtAccount->isEnabled() && !f.cmbOperator[0]->isEnabled());
    QCOMPARE(f.txtAccount->text(), QStringLiteral("12"));
    f.chkAccount->setChecked(true);
    f.RefreshControl();
    // After unticking and ticking again, the ">" chosen earlier is still selected, so the "="
    // default did not override it.
    QCOMPARE(f.cmbOperator[0]->currentText(), QStringLiteral(">"));

    // The type: "已开户客户" only when none is chosen; a chosen type survives every later re-evaluation.
    f.chkCustType->setChecked(true);
    f.RefreshControl();
    // The first tick picks index 1 because no type was chosen yet.
    QCOMPARE(f.cmbCustType->currentIndex(), 1);
    f.cmbCustType->setCurrentIndex(3);
    f.chkName->setChecked(true);
    f.RefreshControl();
    f.chkCustType->setChecked(false);
    f.RefreshControl();
    f.chkCustType->setChecked(true);
    f.RefreshControl();
    // Index 3 ("托管户") survives later refreshes and an untick/retick of the type box.
    QCOMPARE(f.cmbCustType->currentText(), QStringLiteral("托管户"));
}

void tst_CustFilter::dateButton()
{
    DORVEX_USE_DB(Engine::SQLite);
    CustList list;
    frmCustFilter f(&list);
    f.chkCreateDate->setChecked(true);
    f.RefreshControl();
    f.txtCreateDate->setText(DateToText(QDate(2024, 5, 6)));
    // A stale earlier pick is planted. If a cancelled dialog wrongly fed it back, the box would
    // show 2020-01-01.
    gPickedDate = QDate(2020, 1, 1);   // an earlier choice
    // The handler rejects the date picker and returns 0, so the box must keep its own date.
    Modal::setHandler([](QWidget* w) {
        static_cast<QDialog*>(w)->reject();
        return 0;
    });
    f.btnPickDate_Click();
    QCOMPARE(ParseInputDate(f.txtCreateDate->text()), QDate(2024, 5, 6));
    // The handler types a date and confirms it, so the picker's value must reach the filter's box.
    Modal::setHandler([](QWidget* w) {
        auto* p = qobject_cast<frmPickDate*>(w);
        p->txtValue->setText(QStringLiteral("2023-01-02"));
        p->btnOk_Click();
        return 1;
    });
    f.btnPickDate_Click();
    QCOMPARE(ParseInputDate(f.txtCreateDate->text()), QDate(2023, 1, 2));
}

void tst_CustFilter::accountRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("after");
    // Blank text is accepted and replaced by "0".
    QTest::newRow("empty becomes 0") << "  " << true << "0";
    // The filter's account check has a 32-bit limit. 2147483647 passes and one more is refused.
    QTest::newRow("above 16 bits") << "40000" << true << "40000";
    QTest::newRow("32-bit top") << "2147483647" << true << "2147483647";
    QTest::newRow("beyond 32 bits") << "2147483648" << false << "2147483648";
    QTest::newRow("no number") << "12a" << false << "12a";
    QTest::newRow("a fraction is no account") << "5.5" << false << "5.5";
    // "6.00" is accepted as a whole number, and the box keeps the text as typed.
    QTest::newRow("a whole number with zeros after the point") << "6.00" << true << "6.00";
}

// The leave check, and the same check when "确认" is pressed with the focus still in the box.
void tst_CustFilter::accountRange()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, after);
    DORVEX_USE_DB(Engine::SQLite);
    CustList list;
    // A filter is preset so that a refused OK can be shown to leave it unchanged.
    list.curFilterSQL = Sql(" WHERE Status='1'");
    frmCustFilter f(&list);
    f.chkAccount->setChecked(true);
    f.RefreshControl();
    f.txtAccount->setText(text);
    // ValidateBox is the check that runs when the box is left. It may rewrite the text, as the
    // blank case shows.
    QCOMPARE(f.ValidateBox(f.txtAccount), accepted);
    QCOMPARE(f.txtAccount->text(), after);
    // Each refusal shows exactly one message box.
    QCOMPARE(MsgBox::recorded().size(), size_t(accepted ? 0 : 1));
    MsgBox::clearRecorded();
    // Typing again and pressing OK shows that OK repeats the same check. This covers the case
    // where focus never left the box.
    f.txtAccount->setText(text);
    f.btnOk_Click();
    // A refused account keeps the dialog from accepting, so its result stays Rejected.
    QCOMPARE(f.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    if (!accepted) {
        QCOMPARE(MsgBox::recorded().size(), size_t(1));
        QCOMPARE(MsgBox::recorded()[0].text, QStringLiteral("数据输入格式不正确， ") + text + QStringLiteral(" 不是有效的整数！"));
        QCOMPARE(list.curFilterSQL, Sql(" WHERE Status='1'"));
    }
}

// On the shown dialog: the tab order, Enter confirms, Esc cancels, a bad account keeps the focus when left.
void tst_CustFilter::keyboard()
{
    DORVEX_USE_DB(Engine::SQLite);
    addCustomers();
    CustList list;
    list.Form_Load();
    bool done = false;
    // This dialog is really shown by ShowCustFilter, so focus and key presses go through Qt's
    // event handling rather than direct calls.
    Modal::setHandler([&](QWidget* w) -> int {
        auto* f = qobject_cast<frmCustFilter*>(w);
        // QVERIFY failures return only from the inner lambda, so the handler still returns the
        // dialog's result.
        [&] {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        f->chkAccount->setFocus();
        // Space toggles the focused tick box, and that alone enables the account box.
        QTest::keyClick(f->chkAccount, Qt::Key_Space);
        QVERIFY(f->txtAccount->isEnabled());
        // The tab order runs from the tick box to its operator and then to the account text.
        QTest::keyClick(f->chkAccount, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f->cmbOperator[0]);
        QTest::keyClick(f->cmbOperator[0], Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f->txtAccount);
        f->txtAccount->selectAll();
        // Eleven digits exceed 32 bits, so leaving with Tab raises one message box.
        QTest::keyClicks(f->txtAccount, QStringLiteral("99999999999"));
        QTest::keyClick(f->txtAccount, Qt::Key_Tab);
        QCOMPARE(MsgBox::recorded().size(), size_t(1));
        // QTRY_COMPARE waits, because focus returns to the box only after events are processed.
        QTRY_COMPARE(QApplication::focusWidget(), f->txtAccount);
        f->txtAccount->selectAll();
        QTest::keyClicks(f->txtAccount, QStringLiteral("40000"));
        // Return confirms through the default button. The account 40000 with the prefilled "="
        // operator lists ID 2.
        QTest::keyClick(f->txtAccount, Qt::Key_Return);
        QVERIFY(f->isHidden());
        done = true;
        }();
        return f->result();
    });
    ShowCustFilter(&list);
    QVERIFY(done);
    QCOMPARE(list.listed(), QStringLiteral("2"));

    done = false;
    Modal::setHandler([&](QWidget* w) -> int {
        auto* f = qobject_cast<frmCustFilter*>(w);
        [&] {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // New query is selected but then cancelled with Esc, so the list keeps the "2" from the
        // first run.
        f->optSearchType[1]->setChecked(true);
        f->btnOk->setFocus();
        // Esc cancels even while the OK button has the focus.
        QTest::keyClick(f->btnOk, Qt::Key_Escape);
        QVERIFY(f->isHidden());
        done = true;
        }();
        return f->result();
    });
    ShowCustFilter(&list);
    QVERIFY(done);
    QCOMPARE(list.listed(), QStringLiteral("2"));
}

// QTEST_MAIN creates the application object that the shown dialogs need.
QTEST_MAIN(tst_CustFilter)
#include "tst_custfilter.moc"
