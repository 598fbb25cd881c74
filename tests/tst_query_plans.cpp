// The plans of the statements that the ledgers, the sale form's look-ups, the reports, the day closing, the
// stock list and the call log send, on a fresh file of the delivered schema that has never been analysed (as
// every user's file is): each statement is recorded on its way to the engine from the program's own code path,
// then explained. None may read all of Sale, Sale_Detail or Customer where a date, a customer, a delivery
// man or the open orders select a small part, and each path must use the index meant for it.
#include "TestDb.h"
#include "core/CommandState.h"
#include "core/Globals.h"
#include "core/InputCheck.h"
#include "core/mDatabase.h"
#include "ledger_fixture.h"
#include "platform/MsgBox.h"
#include "reports/DayClosing.h"
#include "reports/DayReport.h"
#include "reports/frmReport.h"
#include "sale_fixture.h"
#include "sales/frmSale.h"
#include "sales/frmSaleAdmin.h"
#include "sales/frmSaleFilter.h"
#include "sales/frmStoreAdmin.h"
#include "sales/frmStoreFilter.h"
#include "telephony/frmHistoryCall.h"
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest>
#include <functional>

// Registers std::function<void()> as a metatype so that a test row can carry the code path to run
// as a data column read back by QFETCH.
Q_DECLARE_METATYPE(std::function<void()>)

namespace {

// The program's connection, keeping every statement that reaches it while recording.
class RecordingConnection : public Connection {
public:
    // Takes ownership of the engine connection and forwards all work to it; the wrapper only adds
    // the recording of statement text.
    explicit RecordingConnection(std::unique_ptr<Connection> inner) : mInner(std::move(inner)) {}
    bool isOpen() const override { return mInner->isOpen(); }
    const Dialect& dialect() const override { return mInner->dialect(); }
    // execute, query and insert each keep the statement before forwarding it, so a statement is
    // recorded even when the engine then rejects it.
    bool execute(const Sql& sql, QString* error, qint64* rows) override
    {
        keep(sql);
        return mInner->execute(sql, error, rows);
    }
    std::shared_ptr<RecordTable> query(const Sql& sql, QString* error) override
    {
        keep(sql);
        return mInner->query(sql, error);
    }
    qint64 insert(const Sql& sql, QString* error) override
    {
        keep(sql);
        return mInner->insert(sql, error);
    }
    // Statements are kept only while this is true; the test sets it just around one path, so the
    // seeding in initTestCase and planOf's own EXPLAIN statements, which also pass through this
    // connection, are never recorded.
    bool recording = false;
    QList<Sql> statements;

protected:
    // Transactions go straight to the inner connection; a commit counts as successful only when
    // its outcome is Committed.
    bool beginTransaction() override { return mInner->BeginTrans(); }
    bool commitTransaction() override { return mInner->Commit() == Connection::CommitOutcome::Committed; }
    bool rollbackTransaction() override { return mInner->RollbackTrans(); }

private:
    void keep(const Sql& sql)
    {
        if (recording) statements << sql;
    }
    std::unique_ptr<Connection> mInner;
};

// The static_cast holds only after initTestCase has installed a RecordingConnection as
// gConnection.
RecordingConnection* recorder() { return static_cast<RecordingConnection*>(gConnection.get()); }

// The engine's plan of one statement with its bound values, one line per step.
QString planOf(const Sql& sql)
{
    // The statement's bound values are kept with the EXPLAIN prefix, so the engine plans the same
    // parameterised statement the program sent; each result row describes one step in its detail
    // column.
    RecordSetPtr rs = OpenRecordset(Sql(QStringLiteral("EXPLAIN QUERY PLAN ") + sql.text(), sql.values()));
    // The placeholder text matches neither the whole-table check nor any expected pattern, so a
    // statement that cannot be explained fails only if a pattern depends on it.
    if (!rs) return QStringLiteral("(no plan)");
    QStringList lines;
    // Steps are joined by newlines so that patterns using ^, $ and \n under MultilineOption can
    // require consecutive steps.
    for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext()) lines << rs->text(QStringLiteral("detail"));
    return lines.join(QLatin1Char('\n'));
}

// A new search of the sales ledger through the sale filter, set up by `tick`.
void ledgerSearch(const std::function<void(frmSaleFilter&)>& tick)
{
    // The ledger singleton is loaded before the filter dialog is built on it; after OK,
    // DataRefresh runs the filtered query that gets recorded.
    frmSaleAdmin* ledger = frmSaleAdmin::instance();
    ledger->Form_Load();
    frmSaleFilter dlg(ledger);
    // The search type is set before tick, and RefreshControl runs after it, so the dialog's
    // controls follow whatever boxes tick has changed.
    dlg.optSearchType[1]->setChecked(true);
    tick(dlg);
    dlg.RefreshControl();
    dlg.btnOk_Click();
    ledger->DataRefresh();
}

