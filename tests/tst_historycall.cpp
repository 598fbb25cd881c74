// The call log on both engines: the join of calls with customers, the customer filter on the join (the
// opening date included), reopening, the deletions, printing, and the right that guards the deletions.
#include "TestDb.h"
#include "core/CommandState.h"
#include "core/Globals.h"
#include "core/InputCheck.h"
#include "masterdata/frmCustFilter.h"
#include "mDatabase.h"
#include "platform/GridPrinter.h"
#include "platform/MsgBox.h"
#include "PdfText.h"
#include "telephony/frmHistoryCall.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using Engine = TestDb::Engine;
// Lets Engine be used as a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(TestDb::Engine)

namespace {
// QVERIFY inside a helper returns only from the helper. A failed insert still marks the test
// failed, but the caller goes on.
void addCustomer(const QString& name, const QString& phone, const char* status, const QDate& created)
{
    QVERIFY(ExecuteInsert(Sql("insert into Customer(Account,Name,Phone,Address,Detail,CustType,Status,UserID,CreateDate,"
                              "StationID) values (0,?,?,?,'',1,?,1,?,1)",
                              {name, phone, name + QStringLiteral("路"), QString::fromLatin1(status), created})) > 0);
}

void addCall(const QString& number)
{
    QVERIFY(ExecuteInsert(Sql("insert into Call(PhoneNumber,CreateDate) values (?,?)",
                              {number, QDateTime(QDate(2026, 1, 5), QTime(9, 30))})) > 0);
}

// Calls 1 to 5: no match, one customer, two customers sharing the number, the number in another form, a
// disabled customer.
void addLog()
{
    // Dee's number carries a prefix, so call 4 (5550004) finds no customer: the join needs the
    // whole number to match. Eve has status "0" but is still listed for call 5.
    addCustomer(QStringLiteral("Ann"), QStringLiteral("5550002"), "1", QDate(2024, 1, 1));
    addCustomer(QStringLiteral("Bob"), QStringLiteral("5550003"), "1", QDate(2024, 2, 1));
    addCustomer(QStringLiteral("Cy"), QStringLiteral("5550003"), "1", QDate(2024, 3, 1));
    addCustomer(QStringLiteral("Dee"), QStringLiteral("010-5550004"), "1", QDate(2024, 2, 1));
    addCustomer(QStringLiteral("Eve"), QStringLiteral("5550005"), "0", QDate(2024, 4, 1));
    // Inserted in this order, so on a fresh database the calls get IDs 1 to 5, which kAll and the
    // tests refer to.
    for (const char* n : {"5550001", "5550002", "5550003", "5550004", "5550005"}) addCall(QString::fromLatin1(n));
}

// The rows listed, "ID:name" in grid order; rows of one call sorted by name so the text is stable.
QString rows(const frmHistoryCall& w)
{
    QStringList out;
    // Column 0 is the call's ID and column 3 the customer's name. A call without a customer gives
    // an empty name, as in "1:".
    for (int r = 0; r < w.dbgMain->rowCount(); ++r)
        out << w.dbgMain->text(r, 0) + QLatin1Char(':') + w.dbgMain->text(r, 3);
    // One pass swaps neighbours of the same call that are out of name order. That is enough for
    // two customers per call, the most the log holds (call 3).
    for (int i = 1; i < out.size(); ++i)
        if (out[i - 1].section(QLatin1Char(':'), 0, 0) == out[i].section(QLatin1Char(':'), 0, 0) && out[i - 1] > out[i])
            out.swapItemsAt(i - 1, i);
    return out.join(QLatin1Char(' '));
}

// Call 3 appears twice because Bob and Cy share its number. Calls 1 and 4 have no customer.
const QString kAll = QStringLiteral("1: 2:Ann 3:Bob 3:Cy 4: 5:Eve");

struct Run {
    QString name;
    QDate opened;   // the opening-date criterion "=" this date
    // An index into optStatus. The expected rows show 0 leaving status alone, 1 keeping Status '1'
    // and 2 keeping Status '0'.
    int status = 0;
    int searchType = 0;
    bool ok = true;
};

// One run of the filter through the window's ShowFilter, as the operator would make it.
void filter(frmHistoryCall& w, const Run& r)
{
    // ShowFilter opens the customer filter through Modal; this handler fills it in as the operator
    // would. r is copied into the handler.
    Modal::setHandler([r](QWidget* widget) -> int {
        auto* f = qobject_cast<frmCustFilter*>(widget);
        if (!r.name.isEmpty()) {
            f->chkName->setChecked(true);
            // RefreshControl is called after each tick and before the text is set, so the ticked
            // row's controls are brought up to date first.
            f->RefreshControl();
            f->txtName->setText(r.name);
        }
        if (r.opened.isValid()) {
            f->chkCreateDate->setChecked(true);
            f->RefreshControl();
            // The date goes in through DateToText, the program's own text form for dates.
            f->txtCreateDate->setText(DateToText(r.opened));
        }
        f->optStatus[r.status]->setChecked(true);
        f->optSearchType[r.searchType]->setChecked(true);
        if (r.ok) f->btnOk_Click();
        else f->btnCancel_Click();
        // Hands the result set by OK or Cancel back to ShowFilter.
        return f->result();
    });
    w.ShowFilter();
    // Cleared so a later modal doesn't run this handler with a stale Run.
    Modal::setHandler(nullptr);
}

bool selectRow(frmHistoryCall& w, const QString& id, const QString& name)
{
    // "*": the last row of the call.
    int found = -1;
    for (int r = 0; r < w.dbgMain->rowCount(); ++r)
        if (w.dbgMain->text(r, 0) == id && (name == QLatin1String("*") || w.dbgMain->text(r, 3) == name)) found = r;
    return found >= 0 && w.dbgMain->setBookmark(found);
}

qint64 callCount()
{
    RecordSetPtr rs = OpenRecordset(Sql("select count(*) as n from Call"));
    // -1 if the recordset can't be opened, a value no count can equal.
    return rs ? rs->toInt(QStringLiteral("n")) : -1;
}
}  // namespace