// RefreshControl runs between ticking the date box and setting the operator and text, so those
// controls are in the state the ticked box gives them.
void setDate(frmSaleFilter& d, const QDate& day)
{
    d.chkCreateDate->setChecked(true);
    d.RefreshControl();
    d.cmbOperator[1]->setCurrentIndex(1);   // "="
    d.txtCreateDate->setText(DateToText(day));
}

// The report covers the last 30 days up to today; subject is the customer or delivery man id, and
// 0 where the type needs none.
void periodReport(int type, int subject)
{
    frmReport* r = frmReport::instance();
    r->curReportType = type;
    r->curReportStart = QDate::currentDate().addDays(-30);
    r->curReportEnd = QDate::currentDate();
    r->mCurID = subject;
    r->Form_Load();
    r->DataRefresh();
}

// Set in initTestCase; the row lambdas read it only when they run, so the ids are the fixture's
// ones.
struct Ids {
    qint64 customer = 0;
    qint64 sender = 0;
};
Ids gIds;

}  // namespace

class tst_query_plans : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void hotStatementsUseTheirIndexes_data();
    void hotStatementsUseTheirIndexes();
};

void tst_query_plans::initTestCase()
{
    QString error;
    // A fresh SQLite file of the schema that is never analysed, so the planner has no statistics,
    // as in a user's file.
    std::unique_ptr<Connection> file = TestDb::create(TestDb::Engine::SQLite, &error);
    QVERIFY2(file, qPrintable(error));
    // Installing the recorder as the global connection routes every statement of the program's
    // code paths through keep.
    gConnection = std::make_unique<RecordingConnection>(std::move(file));
    ResetCommandState();
    gCurrentUserID = 1;
    // Answers Yes to every yes/no box and OK to any other, so no path waits on a message box.
    MsgBox::startRecording([](const MsgBox::Shown& s) { return s.buttons == MsgBox::YesNo ? MsgBox::IdYes : MsgBox::IdOK; });

    // A little data: the plans come from the schema alone, but the code paths need something to find.
    const SaleFixture f = seedSaleFixture();
    // The customer gets three orders: an open one with default values, one paid yesterday, and one
    // booked 20 days ago, which the one-day ledger rows look for.
    gIds = {f.custA, f.sender};
    const QDate today = QDate::currentDate();
    ledger::Order open;
    ledger::addOrder(f.custA, open);
    ledger::Order paid;
    paid.outAmount = "3";
    paid.inMoney = "37.5";
    paid.inContainer = "2";
    paid.date = today.addDays(-1);
    ledger::addOrder(f.custA, paid);
    ledger::Order booked = paid;
    booked.finish = "1";
    booked.date = today.addDays(-20);
    ledger::addOrder(f.custA, booked);
    // A stock document dated three days ago and not booked, the date that the stock-documents row
    // filters on.
    ExecuteSQL(Sql("insert into Store(PaperID,CreateDate,TotalAmount,TotalMoney,Detail,UserID,Direction,HandInput,"
                   "FinishFlag,StationID) values ('R1',?,10,100,'',1,'0','1','0',1)", {today.addDays(-3)}));
    // One call for the call log to load, with the same number the sale form searches by phone.
    ExecuteSQL(Sql("insert into Call(PhoneNumber,CreateDate) values ('5550001',?)", {QDateTime::currentDateTime()}));
}

void tst_query_plans::cleanupTestCase()
{
    // Clears any modal handler a path may have left set.
    Modal::setHandler(nullptr);
    MsgBox::stopRecording();
    // Nothing the paths ran gathered statistics.
    RecordSetPtr rs = OpenRecordset("SELECT count(*) AS N FROM sqlite_master WHERE name LIKE 'sqlite_stat%'");
    QVERIFY(rs);
    QCOMPARE(rs->toInt(QStringLiteral("N")), 0);
    // Dropping the recorder also closes the inner connection it owns.
    gConnection.reset();
}

void tst_query_plans::hotStatementsUseTheirIndexes_data()
{
    QTest::addColumn<std::function<void()>>("path");
    // Each must match the plan of some statement of the path (regular expressions, over its lines in order).
    QTest::addColumn<QStringList>("expected");

    // Shared plan fragments; state is left unclosed so that each row can end it with ")" or add a
    // further CreateDate condition.
    const QString today = QStringLiteral("IX_Sale_CreateDate \\(CreateDate=\\?\\)");
    const QString state = QStringLiteral("IX_Sale_FinishFlag_CreateDate \\(FinishFlag=\\?");

    // The default view needs two statements: the open orders from the state index and today's
    // orders from the date index.
    QTest::newRow("sales ledger: open or today")
        << std::function<void()>([] {
               frmSaleAdmin::instance()->Form_Load();
               frmSaleAdmin::instance()->DataRefresh();
           })
        << QStringList{state + "\\)", today};
    QTest::newRow("sales ledger: one day") << std::function<void()>([] {
        ledgerSearch([](frmSaleFilter& d) { setDate(d, QDate::currentDate().addDays(-20)); });
    }) << QStringList{today};
    // Booked on one day must use both columns of the state index, for example FinishFlag and a
    // date 20 days back.
    QTest::newRow("sales ledger: booked, one day") << std::function<void()>([] {
        ledgerSearch([](frmSaleFilter& d) {
            setDate(d, QDate::currentDate().addDays(-20));
            d.optFinish[1]->setChecked(true);
        });
    }) << QStringList{state + " AND CreateDate=\\?\\)"};
    // With no date ticked, only the FinishFlag part of the state index can be used.
    QTest::newRow("sales ledger: open orders") << std::function<void()>([] {
        ledgerSearch([](frmSaleFilter& d) { d.optFinish[2]->setChecked(true); });
    }) << QStringList{state + "\\)"};
    // findData picks the fixture's delivery man, so the search filters by sender and by today's
    // date.
    QTest::newRow("sales ledger: delivery man, one day") << std::function<void()>([] {
        ledgerSearch([](frmSaleFilter& d) {
            setDate(d, QDate::currentDate());
            d.chkSenderID->setChecked(true);
            d.cmbSenderID->setCurrentIndex(d.cmbSenderID->findData(gIds.sender));
        });
    }) << QStringList{"IX_Sale_SenderID_CreateDate \\(SenderID=\\? AND CreateDate=\\?\\)"};
    // Two statements are expected: finding the customer by account, then that customer's sales
    // from the customer index.
    QTest::newRow("sales ledger: customer account") << std::function<void()>([] {
        ledgerSearch([](frmSaleFilter& d) {
            d.chkAccount->setChecked(true);
            d.RefreshControl();
            d.cmbOperator[0]->setCurrentIndex(1);
            d.txtAccount->setText(QStringLiteral("101"));
        });
    }) << QStringList{"IX_Customer_Account", "IX_Sale_CustomerID_CreateDate \\(CustomerID=\\?\\)"};

    // GetCustomerInfo is called with 0, 1 and 2 after filling account, phone and address; the
    // expected plans follow that order, plus the customer's order history.
    QTest::newRow("sale form: customer by account, phone and address, with history")
        << std::function<void()>([] {
               frmSale* f = frmSale::instance();
               f->mActionType = 1;
               f->mCurID = 0;
               f->Form_Load();
               f->txtCustAccount->setText(QStringLiteral("101"));
               f->GetCustomerInfo(0);
               f->txtCustPhone->setText(QStringLiteral("5550001"));
               f->GetCustomerInfo(1);
               f->txtCustAddress->setText(QStringLiteral("幸福路1号"));
               f->GetCustomerInfo(2);
           })
        << QStringList{"IX_Customer_Account \\(Account=\\?\\)", "IX_Customer_Phone \\(Phone=\\?\\)",
                       "UX_Customer_AddressKey", "IX_Sale_CustomerID_CreateDate \\(CustomerID=\\?\\)"};

    // The last pattern is anchored at both ends, so that plan must be exactly these two steps,
    // with no extra sorting step.
    QTest::newRow("day report") << std::function<void()>([] {
        DayReportTable t;
        BuildDayReport(QDate::currentDate(), 1, &t);
    }) << QStringList{today, "IX_Sale_Detail_SaleID \\(SaleID=\\?\\)", state + " AND CreateDate<\\?\\)",
                      // the stock lines in key order, each finding its document by key, with no sort
                      "^SEARCH TABLE Store_Detail USING INTEGER PRIMARY KEY \\(rowid>\\?\\)\nSEARCH TABLE Store USING "
                      "INTEGER PRIMARY KEY \\(rowid=\\?\\)$"};
    // The handler fills the date prompt with today in month-day-year text and rejects any other
    // dialog; it is cleared afterwards so later rows get no handler.
    QTest::newRow("day closing") << std::function<void()>([] {
        Modal::setHandler([](QWidget* w) {
            auto* input = qobject_cast<QInputDialog*>(w);
            if (!input) return int(QDialog::Rejected);
            input->setTextValue(DateToMdyText(QDate::currentDate()));
            return int(QDialog::Accepted);
        });
        RunDayClosing();
        Modal::setHandler(nullptr);
    }) << QStringList{state + " AND CreateDate<\\?\\)",
                      // the new documents lead, each finding its order by key and that order's lines
                      "^SEARCH TABLE Store USING INTEGER PRIMARY KEY \\(rowid>\\?\\)\nSEARCH TABLE Sale USING INTEGER "
                      "PRIMARY KEY \\(rowid=\\?\\)\nSEARCH TABLE Sale_Detail USING INDEX IX_Sale_Detail_SaleID",
                      // the stock documents not booked yet, found in the state index
                      "IX_Store_FinishFlag_CreateDate \\(FinishFlag<\\?\\)[\\s\\S]*IX_Store_FinishFlag_CreateDate "
                      "\\(FinishFlag>\\?\\)"};

    // With type 0 and no subject, only the date range narrows the sales.
    QTest::newRow("period report") << std::function<void()>([] { periodReport(0, 0); })
                                   << QStringList{"IX_Sale_CreateDate \\(CreateDate>\\? AND CreateDate<\\?\\)"};
    QTest::newRow("period report: customer")
        << std::function<void()>([] { periodReport(1, int(gIds.customer)); })
        << QStringList{"IX_Sale_CustomerID_CreateDate \\(CustomerID=\\? AND CreateDate>\\? AND CreateDate<\\?\\)"};
    QTest::newRow("period report: delivery man")
        << std::function<void()>([] { periodReport(2, int(gIds.sender)); })
        << QStringList{"IX_Sale_SenderID_CreateDate \\(SenderID=\\? AND CreateDate>\\? AND CreateDate<\\?\\)"};
    // Type 5 must still reach the delivery-man index, the same as type 2.
    QTest::newRow("period report: delivery man by month")
        << std::function<void()>([] { periodReport(5, int(gIds.sender)); })
        << QStringList{"IX_Sale_SenderID_CreateDate \\(SenderID=\\? AND CreateDate>\\? AND CreateDate<\\?\\)"};

    QTest::newRow("stock documents: booked, one day") << std::function<void()>([] {
        frmStoreAdmin* list = frmStoreAdmin::instance();
        list->Form_Load();
        frmStoreFilter dlg(list);
        dlg.optSearchType[1]->setChecked(true);
        dlg.chkCreateDate->setChecked(true);
        dlg.RefreshControl();
        // Operator index 0 with the date three days back matches the seeded Store row.
        dlg.cmbOperator[0]->setCurrentIndex(1);
        dlg.txtCreateDate->setText(DateToText(QDate::currentDate().addDays(-3)));
        dlg.optFinish[1]->setChecked(true);
        dlg.btnOk_Click();
        list->DataRefresh();
    }) << QStringList{"IX_Store_FinishFlag_CreateDate \\(FinishFlag=\\? AND CreateDate=\\?\\)"};

    // Loading the log alone must look the callers up through the phone index.
    QTest::newRow("call log") << std::function<void()>([] {
        frmHistoryCall::instance()->Form_Load();
    }) << QStringList{"IX_Customer_Phone \\(Phone=\\?\\)"};
}