class tst_HistoryCall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { MsgBox::startRecording(); }
    void init()
    {
        MsgBox::clearRecorded();
        Modal::setHandler(nullptr);
        ResetCommandState();
    }
    void cleanupTestCase()
    {
        gConnection.reset();
        MsgBox::stopRecording();
    }

    void engines_data();
    // Every engine-only test reuses the same two rows: SQLite and PostgreSQL.
    void joinAndLayout_data() { engines_data(); }
    void joinAndLayout();
    void filterOnJoin_data() { engines_data(); }
    void filterOnJoin();
    void reopenKeepsFilterAndDirection_data() { engines_data(); }
    void reopenKeepsFilterAndDirection();
    void deleteData_data();
    void deleteData();
    void deleteAll_data();
    void deleteAll();
    void printing();
    void rightWithdrawn();
};

void tst_HistoryCall::engines_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("sqlite") << Engine::SQLite;
    QTest::newRow("pg") << Engine::PostgreSQL;
}

void tst_HistoryCall::joinAndLayout()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("0"));   // the log loads all the same
    addLog();
    frmHistoryCall w;
    w.Form_Load();
    QCOMPARE(w.windowTitle(), QStringLiteral("客户管理"));
    QCOMPARE(w.dbgMain->caption(), QStringLiteral(":::客户来电一览表:::"));
    QStringList headings;
    for (int c = 0; c < w.dbgMain->columnCount(); ++c) headings << w.dbgMain->column(c).caption;
    QCOMPARE(headings, QStringList({"序号", "电话号码", "来电时间", "客户姓名", "客户地址"}));
    QVERIFY(!w.dbgMain->footerVisible());
    QCOMPARE(rows(w), kAll);
    // The call's number and time; empty customer columns without a match.
    QCOMPARE(w.dbgMain->text(0, 1), QStringLiteral("5550001"));
    // Compared as a QDateTime, so the grid's display format doesn't matter.
    QVERIFY(w.dbgMain->value(0, 2).toDateTime() == QDateTime(QDate(2026, 1, 5), QTime(9, 30)));
    QCOMPARE(w.dbgMain->text(0, 4), QString());
    QCOMPARE(w.dbgMain->text(1, 4), QStringLiteral("Ann路"));
    // AddNew, EditData and the double-click do nothing.
    w.AddNew();
    w.EditData();
    w.dbgMain_DblClick();
    QVERIFY(MsgBox::recorded().empty());
    QCOMPARE(rows(w), kAll);
}