void tst_query_plans::hotStatementsUseTheirIndexes()
{
    QFETCH(std::function<void()>, path);
    QFETCH(QStringList, expected);

    // The list is cleared and recording is switched on only around path(), so each row sees just
    // its own statements.
    recorder()->statements.clear();
    recorder()->recording = true;
    path();
    recorder()->recording = false;
    // A copy is taken so that planning works on a fixed list.
    const QList<Sql> statements = recorder()->statements;
    // A path that sent nothing would make every later check pass vacuously.
    QVERIFY(!statements.isEmpty());

    // Matches a whole-table scan of one of the three large tables at the start of any plan line; (
    // |$) stops the name from matching a longer table name.
    const QRegularExpression wholeTable(QStringLiteral("^SCAN TABLE (Sale|Sale_Detail|Customer)( |$)"),
                                        QRegularExpression::MultilineOption);
    QStringList plans;
    for (const Sql& sql : statements) {
        const QString plan = planOf(sql);
        QVERIFY2(!wholeTable.match(plan).hasMatch(), qPrintable(sql.text() + QStringLiteral("\n") + plan));
        // Each entry is the statement's first line followed by its plan; section from 1 onward
        // drops that first line, so patterns are tried against the plan only.
        plans << sql.text() + QStringLiteral("\n") + plan;
    }
    for (const QString& e : expected) {
        const QRegularExpression re(e, QRegularExpression::MultilineOption);
        bool found = false;
        // A pattern passes if any one recorded plan matches, so two patterns may be satisfied by
        // the same statement or by different ones.
        for (const QString& p : plans) found = found || re.match(p.section(QLatin1Char('\n'), 1)).hasMatch();
        QVERIFY2(found, qPrintable(QStringLiteral("no plan matches %1 among:\n%2").arg(e, plans.join(QStringLiteral("\n\n")))));
    }
}

QTEST_MAIN(tst_query_plans)
#include "tst_query_plans.moc"