void tst_HistoryCall::filterOnJoin()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    addLog();
    frmHistoryCall w;
    w.Form_Load();
    const auto named = [](const char* n) { Run r; r.name = QString::fromUtf8(n); r.searchType = 1; return r; };
    // named sets search type 1; "an" matches only Ann among the five names.
    filter(w, named("an"));
    QCOMPARE(rows(w), QStringLiteral("2:Ann"));
    // The opening date is the customer's: Bob and Dee opened on 1 February, only Bob's number called.
    Run opened;
    opened.opened = QDate(2024, 2, 1);
    opened.searchType = 1;
    filter(w, opened);
    QCOMPARE(rows(w), QStringLiteral("3:Bob"));
    Run active;
    active.status = 1;
    active.searchType = 1;
    filter(w, active);
    QCOMPARE(rows(w), QStringLiteral("2:Ann 3:Bob 3:Cy"));
    // Search type 0 over the three active rows; "c" leaves only Cy.
    Run refine = named("c");
    refine.searchType = 0;
    filter(w, refine);
    QCOMPARE(rows(w), QStringLiteral("3:Cy"));
    Run cancelled = named("ann");
    cancelled.ok = false;
    // Cancel leaves the rows exactly as the previous run left them.
    filter(w, cancelled);
    QCOMPARE(rows(w), QStringLiteral("3:Cy"));
    Run disabled;
    disabled.status = 2;
    disabled.searchType = 1;
    filter(w, disabled);
    QCOMPARE(rows(w), QStringLiteral("5:Eve"));
    // Nothing ticked, status 0 and search type 1 bring back the whole log, unmatched calls
    // included.
    filter(w, Run{QString(), QDate(), 0, 1, true});
    QCOMPARE(rows(w), kAll);
    QVERIFY(MsgBox::recorded().empty());
}

void tst_HistoryCall::reopenKeepsFilterAndDirection()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    addLog();
    frmHistoryCall w;
    w.Form_Load();
    w.dbgMain_HeadClick(3);   // the first click of the run sorts up, with the up arrow
    QCOMPARE(w.curSortDirection, 1);
    QVERIFY(!w.dbgMain->headingPicture(3).isNull());
    Run active;
    active.status = 1;
    active.searchType = 1;
    filter(w, active);
    QCOMPARE(w.dbgMain->rowCount(), 3);

    // Reopened: the whole log in call order, no arrow; the refresh brings the filter back.
    w.Form_Load();
    QCOMPARE(rows(w), kAll);
    for (int c = 0; c < w.dbgMain->columnCount(); ++c) QVERIFY(w.dbgMain->headingPicture(c).isNull());
    w.DataRefresh();
    QCOMPARE(rows(w), QStringLiteral("2:Ann 3:Bob 3:Cy"));
    // The next click goes on alternating: down.
    w.Form_Load();
    // The reopened window remembers the first click's direction, so this click sorts down.
    w.dbgMain_HeadClick(3);
    QCOMPARE(w.curSortDirection, 0);
    // b names the customer side of the join, whose Name fills column 3.
    QCOMPARE(w.curSortSQL, Sql(" ORDER BY b.Name Desc"));
    QCOMPARE(w.dbgMain->text(0, 3), QStringLiteral("Cy"));
    // Still three rows: the refresh brings back the active-status filter, and the sort keeps it.
    QCOMPARE(w.dbgMain->rowCount(), 3);
}

void tst_HistoryCall::deleteData_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("row");      // "id:name" made current; "" for an empty log
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("current");  // "id:name" current after the refresh
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const char* n = e == Engine::SQLite ? "sqlite" : "pg";
        QTest::addRow("%s no row", n) << e << "" << true << "" << "";
        QTest::addRow("%s No", n) << e << "2:Ann" << false << kAll << "2:Ann";
        // Call 3 has two rows. Deleting removes the call, so both rows go, and the row after them,
        // 5:Eve, becomes current.
        QTest::addRow("%s shared number", n) << e << "3:*" << true << "1: 2:Ann 4: 5:Eve" << "5:Eve";
        // After the last row is deleted, current falls back to the first row, "1:".
        QTest::addRow("%s last row", n) << e << "5:Eve" << true << "1: 2:Ann 3:Bob 3:Cy 4:" << "1:";
    }
}

void tst_HistoryCall::deleteData()
{
    QFETCH(Engine, engine);
    QFETCH(QString, row);
    QFETCH(bool, yes);
    QFETCH(QString, after);
    QFETCH(QString, current);
    DORVEX_USE_DB(engine);
    if (!row.isEmpty()) addLog();
    frmHistoryCall w;
    w.Form_Load();
    if (!row.isEmpty()) QVERIFY(selectRow(w, row.section(':', 0, 0), row.section(':', 1)));
    // Answers every box with Yes or No for this row and records it.
    MsgBox::startRecording([yes](const MsgBox::Shown&) { return yes ? MsgBox::IdYes : MsgBox::IdNo; });
    w.DeleteData();
    const std::vector<MsgBox::Shown> boxes = MsgBox::recorded();
    // Back to plain recording, so later boxes aren't answered by this lambda.
    MsgBox::startRecording();
    QCOMPARE(boxes.size(), size_t(1));
    const MsgBox::Shown& box = boxes[0];
    if (row.isEmpty()) {
        QCOMPARE(box.text, QStringLiteral("请先选定您要删除的数据！"));
        QCOMPARE(box.title, QStringLiteral("提示"));
        QCOMPARE(box.icon, MsgBox::Information);
        return;
    }
    QCOMPARE(box.text, QStringLiteral("你确认要删除当前来电记录吗？"));
    QCOMPARE(box.title, QStringLiteral("删除"));
    QCOMPARE(box.icon, MsgBox::Critical);
    QCOMPARE(box.buttons, MsgBox::YesNo);
    QCOMPARE(rows(w), after);
    // Bookmark gives the index of the current row.
    const int b = w.dbgMain->Bookmark();
    QCOMPARE(w.dbgMain->text(b, 0) + QLatin1Char(':') + w.dbgMain->text(b, 3), current);
}

void tst_HistoryCall::deleteAll_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<bool>("yes");
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL})
        for (bool yes : {false, true})
            QTest::addRow("%s %s", e == Engine::SQLite ? "sqlite" : "pg", yes ? "Yes" : "No") << e << yes;
}

void tst_HistoryCall::deleteAll()
{
    QFETCH(Engine, engine);
    QFETCH(bool, yes);
    DORVEX_USE_DB(engine);
    addLog();
    frmHistoryCall w;
    w.Form_Load();
    MsgBox::startRecording([yes](const MsgBox::Shown&) { return yes ? MsgBox::IdYes : MsgBox::IdNo; });
    w.DeleteAll();
    const std::vector<MsgBox::Shown> boxes = MsgBox::recorded();
    MsgBox::startRecording();
    QCOMPARE(boxes.size(), size_t(1));
    QCOMPARE(boxes[0].text, QStringLiteral("你确认要删除所有历史来电记录吗？"));
    QCOMPARE(boxes[0].title, QStringLiteral("删除"));
    QCOMPARE(boxes[0].icon, MsgBox::Critical);
    QCOMPARE(callCount(), yes ? 0 : 5);
    // Six rows without the deletion: five calls, with call 3 listed twice. After Yes the grid is
    // already refreshed to empty.
    QCOMPARE(w.dbgMain->rowCount(), yes ? 0 : 6);
    // Customers stay.
    RecordSetPtr rs = OpenRecordset(Sql("select count(*) as n from Customer"));
    QCOMPARE(rs->toInt(QStringLiteral("n")), 5);
}

void tst_HistoryCall::printing()
{
    DORVEX_USE_DB(Engine::SQLite);
    addLog();
    QTemporaryDir dir;
    // The probe reports no printer, so both preview and print fail with a message.
    GridPrinter::setPrinterProbe([] { return false; });
    frmHistoryCall w;
    w.Form_Load();
    w.PrintPreview();
    w.PrintReport();
    QCOMPARE(MsgBox::recorded().size(), size_t(2));
    QCOMPARE(MsgBox::recorded()[0].text, QStringLiteral("打印预览失败，请检查您的系统中是否正确安装了打印机"));
    QCOMPARE(MsgBox::recorded()[0].title, QStringLiteral("预览"));
    QCOMPARE(MsgBox::recorded()[0].icon, MsgBox::Critical);
    QCOMPARE(MsgBox::recorded()[1].text, QStringLiteral("打印失败，请检查您的系统中是否正确安装了打印机！"));
    QCOMPARE(MsgBox::recorded()[1].title, QStringLiteral("打印"));

    MsgBox::clearRecorded();
    // With an output file set, the report goes to a PDF without needing a printer, so no message
    // appears.
    w.dbgMain->PrintInfo.OutputFileName = dir.filePath(QStringLiteral("calls.pdf"));
    w.PrintReport();
    QVERIFY(MsgBox::recorded().empty());
    const QStringList pages = PdfPages(w.dbgMain->PrintInfo.OutputFileName);
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages[0].contains(QStringLiteral("来电资料一览表")));
    // One page holds the whole log, the last call's number and Eve included.
    QVERIFY(pages[0].contains(QStringLiteral("5550005")));
    QVERIFY(pages[0].contains(QStringLiteral("Eve")));
    // Restored so later tests see the normal probe.
    GridPrinter::setPrinterProbe(nullptr);
}

// Without 查询统计 neither deletion runs, whatever path calls it.
void tst_HistoryCall::rightWithdrawn()
{
    DORVEX_USE_DB(Engine::SQLite);
    addLog();
    // A user whose role string is all ones except the last place. The checks below show that
    // without that right neither deletion runs.
    const qint64 id = ExecuteInsert(Sql("INSERT INTO SysUser(name, pwd, rolestring, detail, status, StationID) "
                                        "VALUES('查询无权', '', '11111110', '', '1', 1)"));
    // The rights apply to the window made after this call.
    ApplyUserRights(long(id));
    frmHistoryCall w;
    w.Form_Load();
    QVERIFY(selectRow(w, QStringLiteral("2"), QStringLiteral("Ann")));
    w.DeleteData();
    w.DeleteAll();
    // Just two boxes in all, one per deletion: each refuses outright, without asking for
    // confirmation first.
    QCOMPARE(MsgBox::recorded().size(), size_t(2));
    for (const MsgBox::Shown& b : MsgBox::recorded()) QCOMPARE(b.title, QStringLiteral("错误"));
    // All five calls remain.
    QCOMPARE(callCount(), 5);
}

QTEST_MAIN(tst_HistoryCall)
#include "tst_historycall.moc"
