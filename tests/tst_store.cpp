// Stock documents: the editor's saves on both engines (receipt, issue of twelve lines, fractional quantity,
// a failing line, edits, edits refused after the document was posted or deleted meanwhile, two connections),
// the editor's controls and keys, the list's texts, footer, deletions and kept filter, and the filter dialog.
#include "core/CommandState.h"
#include "core/Globals.h"
#include "core/InputCheck.h"
#include "ledger_fixture.h"
#include "platform/LinesGrid.h"
#include "lines_grid_checks.h"
#include "sale_fixture.h"
#include "sales/ProductLines.h"
#include "sales/frmStore.h"
#include "sales/frmStoreAdmin.h"
#include "sales/frmStoreFilter.h"
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using Engine = TestDb::Engine;
using ledger::boxTexts;
using ledger::count;
using ledger::selectRow;

namespace {

// Gives a data-driven test two rows that differ only in the engine column, "sqlite" and "pg", so
// the same test body runs once on each database engine.
void addEngines()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("sqlite") << Engine::SQLite;
    QTest::newRow("pg") << Engine::PostgreSQL;
}

// The header fields of a stock document as addDoc writes them, one member per Store column. Each
// member has a default, so a test changes only the fields its case depends on.
struct Doc {
    QString paper = QStringLiteral("P1");
    QDate date = QDate::currentDate();
    // "0" is listed as 进货单据 and "1" as 出货单据, as the list's cell texts show.
    QString direction = QStringLiteral("0");
    QString amount = QStringLiteral("5");
    QString money = QStringLiteral("62.5");
    // HandInput: "1" for a typed document and "0" for one the system generated; the editor and the
    // list lock generated documents.
    QString hand = QStringLiteral("1");
    // FinishFlag: "0" while the document is open, "1" once it is posted. Posted documents can be
    // neither edited nor deleted.
    QString finish = QStringLiteral("0");
    // The number of detail lines addDoc adds. With 0 the document has no lines, which the editor
    // refuses to open.
    int lines = 2;
    QString detail;
};

qint64 addDoc(const Doc& d = Doc())
{
    const qint64 id = ExecuteInsert(
        Sql("insert into Store(PaperID,CreateDate,TotalAmount,TotalMoney,Detail,UserID,Direction,HandInput,FinishFlag,"
            "StationID) values (?,?,?,?,?,1,?,?,?,1)",
            {d.paper, d.date, ledger::num(d.amount).toVariant(), ledger::num(d.money).toVariant(), d.detail, d.direction,
             d.hand, d.finish}));
    // Each line repeats the same product, price and quantity, so for any Doc the line count is the
    // only thing that varies.
    for (int i = 0; i < d.lines; ++i)
        ExecuteSQL(Sql("insert into Store_Detail(StoreID,ProductID,Price,MyAmount,MyMoney) values (?,1,12.5,1,12.5)", {id}));
    return id;
}

// Lets tests check whether a save, refusal or deletion left a document's lines in place, for
// example exactly 2 after a refused edit.
qint64 lineCount(qint64 id) { return count(Sql("select count(*) from Store_Detail where StoreID=?", {id})); }

// A stored header column as text ("gone" when the document is missing).
QString header(qint64 id, const QString& column)
{
    // The whole row is read so that any column can be asked for by name, including "ID", which
    // tests use only to check whether the document still exists.
    RecordSetPtr rs = OpenRecordset(Sql(QStringLiteral("select * from Store where ID=?"), {id}));
    if (!rs || rs->isEOF()) return QStringLiteral("gone");
    const QVariant v = rs->value(column);
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
    // Totals go through amount() so that both engines give the same short text, such as "62.5" or
    // "49", whatever type each engine returns for the column.
    if (column == QLatin1String("TotalAmount") || column == QLatin1String("TotalMoney")) return rs->amount(column).toString();
    // Other columns are compared as trimmed text, so a flag or a number stored as a padded string
    // still compares equal to "1".
    return rs->text(column).trimmed();
}

// The lines of a document as "product,price,amount,money", in stored order.
QStringList storeLines(qint64 id)
{
    QStringList out;
    // Sorting by product and then quantity makes the list independent of the order in which the
    // lines were inserted or rewritten. A test can therefore compare it with a fixed QStringList.
    RecordSetPtr rs = OpenRecordset(Sql("select * from Store_Detail where StoreID=? order by ProductID, MyAmount", {id}));
    for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext())
        out << QStringLiteral("%1,%2,%3,%4")
                   .arg(rs->toInt("ProductID"))
                   .arg(rs->amount("Price").toString(), rs->amount("MyAmount").toString(), rs->amount("MyMoney").toString());
    return out;
}

// Enters a line into the editor as the operator does.
void enterLine(frmStore* f, int row, qint64 product, const QString& price, const QString& quantity)
{
    // Columns 0, 3 and 4 are the code, price and quantity columns. An empty price or quantity
    // leaves the value the code filled in, which is the product's own price and a quantity of 1.
    QVERIFY(f->dbgDetail->enterCell(row, 0, QString::number(product)));
    if (!price.isEmpty()) QVERIFY(f->dbgDetail->enterCell(row, 3, price));
    if (!quantity.isEmpty()) QVERIFY(f->dbgDetail->enterCell(row, 4, quantity));
}

SaleFixture F;

}  // namespace

class tst_store : public QObject {
    Q_OBJECT
private slots:
    // Every test runs as operator 1 unless it changes this; edit sets it to 2 and sets it back
    // afterwards.
    void initTestCase()
    {
        gCurrentUserID = 1;
        // The C locale makes number texts such as "62.5" and "1,234,567.50" independent of the
        // machine's own locale settings.
        QLocale::setDefault(QLocale::c());
    }
    void init()
    {
        ResetCommandState();
        Modal::setHandler(nullptr);
        MsgBox::startRecording();
        // Clearing the hook here and again in cleanup keeps a hook set by one test from running
        // during the next test's save.
        frmStore::afterHeaderWriteHook = nullptr;
    }
    void cleanup()
    {
        frmStore::afterHeaderWriteHook = nullptr;
        Modal::setHandler(nullptr);
        MsgBox::stopRecording();
    }
    // Drops the last connection once, after the last test, because each test opens its own
    // database through DORVEX_USE_DB.
    void cleanupTestCase() { gConnection.reset(); }

    // Editor saves
    void saveNew_data();
    void saveNew();
    void failedLineKeepsNothing_data() { addEngines(); }
    void failedLineKeepsNothing();
    void edit_data() { addEngines(); }
    void edit();
    void editRefusedWhenChangedMeanwhile_data();
    void editRefusedWhenChangedMeanwhile();
    void twoConnectionsSaveAtOnce_data() { addEngines(); }
    void twoConnectionsSaveAtOnce();

    // Editor controls and keys
    void cellChecks_data();
    void cellChecks();
    void totalsAndSaveButton();
    void lockedDocuments_data();
    void lockedDocuments();
    void rowsAddedAndDeleted();
    void keyboard();
    void refusedCellAfterCurrentMoved_data();
    void refusedCellAfterCurrentMoved();

    // List
    void cellTexts_data();
    void cellTexts();
    void footer_data();
    void footer();
    void deleteData_data();
    void deleteData();
    void deleteAll_data();
    void deleteAll();
    void deleteAllDeletesWhatItAsked_data();
    void deleteAllDeletesWhatItAsked();
    void deleteAllFailsHalfway_data() { addEngines(); }
    void deleteAllFailsHalfway();
    void editorFromTheList();
    void filterKeptAcrossReopening();
    void rightsChecked();

    // Filter
    void filter_data();
    void filter();
    void filterLeaveChecksAndPicker();
};

// ---------------------------------------------------------------------------------------------------------
// Editor saves

void tst_store::saveNew_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("kind");
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL})
        for (const char* k : {"receipt", "issue of twelve", "fraction"})
            QTest::addRow("%s %s", e == Engine::SQLite ? "sqlite" : "pg", k) << e << QString::fromLatin1(k);
}

// Runs once for each engine and kind. Each run saves a new document through the editor, then
// checks the stored header and lines, the cleared form and the reopened document.
void tst_store::saveNew()
{
    QFETCH(Engine, engine);
    QFETCH(QString, kind);
    DORVEX_USE_DB(engine);
    F = seedSaleFixture();
    frmStore f;
    // Mode 1 starts a new document. Mode 2, used further down, loads the document numbered mCurID.
    // The list uses the same values for AddNew and for a double click.
    f.mActionType = 1;
    QVERIFY(f.Form_Load());
    // With no line entered yet the quantity total is zero, so save starts disabled.
    QVERIFY(!f.btnSave->isEnabled());
    f.txtPaperID->setText(QStringLiteral("A'1"));   // a quote is stored as typed
    f.txtDetail->setText(QStringLiteral("备注'x"));
    QStringList expected;
    QString total, money;
    if (kind == QLatin1String("receipt")) {
        enterLine(&f, 0, F.water, QString(), QStringLiteral("3"));
        enterLine(&f, 1, F.mineral, QStringLiteral("7.5"), QString());
        expected = {QStringLiteral("%1,12.5,3,37.5").arg(F.water), QStringLiteral("%1,7.5,1,7.5").arg(F.mineral)};
        // Water at its own price 12.5 × 3 = 37.5, plus mineral at the typed 7.5 × 1 = 7.5. That
        // gives a quantity of 3 + 1 = 4 and money of 45.
        total = "4";
        money = "45";
    } else if (kind == QLatin1String("issue of twelve")) {
        // Choosing the second option makes the document an issue, stored with Direction "1".
        f.optType[1]->setChecked(true);
        for (int r = 0; r < 12; ++r) {
            // Rows 10 and 11 come through the new-row line below the last row.
            if (r >= f.dbgDetail->rows())
                QVERIFY(f.dbgDetail->model()->setData(f.dbgDetail->model()->index(r, 0), QString::number(F.mineral)));
            else
                enterLine(&f, r, F.mineral, QString(), QString());
            // Each line takes the mineral product's own price, 8, with a quantity of 1.
            expected << QStringLiteral("%1,8,1,8").arg(F.mineral);
        }
        // Twelve lines of 8 × 1 give a quantity of 12 and money of 12 × 8 = 96.
        total = "12";
        money = "96";
    } else {
        // Price 2 and quantity 2.5. The expected line and the quantity total both read 2, while
        // the money reads 2 × 2.5 = 5.
        enterLine(&f, 0, F.water, QStringLiteral("2"), QStringLiteral("2.5"));
        expected = {QStringLiteral("%1,2,2,5").arg(F.water)};
        total = "2";
        money = "5";
    }
    QCOMPARE(f.txtTotalAmount->text(), total);
    QVERIFY(f.btnSave->isEnabled());
    // On success the editor keeps the new document's key in mCurID, and the next check compares it
    // with the largest ID in Store.
    QVERIFY(f.btnSave_Click());
    const qint64 id = f.mCurID;
    QCOMPARE(count(Sql("select max(ID) from Store")), id);
    QCOMPARE(storeLines(id), expected);
    QCOMPARE(header(id, "PaperID"), QStringLiteral("A'1"));
    QCOMPARE(header(id, "Detail"), QStringLiteral("备注'x"));
    QCOMPARE(header(id, "TotalAmount"), total);
    QCOMPARE(header(id, "TotalMoney"), money);
    QCOMPARE(header(id, "CreateDate"), QDate::currentDate().toString(Qt::ISODate));
    QCOMPARE(header(id, "Direction"), kind == QLatin1String("issue of twelve") ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(header(id, "HandInput"), QStringLiteral("1"));
    QCOMPARE(header(id, "FinishFlag"), QStringLiteral("0"));
    QCOMPARE(header(id, "StationID"), QStringLiteral("1"));
    QCOMPARE(header(id, "UserID"), QStringLiteral("1"));
    QVERIFY(MsgBox::recorded().empty());
    // Cleared for the next document: date and kind kept, rows kept but empty, save disabled.
    QVERIFY(f.txtPaperID->text().isEmpty() && f.txtDetail->text().isEmpty());
    QVERIFY(f.txtTotalAmount->text().isEmpty() && f.txtTotalMoney->text().isEmpty());
    // The grid keeps the rows it grew to: 12 after the issue of twelve, and the starting 10
    // otherwise.
    QCOMPARE(f.dbgDetail->rows(), kind == QLatin1String("issue of twelve") ? 12 : 10);
    QVERIFY(f.lines()->Lines().empty());
    QCOMPARE(f.optType[1]->isChecked(), kind == QLatin1String("issue of twelve"));
    QCOMPARE(f.txtCreateDate->text(), DateToText(QDate::currentDate()));
    QVERIFY(!f.btnSave->isEnabled());
    // A save must end its transaction whether it commits or fails; the failing-line test checks
    // the same.
    QVERIFY(!gConnection->inTransaction());

    // The twelve lines come back when the document is opened again.
    frmStore again;
    again.mActionType = 2;
    again.mCurID = id;
    QVERIFY(again.Form_Load());
    QCOMPARE(int(again.lines()->Lines().size()), expected.size());
    // The grid shows at least ten rows and grows to fit more lines, so 12 lines give 12 rows and 2
    // lines give 10.
    QCOMPARE(again.dbgDetail->rows(), qMax(10, int(expected.size())));
}

void tst_store::failedLineKeepsNothing()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    F = seedSaleFixture();
    // The second line's insert fails.
    if (engine == Engine::SQLite) {
        // The trigger aborts only the insert of a mineral line. The water line entered first is
        // written, so the save fails partway through.
        QVERIFY(ExecuteSQL(Sql(QStringLiteral("CREATE TRIGGER NoLine BEFORE INSERT ON Store_Detail WHEN NEW.ProductID=%1 "
                                              "BEGIN SELECT RAISE(ABORT,'refused'); END").arg(F.mineral))));
    } else {
        // PostgreSQL needs a trigger function that raises an error, followed by a row trigger that
        // calls it before each insert.
        QVERIFY(ExecuteSQL(Sql(QStringLiteral("CREATE FUNCTION no_line() RETURNS trigger AS $$ BEGIN IF NEW.ProductID=%1 "
                                              "THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                                   .arg(F.mineral))));
        QVERIFY(ExecuteSQL(Sql("CREATE TRIGGER NoLine BEFORE INSERT ON Store_Detail FOR EACH ROW EXECUTE FUNCTION no_line()")));
    }
    frmStore f;
    QVERIFY(f.Form_Load());
    enterLine(&f, 0, F.water, QString(), QString());
    enterLine(&f, 1, F.mineral, QString(), QString());
    // The failed line gives one system-error box. Neither the header nor the water line is left in
    // the database afterwards, so the header and all its lines are written, and undone, together.
    QVERIFY(!f.btnSave_Click());
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    QVERIFY(MsgBox::recorded()[0].text.startsWith(QStringLiteral("更新数据库时出现系统错误，错误信息：")));
    QCOMPARE(count(Sql("select count(*) from Store")), 0);
    QCOMPARE(count(Sql("select count(*) from Store_Detail")), 0);
    QCOMPARE(int(f.lines()->Lines().size()), 2);   // the typed lines stay
    QVERIFY(!gConnection->inTransaction());
}

void tst_store::edit()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    F = seedSaleFixture();
    Doc d;
    // A past date and no default lines. The eleven lines below are added by hand, while the header
    // keeps the Doc totals of 5 and 62.5.
    d.date = QDate(2026, 3, 4);
    d.lines = 0;
    const qint64 id = addDoc(d);
    for (int i = 0; i < 11; ++i)   // eleven lines: more than the ten rows
        QVERIFY(ExecuteSQL(Sql("insert into Store_Detail(StoreID,ProductID,Price,MyAmount,MyMoney) values (?,?,8,1,8)",
                               {id, F.mineral})));
    QVERIFY(ExecuteSQL(Sql("update Product set Status='0' where ID=?", {F.mineral})));   // any status is shown
    // Operator 2 makes the edit's effect on UserID visible: the saved header shows "2" instead of
    // the stored "1".
    gCurrentUserID = 2;
    frmStore f;
    f.mActionType = 2;
    f.mCurID = long(id);
    QVERIFY(f.Form_Load());
    // Eleven stored lines give eleven rows, one more than the ten the grid starts with.
    QCOMPARE(f.dbgDetail->rows(), 11);
    QCOMPARE(f.txtTotalAmount->text(), QStringLiteral("5"));   // the stored totals until a cell is accepted
    QCOMPARE(f.txtTotalMoney->text(), QStringLiteral("62.5"));
    QVERIFY(f.btnSave->isEnabled() && !f.btnSave->isHidden());
    // The creation date can't be changed while editing, and the save keeps 2026-03-04.
    QVERIFY(!f.txtCreateDate->isEnabled());
    QCOMPARE(f.txtCreateDate->text(), DateToText(QDate(2026, 3, 4)));
    // Change the kind, drop ten lines, change one, add a water line.
    f.optType[1]->setChecked(true);
    f.txtPaperID->setText(QStringLiteral("P2"));
    // Deleting from the bottom up keeps the index of each row not yet deleted valid. Nine
    // deletions, rows 10 down to 2, leave rows 0 and 1.
    for (int r = 10; r >= 2; --r) QVERIFY(f.dbgDetail->deleteRow(r));
    // Row 0 stays mineral with quantity 3, so its money is 8 × 3 = 24.
    QVERIFY(f.dbgDetail->enterCell(0, 4, QStringLiteral("3")));
    // Row 1 is retyped as water with quantity 2, so its money is 12.5 × 2 = 25.
    enterLine(&f, 1, F.water, QString(), QStringLiteral("2"));
    int closed = 0;
    connect(&f, &QDialog::accepted, this, [&] { ++closed; });
    // An edit that saves closes the editor by accepting the dialog exactly once; a new document
    // leaves the editor open instead.
    QVERIFY(f.btnSave_Click());
    QCOMPARE(closed, 1);
    QCOMPARE(storeLines(id), QStringList({QStringLiteral("%1,12.5,2,25").arg(F.water), QStringLiteral("%1,8,3,24").arg(F.mineral)}));
    QCOMPARE(header(id, "TotalAmount"), QStringLiteral("5"));
    // The totals are recomputed from the lines on save: 3 + 2 = 5 and 24 + 25 = 49, replacing the
    // stored 62.5.
    QCOMPARE(header(id, "TotalMoney"), QStringLiteral("49"));
    QCOMPARE(header(id, "PaperID"), QStringLiteral("P2"));
    QCOMPARE(header(id, "Direction"), QStringLiteral("1"));
    QCOMPARE(header(id, "UserID"), QStringLiteral("2"));
    QCOMPARE(header(id, "CreateDate"), QStringLiteral("2026-03-04"));
    QCOMPARE(header(id, "HandInput"), QStringLiteral("1"));
    QCOMPARE(header(id, "FinishFlag"), QStringLiteral("0"));
    gCurrentUserID = 1;
    QVERIFY(MsgBox::recorded().empty());

    // A document that no longer exists, or has no lines, closes the editor at once.
    frmStore gone;
    gone.mActionType = 2;
    gone.mCurID = long(id + 100);
    // A key with no document makes Form_Load return false without a message box, as the final
    // check confirms.
    QVERIFY(!gone.Form_Load());
    Doc empty;
    empty.lines = 0;
    frmStore noLines;
    noLines.mActionType = 2;
    noLines.mCurID = long(addDoc(empty));
    // A document without lines is refused in the same way as a missing one.
    QVERIFY(!noLines.Form_Load());
    QVERIFY(MsgBox::recorded().empty());
}

void tst_store::editRefusedWhenChangedMeanwhile_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("notice");
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const char* en = e == Engine::SQLite ? "sqlite" : "pg";
        QTest::addRow("%s posted", en) << e << "update Store set FinishFlag='1' where ID=?"
                                       << "此单据已被审核入帐，不能再修改，未做任何更改！";
        QTest::addRow("%s deleted", en) << e << "delete from Store where ID=?" << "该单据已不存在（已被删除），未做任何更改！";
    }
}

void tst_store::editRefusedWhenChangedMeanwhile()
{
    QFETCH(Engine, engine);
    QFETCH(QString, change);
    QFETCH(QString, notice);
    DORVEX_USE_DB(engine);
    F = seedSaleFixture();
    const qint64 id = addDoc();
    frmStore f;
    f.mActionType = 2;
    f.mCurID = long(id);
    QVERIFY(f.Form_Load());
    // A changed quantity gives the save something to write, so the refusal comes from the stored
    // state and not from an empty edit.
    QVERIFY(f.dbgDetail->enterCell(0, 4, QStringLiteral("4")));
    // The change lands after the editor has loaded and before it saves, as a second workstation's
    // change would.
    QVERIFY(ExecuteSQL(Sql(change, {id})));   // another workstation
    const QString before = header(id, "TotalMoney");
    int closed = 0;
    connect(&f, &QDialog::finished, this, [&] { ++closed; });
    // The save returns false, shows only the notice for this case, and leaves the editor open. The
    // stored money is unchanged.
    QVERIFY(!f.btnSave_Click());
    QCOMPARE(boxTexts(), QStringList{notice});
    QCOMPARE(closed, 0);
    QCOMPARE(header(id, "TotalMoney"), before);
    QCOMPARE(lineCount(id), change.startsWith(QLatin1String("delete")) ? 2 : 2);   // no line rewritten or added
    QVERIFY(!gConnection->inTransaction());
}

void tst_store::twoConnectionsSaveAtOnce()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    // Only PostgreSQL runs this case.
    if (engine == Engine::SQLite) QSKIP("the standard edition's file has one writer at a time");
    F = seedSaleFixture();
    std::unique_ptr<Connection> other = TestDb::secondConnection(engine);
    QVERIFY(other);
    qint64 otherId = -1;
    // While this save holds its transaction, another workstation stores a document.
    frmStore::afterHeaderWriteHook = [&](qint64) {
        // The hook clears itself first so that the nested editor's own save doesn't call it again.
        frmStore::afterHeaderWriteHook = nullptr;
        // Swapping the global connection makes the nested editor's queries go through the second
        // connection. The second swap restores it before the outer save goes on.
        std::swap(gConnection, other);
        frmStore g;
        QVERIFY(g.Form_Load());
        g.dbgDetail->enterCell(0, 0, QString::number(F.mineral));
        g.btnSave_Click();
        otherId = g.mCurID;
        std::swap(gConnection, other);
    };
    frmStore f;
    QVERIFY(f.Form_Load());
    enterLine(&f, 0, F.water, QString(), QString());
    QVERIFY(f.btnSave_Click());
    QVERIFY(otherId > 0);
    // The two saves must get different keys even though they overlap, and each keeps only its own
    // line.
    QVERIFY(f.mCurID != otherId);
    QCOMPARE(storeLines(f.mCurID), QStringList{QStringLiteral("%1,12.5,1,12.5").arg(F.water)});
    QCOMPARE(storeLines(otherId), QStringList{QStringLiteral("%1,8,1,8").arg(F.mineral)});
}

// ---------------------------------------------------------------------------------------------------------
// Editor controls

void tst_store::cellChecks_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");   // "" none
    QTest::addColumn<QString>("title");
    const QString code = QStringLiteral("产品编号不存在或已被禁用，请重新输入!");
    const QString price = QStringLiteral("商品价格必须为数字，且不能为0！");
    const QString qty = QStringLiteral("商品数量必须为数字，且不能为0！");
    // Column 0 is the code. A code that is unknown, disabled, not a number or a fraction is
    // refused with the same message.
    QTest::newRow("unknown code") << 0 << "999" << false << code << "商品编号";
    QTest::newRow("disabled code") << 0 << "disabled" << false << code << "商品编号";
    QTest::newRow("letters: no query") << 0 << "abc" << false << code << "商品编号";
    QTest::newRow("fraction code") << 0 << "1.5" << false << code << "商品编号";
    QTest::newRow("price 0") << 3 << "0" << false << price << "价格";
    QTest::newRow("price empty") << 3 << "" << false << price << "价格";
    QTest::newRow("price 12abc") << 3 << "12abc" << false << price << "价格";
    // Price and quantity are refused only when they are zero, empty or not numeric; negative
    // values and fractions are accepted.
    QTest::newRow("price -2") << 3 << "-2" << true << "" << "";
    QTest::newRow("quantity 0") << 4 << "0" << false << qty << "数量";
    QTest::newRow("quantity abc") << 4 << "abc" << false << qty << "数量";
    QTest::newRow("quantity -5") << 4 << "-5" << true << "" << "";
    QTest::newRow("quantity 2.5") << 4 << "2.5" << true << "" << "";
}

void tst_store::cellChecks()
{
    QFETCH(int, col);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    QFETCH(QString, title);
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    if (text == QLatin1String("disabled")) text = QString::number(F.disabled);
    frmStore f;
    QVERIFY(f.Form_Load());
    // Row 0 gets a valid line first, so that a refused cell can be shown to leave a filled row as
    // it was.
    enterLine(&f, 0, F.water, QString(), QString());
    // Clears any boxes shown while the line was entered, so the check below sees only the box for
    // the tested cell.
    MsgBox::clearRecorded();
    const QStringList before = f.dbgDetail->rowCells(0);
    // enterCell returns whether the editor accepted the value. Each refusal shows one critical box
    // whose title names the column.
    QCOMPARE(f.dbgDetail->enterCell(0, col, text), accepted);
    QCOMPARE(boxTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        QCOMPARE(MsgBox::recorded()[0].title, title);
        QCOMPARE(MsgBox::recorded()[0].icon, MsgBox::Critical);
    }
    if (!accepted) QCOMPARE(f.dbgDetail->rowCells(0), before);
}

void tst_store::totalsAndSaveButton()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmStore f;
    QVERIFY(f.Form_Load());
    QCOMPARE(f.windowTitle(), QStringLiteral("库存管理"));
    QCOMPARE(f.tabMain->tabText(0), QStringLiteral("基本信息"));
    QCOMPARE(f.txtPaperID->maxLength(), 20);
    QCOMPARE(f.txtDetail->maxLength(), 20);
    QVERIFY(f.optType[0]->isChecked());
    QVERIFY(f.cmbStation->isHidden() && f.lblStation->isHidden());
    QCOMPARE(f.dbgDetail->rows(), 10);
    QStringList headings;
    for (int c = 0; c < f.dbgDetail->model()->columnCount(); ++c)
        headings << f.dbgDetail->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headings, QStringList({"产品编号", "名称", "规格", "单价", "数量", "金额"}));
    // Name, specification and money can't be edited: the code fills the first two and the last is
    // computed.
    for (int c : {1, 2, 5}) QVERIFY(!(f.dbgDetail->model()->flags(f.dbgDetail->model()->index(0, c)) & Qt::ItemIsEditable));

    // A code fills the row; quantity 3 at 2.5 gives 7.5, shown as ￥7.50.
    enterLine(&f, 0, F.water, QStringLiteral("2.5"), QStringLiteral("3"));
    // Price 2.5 × quantity 3 = 7.5. The cell holds "7.5", while the displayed text reads ￥7.50.
    QCOMPARE(f.dbgDetail->rowCells(0).mid(0, 6),
             QStringList({QString::number(F.water), "纯净水", "桶", "2.5", "3", "7.5"}));
    QCOMPARE(f.dbgDetail->model()->index(0, 5).data().toString(), QStringLiteral("￥7.50"));
    // A retyped code resets quantity and price.
    QVERIFY(f.dbgDetail->enterCell(0, 0, QString::number(F.water)));
    // Entering the same code again resets the row to the product's price 12.5 and quantity 1, so
    // the money is 12.5.
    QCOMPARE(f.dbgDetail->rowCells(0).mid(3, 3), QStringList({"12.5", "1", "12.5"}));
    QCOMPARE(f.txtTotalMoney->text(), QStringLiteral("12.5"));
    QVERIFY(f.btnSave->isEnabled());
    // Lines adding up to 0 leave the save disabled; a negative money shows "0" and still counts.
    enterLine(&f, 1, F.mineral, QString(), QStringLiteral("-1"));
    // Mineral at its own price 8 with quantity -1 gives money -8. The quantities add to 1 - 1 = 0
    // and the money to 12.5 - 8 = 4.5.
    QCOMPARE(f.txtTotalAmount->text(), QStringLiteral("0"));
    QCOMPARE(f.txtTotalMoney->text(), QStringLiteral("4.5"));
    // A negative money cell is displayed as "0", yet its -8 still counts toward the money total.
    QCOMPARE(f.dbgDetail->model()->index(1, 5).data().toString(), QStringLiteral("0"));
    // A quantity total of 0 disables save. Clicking it anyway writes nothing, so no Store row
    // appears.
    QVERIFY(!f.btnSave->isEnabled());
    QVERIFY(!f.btnSave_Click());
    QCOMPARE(count(Sql("select count(*) from Store")), 0);
    // Emptying a code empties its row and the totals drop it; halves round to even.
    QVERIFY(f.dbgDetail->enterCell(1, 0, QStringLiteral("  ")));
    // A code made only of blanks is accepted and empties the rest of the row, so the totals drop
    // that line.
    QCOMPARE(f.dbgDetail->rowCells(1).mid(1, 5), QStringList({"", "", "", "", ""}));
    QVERIFY(f.dbgDetail->enterCell(0, 4, QStringLiteral("3.5")));
    // Only row 0 is left, at quantity 3.5. The quantity total reads 4, a half rounded to the even
    // neighbour.
    QCOMPARE(f.txtTotalAmount->text(), QStringLiteral("4"));
    QVERIFY(f.dbgDetail->enterCell(0, 0, QString()));
    QCOMPARE(f.txtTotalAmount->text(), QString());
    // With no line left, the quantity total is empty, the money total reads "0" and save is
    // disabled.
    QCOMPARE(f.txtTotalMoney->text(), QStringLiteral("0"));
    QVERIFY(!f.btnSave->isEnabled());
    // Values below one lose their leading zero, thousands are grouped with commas, and an empty
    // value prints as "0".
    QCOMPARE(ProductLines::FormatMoney("0.5"), QStringLiteral("￥.50"));
    QCOMPARE(ProductLines::FormatMoney("1234567.5"), QStringLiteral("￥1,234,567.50"));
    QCOMPARE(ProductLines::FormatMoney(""), QStringLiteral("0"));
}

void tst_store::lockedDocuments_data()
{
    QTest::addColumn<QString>("hand");
    QTest::addColumn<QString>("finish");
    QTest::addColumn<QString>("note");
    // A posted document shows the posted note even when the system generated it, so the posted
    // state takes precedence.
    QTest::newRow("generated and posted") << "0" << "1" << "（注：本单据已结转，不能再修改！）";
    QTest::newRow("generated, open") << "0" << "0" << "（注：本单据是系统生成单据，不能修改！）";
    QTest::newRow("typed, posted") << "1" << "1" << "（注：本单据已结转，不能再修改！）";
    // Only a typed, open document shows no note and keeps its save button.
    QTest::newRow("typed, open") << "1" << "0" << "";
}

void tst_store::lockedDocuments()
{
    QFETCH(QString, hand);
    QFETCH(QString, finish);
    QFETCH(QString, note);
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    Doc d;
    d.hand = hand;
    d.finish = finish;
    const qint64 id = addDoc(d);
    frmStore f;
    f.mActionType = 2;
    f.mCurID = long(id);
    QVERIFY(f.Form_Load());
    QCOMPARE(f.lblInfo->text(), note);
    // The save button is hidden exactly when a note is shown.
    QCOMPARE(f.btnSave->isHidden(), !note.isEmpty());
    if (!note.isEmpty()) {
        // The grid still accepts the change on screen, but save refuses it and the two stored
        // lines stay as they were.
        QVERIFY(f.dbgDetail->enterCell(0, 4, QStringLiteral("9")));   // lines can change on screen
        QVERIFY(!f.btnSave_Click());
        QCOMPARE(storeLines(id), QStringList({"1,12.5,1,12.5", "1,12.5,1,12.5"}));
    }
}

void tst_store::rowsAddedAndDeleted()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmStore f;
    QVERIFY(f.Form_Load());
    QAbstractItemModel* m = f.dbgDetail->model();
    // The model has one row more than the grid: index 10 is the new-row line.
    QCOMPARE(m->rowCount(), 11);   // ten rows and the new-row line
    // A refused value in the new-row line adds no row.
    QVERIFY(!m->setData(m->index(10, 0), QStringLiteral("999")));
    QCOMPARE(f.dbgDetail->rows(), 10);
    // An accepted code turns the new-row line into an eleventh row, and the quantity total becomes
    // 1.
    QVERIFY(m->setData(m->index(10, 0), QString::number(F.water)));
    QCOMPARE(f.dbgDetail->rows(), 11);
    QCOMPARE(f.txtTotalAmount->text(), QStringLiteral("1"));
    enterLine(&f, 0, F.mineral, QString(), QStringLiteral("2"));
    QCOMPARE(f.txtTotalMoney->text(), QStringLiteral("28.5"));
    // Deleting a row drops its line at once from the totals and from the next save.
    QVERIFY(f.dbgDetail->deleteRow(0));
    // The totals lose the mineral line at once, falling to 12.5, and the save stores only the
    // water line.
    QCOMPARE(f.dbgDetail->rows(), 10);
    QCOMPARE(f.txtTotalMoney->text(), QStringLiteral("12.5"));
    QVERIFY(f.btnSave_Click());
    QCOMPARE(storeLines(f.mCurID), QStringList{QStringLiteral("%1,12.5,1,12.5").arg(F.water)});
    QCOMPARE(header(f.mCurID, "TotalMoney"), QStringLiteral("12.5"));
}

// Keys on the shown editor: the new-row line takes a typed code, Ctrl+Delete deletes the current row, a click
// on a row header and Delete deletes that row, Enter saves (the default button), Esc leaves without a question.
void tst_store::keyboard()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmStore f;
    QVERIFY(f.Form_Load());
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    LinesGrid* g = f.dbgDetail;
    // Selects column 0 of the row, types the text into whichever widget has focus, and presses Tab
    // to commit it, as an operator would.
    auto type = [g](int row, const QString& text) {
        g->setFocus();
        g->setCurrentIndex(g->model()->index(row, 0));
        for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());   // the first key opens the editor
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    };
    // Row 10 is the new-row line, so typing a code there adds an eleventh row.
    type(10, QString::number(F.water));
    QCOMPARE(g->rows(), 11);
    QCOMPARE(g->cell(10, 0), QString::number(F.water));
    type(0, QString::number(F.mineral));
    // The mineral line at 8 plus the water line at 12.5 gives 20.5.
    QCOMPARE(f.txtTotalMoney->text(), QStringLiteral("20.5"));
    g->setFocus();
    g->setCurrentIndex(g->model()->index(0, 1));
    // Ctrl+Delete acts on the current row even when the current cell is not in the code column. It
    // removes the mineral line, leaving 12.5.
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(g->rows(), 10);
    QCOMPARE(f.txtTotalMoney->text(), QStringLiteral("12.5"));
    QHeaderView* rowHeaders = g->verticalHeader();
    // Clicks the middle of row header section 2, which makes row 2 current for the plain Delete
    // that follows.
    QTest::mouseClick(rowHeaders->viewport(), Qt::LeftButton, {},
                      QPoint(rowHeaders->width() / 2, rowHeaders->sectionViewportPosition(2) + rowHeaders->sectionSize(2) / 2));
    QCOMPARE(g->currentIndex().row(), 2);
    QTest::keyClick(g, Qt::Key_Delete);
    QCOMPARE(g->rows(), 9);
    // The water line was row 10. Each of the two deletions above it moved it up one row, so it is
    // now row 8.
    QCOMPARE(g->cell(8, 0), QString::number(F.water));   // the water line moved up

    // Enter saves; the editor stays open for the next document, with the focus back in its first box.
    f.txtPaperID->setFocus();
    // Tab from the paper number must land in the remarks box, so that Return is pressed where the
    // default button handles it.
    QTest::keyClicks(f.txtPaperID, QStringLiteral("K1"));
    QTest::keyClick(f.txtPaperID, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.txtDetail));
    // Return triggers the default button, which saves the document with paper number K1.
    QTest::keyClick(f.txtDetail, Qt::Key_Return);
    QCOMPARE(count(Sql("select count(*) from Store where PaperID='K1'")), 1);
    QVERIFY(f.isVisible());
    QVERIFY(f.txtPaperID->text().isEmpty());
    // After the save the editor stays shown, clears the paper number and puts the focus back in
    // its first box.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.txtPaperID));
    // Esc leaves without asking.
    QTest::keyClick(f.txtPaperID, Qt::Key_Escape);
    // Esc hides the editor without any box, as the final check confirms.
    QVERIFY(!f.isVisible());
    QVERIFY(MsgBox::recorded().empty());
}

// The program moves the current cell while an editor stays open on another cell: Tab and a refused value work
// on the editor's own cell.
void tst_store::refusedCellAfterCurrentMoved_data() { refusedAfterMoveData(3); }

void tst_store::refusedCellAfterCurrentMoved()
{
    QFETCH(RefusedAfterMove, c);
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmStore f;
    QVERIFY(f.Form_Load());
    enterLine(&f, 0, F.water, QString(), QString());
    // The editor is shown and made active before the shared check runs, with row 0 already holding
    // a water line.
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    checkRefusedAfterMove(f.dbgDetail, c, F.water);
}

// ---------------------------------------------------------------------------------------------------------
// List

void tst_store::cellTexts_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("kindText");
    QTest::addColumn<QString>("amountText");
    QTest::addColumn<QString>("moneyText");
    // Direction "0" is listed as 进货单据 and "1" as 出货单据. A zero money value prints as "0", not as a
    // currency text.
    QTest::newRow("zero") << "0" << "3" << "0" << "进货单据" << "3" << "0";
    QTest::newRow("half") << "1" << "1" << "0.5" << "出货单据" << "1" << "￥.50";
    // A negative quantity or amount keeps its sign (and is drawn red).
    QTest::newRow("minus 20") << "0" << "-5" << "-20" << "进货单据" << "-5" << "-￥20.00";
    QTest::newRow("minus half") << "1" << "2" << "-0.5" << "出货单据" << "2" << "-￥.50";
    QTest::newRow("grouped") << "1" << "2.5" << "1234567.5" << "出货单据" << "2.5" << "￥1,234,567.50";
}

void tst_store::cellTexts()
{
    QFETCH(QString, direction);
    QFETCH(QString, amount);
    QFETCH(QString, money);
    QFETCH(QString, kindText);
    QFETCH(QString, amountText);
    QFETCH(QString, moneyText);
    DORVEX_USE_DB(Engine::SQLite);
    Doc d;
    d.direction = direction;
    d.amount = amount;
    d.money = money;
    addDoc(d);
    // With "1" the list queries as soon as it loads; editorFromTheList shows that "0" leaves it
    // empty.
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    frmStoreAdmin w;
    w.Form_Load();
    QCOMPARE(w.dbgMain->caption(), QStringLiteral(":::进出库单据列表:::"));
    QCOMPARE(w.dbgMain->columnCount(), 8);
    // Column 0 is hidden; the kind, quantity and money are at columns 3, 4 and 5.
    QVERIFY(!w.dbgMain->column(0).visible);
    QCOMPARE(w.dbgMain->text(0, 3), kindText);
    QCOMPARE(w.dbgMain->text(0, 4), amountText);
    QCOMPARE(w.dbgMain->text(0, 5), moneyText);
    const auto colour = [&w](int col) {
        const QAbstractItemModel* m = w.dbgMain->displayModel();
        return m->data(m->index(0, col), Qt::ForegroundRole).value<QColor>();
    };
    const QColor red(255, 0, 0);
    // Red marks exactly the negative values in the quantity and money columns, while the kind
    // column stays in its normal colour.
    QCOMPARE(colour(4) == red, amount.startsWith(QLatin1Char('-')));
    QCOMPARE(colour(5) == red, money.startsWith(QLatin1Char('-')));
    QVERIFY(colour(3) != red);
    // The printed list shows the same texts.
    const QString pdf = QDir::temp().filePath(QStringLiteral("tst_store_%1.pdf").arg(QCoreApplication::applicationPid()));
    // The report goes to a PDF in the temporary folder, named by process ID so that parallel runs
    // don't overwrite each other.
    w.dbgMain->PrintInfo.OutputFileName = pdf;
    w.PrintReport();
    QVERIFY(MsgBox::recorded().empty());
    QProcess p;
    // pdftotext must be on the path; "-layout" keeps the columns and "-" writes the text to
    // standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(300000));
    // pdftotext gives some characters in compatibility forms (⼀ for 一): compare the normalised texts.
    auto nfkc = [](const QString& t) { return t.normalized(QString::NormalizationForm_KC); };
    // Both sides are normalised the same way, so a compatibility form in the extracted text still
    // matches the expected text.
    const QString text = nfkc(QString::fromUtf8(p.readAllStandardOutput()));
    QFile::remove(pdf);
    QVERIFY2(text.contains(nfkc(kindText)) && text.contains(nfkc(moneyText)) && text.contains(nfkc("库存单据一览表")),
             qPrintable(text));
}

void tst_store::footer_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QStringList>("moneys");
    QTest::addColumn<QString>("amountFooter");
    QTest::addColumn<QString>("moneyFooter");
    QTest::addColumn<QString>("countFooter");
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const char* en = e == Engine::SQLite ? "sqlite" : "pg";
        // The amounts are 5 + 5 = 10. The money 10.50 + 20.25 = 30.75 is shown as 31元, and two
        // documents give 共2张.
        QTest::addRow("%s fractions", en) << e << QStringList{"10.50", "20.25"} << "总数量：10" << "总金额：31元" << "共2张";
        QTest::addRow("%s empty", en) << e << QStringList{} << "总数量：0" << "总金额：0元" << "共0张";
    }
}

void tst_store::footer()
{
    QFETCH(Engine, engine);
    QFETCH(QStringList, moneys);
    QFETCH(QString, amountFooter);
    QFETCH(QString, moneyFooter);
    QFETCH(QString, countFooter);
    DORVEX_USE_DB(engine);
    for (const QString& m : moneys) {
        Doc d;
        d.money = m;
        addDoc(d);
    }
    Doc hidden;
    hidden.finish = "1";
    hidden.money = "1000";
    // This posted document carries 1000 in money, so it would change the money footer if the
    // filter let it through.
    addDoc(hidden);   // outside the filter below: not in the totals
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    frmStoreAdmin w;
    // A filter set before Form_Load is used by the first query, so the totals cover only open
    // documents.
    w.curFilterSQL = Sql(" WHERE FinishFlag='0'");
    w.Form_Load();
    QCOMPARE(w.dbgMain->footerText(1), QStringLiteral("总计："));
    QCOMPARE(w.dbgMain->footerText(4), amountFooter);
    QCOMPARE(w.dbgMain->footerText(5), moneyFooter);
    QCOMPARE(w.dbgMain->footerText(7), countFooter);
    // With only open rows shown, the first row keeps the grid's own background.
    if (!moneys.isEmpty()) {   // posted rows grey, open rows as the grid draws them
        QCOMPARE(w.dbgMain->rowStyle(0).background, QColor());
        w.curFilterSQL = Sql();
        w.DataRefresh();
        // Without the filter the posted document is listed too, and the test expects it as the
        // last row, drawn grey.
        QCOMPARE(w.dbgMain->rowStyle(w.dbgMain->rowCount() - 1).background, QColor(224, 224, 224));
    }
    // A heading click sorts, except on the remarks.
    const Sql sort = w.curSortSQL;
    // Column 7, the remarks, ignores a heading click; column 5 sorts by money in ascending order.
    w.dbgMain_HeadClick(7);
    QCOMPARE(w.curSortSQL, sort);
    w.dbgMain_HeadClick(5);
    QCOMPARE(w.curSortSQL.text(), QStringLiteral(" ORDER BY TotalMoney Asc"));
}

void tst_store::deleteData_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("hand");
    QTest::addColumn<QString>("finish");
    QTest::addColumn<QString>("meanwhile");   // a change by another workstation after the list was read
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("deleted");
    // The question quotes the paper number, with its apostrophe, exactly as stored.
    const QString ask = QStringLiteral("你确认要删除原始单据号为P'1的单据吗？");
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const char* en = e == Engine::SQLite ? "sqlite" : "pg";
        // A generated document is refused before any question, even when it is also posted.
        QTest::addRow("%s generated posted", en) << e << "0" << "1" << "" << 1
                                                 << QStringList{"此单据由系统所生成，不能直接由手工删除或禁用！"} << false;
        QTest::addRow("%s typed posted", en) << e << "1" << "1" << "" << 1 << QStringList{"此单据已被审核入帐，不能再删除！"}
                                             << false;
        QTest::addRow("%s typed open, no", en) << e << "1" << "0" << "" << 0 << QStringList{ask} << false;
        QTest::addRow("%s typed open, yes", en) << e << "1" << "0" << "" << 1 << QStringList{ask} << true;
        // The question is asked first. The document's state is then read again, so a change made
        // since the list was read still refuses the deletion.
        QTest::addRow("%s posted meanwhile", en) << e << "1" << "0" << "update Store set FinishFlag='1' where ID=?" << 1
                                                 << QStringList{ask, "此单据已被审核入帐，不能再删除！"} << false;
        QTest::addRow("%s deleted meanwhile", en) << e << "1" << "0" << "delete from Store where ID=?" << 1
                                                  << QStringList{ask, "该单据已不存在（已被删除），未做任何更改！"} << false;
    }
}

void tst_store::deleteData()
{
    QFETCH(Engine, engine);
    QFETCH(QString, hand);
    QFETCH(QString, finish);
    QFETCH(QString, meanwhile);
    QFETCH(int, answer);
    QFETCH(QStringList, boxes);
    QFETCH(bool, deleted);
    DORVEX_USE_DB(engine);
    Doc d;
    d.paper = QStringLiteral("P'1");
    d.hand = hand;
    d.finish = finish;
    const qint64 id = addDoc(d);
    const qint64 other = addDoc();
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    frmStoreAdmin w;
    w.Form_Load();
    // The document must be the list's current row before DeleteData, or the hint at the end of
    // this test appears instead.
    QVERIFY(selectRow(&w, id));
    // The change is made after the list was read and before DeleteData, as if by another
    // workstation.
    if (!meanwhile.isEmpty()) QVERIFY(ExecuteSQL(Sql(meanwhile, {id})));
    // A yes/no question gets the row's answer and every other box gets OK, so one handler serves
    // all rows.
    MsgBox::startRecording([answer](const MsgBox::Shown& s) {
        return s.buttons == MsgBox::YesNo ? (answer ? MsgBox::IdYes : MsgBox::IdNo) : MsgBox::IdOK;
    });
    w.DeleteData();
    QCOMPARE(boxTexts(), boxes);
    if (hand == QLatin1String("0")) {
        // For a generated document the only box is a critical 失败 box.
        QCOMPARE(MsgBox::recorded()[0].title, QStringLiteral("失败"));
        QCOMPARE(MsgBox::recorded()[0].icon, MsgBox::Critical);
    } else if (boxes.size() > 0 && boxes[0] == QStringList(boxes).first() && answer) {
        QCOMPARE(MsgBox::recorded()[0].title, finish == QLatin1String("0") ? QStringLiteral("删除单据") : QStringLiteral("提示"));
    }
    // The document is gone when the answer deleted it or when the other workstation already had.
    const bool gone = header(id, "ID") == QLatin1String("gone");
    QCOMPARE(gone, deleted || meanwhile.startsWith(QLatin1String("delete")));
    // A deleted document takes its lines with it. A refused one keeps both of its lines, and the
    // second document is never touched.
    if (deleted) QCOMPARE(lineCount(id), 0);
    else if (!gone) QCOMPARE(lineCount(id), 2);
    QCOMPARE(lineCount(other), 2);
    QVERIFY(!gConnection->inTransaction());

    // No current row: the hint.
    MsgBox::clearRecorded();
    // MoveNext past the last row leaves no current row, so DeleteData shows only the hint.
    w.dbgMain->MoveLast();
    w.dbgMain->MoveNext();
    w.DeleteData();
    QCOMPARE(boxTexts(), QStringList{"请先选定您要删除或作废的单据！"});
}

void tst_store::deleteAll_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<bool>("yes");
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const char* en = e == Engine::SQLite ? "sqlite" : "pg";
        QTest::addRow("%s yes under a filter", en) << e << true;
        QTest::addRow("%s no", en) << e << false;
    }
}

void tst_store::deleteAll()
{
    QFETCH(Engine, engine);
    QFETCH(bool, yes);
    DORVEX_USE_DB(engine);
    Doc d;
    const qint64 shown = addDoc(d);
    d.direction = "1";
    // Each later document builds on the changes made for the one before it, so the fourth is an
    // issue that is generated and posted.
    const qint64 hidden = addDoc(d);   // hidden by the filter, deleted all the same
    d.hand = "0";
    const qint64 generatedOpen = addDoc(d);
    d.finish = "1";
    const qint64 posted = addDoc(d);
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    frmStoreAdmin w;
    // The filter shows only the first document and the posted one, two rows, to show that
    // DeleteAll isn't limited to what is listed.
    w.curFilterSQL = Sql(" WHERE Direction='0' OR FinishFlag='1'");
    w.Form_Load();
    QCOMPARE(w.dbgMain->rowCount(), 2);
    MsgBox::startRecording([yes](const MsgBox::Shown&) { return yes ? MsgBox::IdYes : MsgBox::IdNo; });
    w.DeleteAll();
    QCOMPARE(boxTexts(), QStringList{"你确认要删除所有未入帐的库存出入库单吗？"});
    QCOMPARE(MsgBox::recorded()[0].title, QStringLiteral("删除"));
    // After a yes all three open documents are gone, whether hidden by the filter or generated;
    // after a no all three keep both their lines.
    for (qint64 id : {shown, hidden, generatedOpen}) {
        QCOMPARE(header(id, "ID") == QLatin1String("gone"), yes);
        QCOMPARE(lineCount(id), yes ? 0 : 2);
    }
    // The posted document keeps its lines whatever the answer.
    QCOMPARE(lineCount(posted), 2);
    // After a yes only the posted document is left, so the list shows 1 row.
    QCOMPARE(w.dbgMain->rowCount(), yes ? 1 : 2);   // the list shows what is left at once
    // No Store row may be left with a FinishFlag other than "0" or "1" after DeleteAll, whichever
    // way it ends.
    QCOMPARE(count(Sql("select count(*) from Store where FinishFlag not in ('0','1')")), 0);
    QVERIFY(!gConnection->inTransaction());
}

void tst_store::deleteAllDeletesWhatItAsked_data() { ledger::addDeleteAllRaceRows(); }

// Another workstation saves a document while the question is on the screen. A new document stays open; one
// whose key was drawn before the question but that is stored only now lies among those the question spoke of,
// and brings the question again.
void tst_store::deleteAllDeletesWhatItAsked()
{
    QFETCH(Engine, engine);
    QFETCH(bool, drawnBefore);
    DORVEX_USE_DB(engine);
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    frmStoreAdmin w;
    w.Form_Load();
    ledger::DeleteAllRace r = ledger::deleteAllRace(
        engine, drawnBefore, [] { return addDoc(); }, [](const MsgBox::Shown&) { return true; },
        [&w] { w.DeleteAll(); });
    QVERIFY(r.ok);

    QStringList expected{QStringLiteral("你确认要删除所有未入帐的库存出入库单吗？")};
    // When the late document's key was drawn before the question, DeleteAll asks again and deletes
    // that document as well.
    if (drawnBefore) {
        expected << expected.front();
        r.named.push_back(r.late);
    } else {
        // A document saved after the question stays open with both of its lines, and the list then
        // shows that one row.
        QCOMPARE(header(r.saved, "FinishFlag"), QStringLiteral("0"));
        QCOMPARE(lineCount(r.saved), 2);
    }
    QCOMPARE(boxTexts(), expected);
    for (qint64 id : r.named) {
        QCOMPARE(header(id, "ID"), QStringLiteral("gone"));
        QCOMPARE(lineCount(id), 0);
    }
    QCOMPARE(w.dbgMain->rowCount(), drawnBefore ? 0 : 1);   // the list shows what is left at once
    QCOMPARE(count(Sql("select count(*) from Store where FinishFlag not in ('0','1')")), 0);
    QVERIFY(!gConnection->inTransaction());
}

void tst_store::deleteAllFailsHalfway()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    const qint64 a = addDoc(), b = addDoc();
    if (engine == Engine::SQLite) {
        // The trigger refuses every deletion from Store, so DeleteAll fails on its first document.
        QVERIFY(ExecuteSQL(Sql("CREATE TRIGGER NoDelete BEFORE DELETE ON Store BEGIN SELECT RAISE(ABORT,'locked'); END")));
    } else {
        QVERIFY(ExecuteSQL(Sql("CREATE FUNCTION no_delete() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'locked'; END $$ "
                               "LANGUAGE plpgsql")));
        QVERIFY(ExecuteSQL(Sql("CREATE TRIGGER NoDelete BEFORE DELETE ON Store FOR EACH ROW EXECUTE FUNCTION no_delete()")));
    }
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    frmStoreAdmin w;
    w.Form_Load();
    w.DeleteAll();
    // The two boxes are the question and then the system-error box. Both documents keep their flag
    // and lines, and no transaction is left open.
    QCOMPARE(MsgBox::recorded().size(), size_t(2));
    QVERIFY(MsgBox::recorded()[1].text.startsWith(QStringLiteral("更新数据库时出现系统错误，错误信息：")));
    for (qint64 id : {a, b}) {
        QCOMPARE(header(id, "FinishFlag"), QStringLiteral("0"));
        QCOMPARE(lineCount(id), 2);
    }
    QCOMPARE(w.dbgMain->rowCount(), 2);
    QVERIFY(!gConnection->inTransaction());
}

void tst_store::editorFromTheList()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    const qint64 id = addDoc();
    // With "0" Form_Load doesn't query, so the list is empty and the money footer is blank.
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("0"));
    frmStoreAdmin w;
    w.Form_Load();
    QCOMPARE(w.dbgMain->rowCount(), 0);   // no query with AutoDataRefresh "0"
    QVERIFY(w.dbgMain->footerText(4).isEmpty());
    // EditData with no row selected gives only a hint.
    w.EditData();
    QCOMPARE(boxTexts(), QStringList{"请先选定您要编辑的记录！"});
    w.DataRefresh();
    QVERIFY(selectRow(&w, id));
    int mode = -1;
    long shownId = -1;
    // The handler stands in for the editor. It records the mode and key that the list passed, then
    // adds a document as if one had been saved.
    Modal::setHandler([&](QWidget* win) {
        if (auto* f = qobject_cast<frmStore*>(win)) {
            mode = f->mActionType;
            shownId = f->mCurID;
            addDoc();   // as if the operator had saved one
        }
        return 0;
    });
    w.dbgMain_DblClick();
    QCOMPARE(mode, 2);
    QCOMPARE(shownId, long(id));
    // With "0" the list isn't refreshed after the editor closes, so the document just added
    // doesn't appear.
    QCOMPARE(w.dbgMain->rowCount(), 1);   // AutoDataRefresh "0": not refreshed
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    w.AddNew();
    QCOMPARE(mode, 1);
    // With "1" AddNew opens a new editor and then refreshes. The three rows are the first document
    // plus the two the handler added.
    QCOMPARE(w.dbgMain->rowCount(), 3);
}

void tst_store::filterKeptAcrossReopening()
{
    DORVEX_USE_DB(Engine::SQLite);
    Doc d;
    addDoc(d);
    d.direction = "1";
    addDoc(d);
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    // instance() gives the same list window each time, so the filter outlives close and show. It
    // is cleared at the end so that later tests start without it.
    frmStoreAdmin* w = frmStoreAdmin::instance();
    w->show();
    QCOMPARE(w->dbgMain->rowCount(), 2);
    Modal::setHandler([](QWidget* win) {
        if (auto* f = qobject_cast<frmStoreFilter*>(win)) {
            f->optDirection[1]->setChecked(true);
            f->btnOk_Click();
        }
        return 0;
    });
    w->ShowFilter();
    QCOMPARE(w->dbgMain->rowCount(), 1);
    w->close();
    w->show();
    // The dialog writes its conditions with two blanks after WHERE, and the text is compared as
    // written.
    QCOMPARE(w->curFilterSQL.text(), QStringLiteral(" WHERE  Direction='1'"));
    QCOMPARE(w->dbgMain->rowCount(), 1);
    QCOMPARE(w->dbgMain->text(0, 3), QStringLiteral("出货单据"));
    w->close();
    w->curFilterSQL = Sql();
}

void tst_store::rightsChecked()
{
    DORVEX_USE_DB(Engine::SQLite);
    addDoc();
    // A new operator with its own role string; ExecuteInsert returns its key for ApplyUserRights.
    const qint64 op = ExecuteInsert(Sql("INSERT INTO SysUser(name, pwd, rolestring, detail, status, StationID) "
                                        "VALUES('收银员', '', '11111011', '', '1', 1)"));
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    frmStoreAdmin w;
    w.Form_Load();
    QVERIFY(selectRow(&w, 1));
    ApplyUserRights(long(op));
    int editors = 0;
    Modal::setHandler([&](QWidget*) { ++editors; return 0; });
    // Each command is invoked by name through the meta-object system. Each must show exactly one
    // 错误 box and open no modal window, and the one document stays.
    for (const char* op : {"AddNew", "EditData", "DeleteData", "DeleteAll", "ShowFilter", "DataRefresh", "PrintReport"}) {
        MsgBox::clearRecorded();
        QVERIFY(QMetaObject::invokeMethod(&w, op));
        QCOMPARE(MsgBox::recorded().size(), size_t(1));
        QCOMPARE(MsgBox::recorded()[0].title, QStringLiteral("错误"));
    }
    QCOMPARE(editors, 0);
    QCOMPARE(count(Sql("select count(*) from Store")), 1);
    // Restores the command rights so that this operator's limits don't reach later tests.
    ResetCommandState();
}

// ---------------------------------------------------------------------------------------------------------
// Filter

void tst_store::filter_data()
{
    QTest::addColumn<Engine>("engine");
    // The list's filter before the dialog opens. Refine mode builds on it, while a new search
    // replaces it.
    QTest::addColumn<QString>("before");       // curFilterSQL before
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("rows");             // rows the list then shows
    const QDate today = QDate::currentDate();
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const char* en = e == Engine::SQLite ? "sqlite" : "pg";
        // "contains" ignores letter case on both engines: PostgreSQL says so with ILIKE, SQLite folds both sides.
        const auto contains = [e](const char* column) {
            // Both engines bind the pattern as a value; only the comparison differs, FoldCase on
            // SQLite and ILIKE on PostgreSQL.
            return e == Engine::SQLite ? QStringLiteral("FoldCase(%1) LIKE FoldCase(?)").arg(QLatin1String(column))
                                       : QStringLiteral("%1 ILIKE ?").arg(QLatin1String(column));
        };
        // In refine mode, OK with nothing ticked keeps the old filter, which lists the two issues.
        QTest::addRow("%s nothing, refine", en) << e << " WHERE Direction='1'" << QStringList{"ok"} << " WHERE Direction='1'"
                                                << QVariantList{} << 2;
        // Switching to a new search with nothing ticked empties the filter, so all four documents
        // are listed.
        QTest::addRow("%s nothing, new search", en) << e << " WHERE Direction='1'" << QStringList{"new", "ok"} << ""
                                                    << QVariantList{} << 4;
        QTest::addRow("%s cancel", en) << e << " WHERE Direction='1'" << QStringList{"tick:Detail", "cancel"}
                                       << " WHERE Direction='1'" << QVariantList{} << 2;
        QTest::addRow("%s date today", en) << e << "" << QStringList{"tick:CreateDate", "ok"} << " WHERE  CreateDate=?"
                                           << QVariantList{today} << 3;
        QTest::addRow("%s date before", en) << e << "" << QStringList{"tick:CreateDate", "op:0=<", "ok"}
                                            << " WHERE  CreateDate<?" << QVariantList{today} << 1;
        // Finish option 2 adds FinishFlag='0'. The reopened dialog keeps that filter and adds
        // FinishFlag='1', so no document can match.
        QTest::addRow("%s out and open, then posted", en)
            << e << "" << QStringList{"opt:Direction=1", "opt:Finish=2", "ok", "reopen", "opt:Finish=1", "ok"}
            << " WHERE  Direction='1' AND  FinishFlag='0' AND  FinishFlag='1'" << QVariantList{} << 0;
        QTest::addRow("%s in", en) << e << "" << QStringList{"opt:Direction=2", "ok"} << " WHERE  Direction='0'"
                                   << QVariantList{} << 2;
        // With no operator picked, UserID is bound as 0, which no document has; picking index 0
        // binds operator 1, which all four have.
        QTest::addRow("%s operator not chosen", en) << e << "" << QStringList{"tick:UserID", "ok"} << " WHERE  UserID=?"
                                                    << QVariantList{qint64(0)} << 0;
        QTest::addRow("%s operator chosen", en) << e << "" << QStringList{"tick:UserID", "user:0", "ok"}
                                                << " WHERE  UserID=?" << QVariantList{qint64(1)} << 4;
        // Empty text binds "%%", which matches every paper number except the one set to NULL, so
        // three rows remain.
        QTest::addRow("%s empty number text", en) << e << "" << QStringList{"tick:PaperID", "ok"}
                                                  << " WHERE  " + contains("PaperID") + " ESCAPE '\\'" << QVariantList{"%%"} << 3;
        // The blanks around " o'k " are dropped and the quote travels inside the bound value, so
        // only the first document matches.
        QTest::addRow("%s number with a quote", en) << e << "" << QStringList{"tick:PaperID", "text:PaperID= o'k ", "ok"}
                                                    << " WHERE  " + contains("PaperID") + " ESCAPE '\\'" << QVariantList{"%o'k%"} << 1;
        // The conditions come in the dialog's own order, remarks before money, whatever the tick
        // order. Only the first document is open, contains x and has money 30 ≥ 20.
        QTest::addRow("%s money and remarks", en)
            << e << " WHERE FinishFlag='0'"
            << QStringList{"tick:TotalMoney", "op:1=>=", "text:TotalMoney=20", "tick:Detail", "text:Detail=x", "ok"}
            << " WHERE FinishFlag='0' AND  " + contains("Detail") + " ESCAPE '\\' AND  TotalMoney>=?" << QVariantList{"%x%", 20}
            << 1;
        // The quantities are 6, 2, 2 and 2, so "> 4" keeps only the first document.
        QTest::addRow("%s quantity", en) << e << "" << QStringList{"tick:TotalAmount", "op:2=>", "text:TotalAmount=4", "ok"}
                                         << " WHERE  TotalAmount>?" << QVariantList{4} << 1;
        // A quantity of "abc" makes OK return false with one box, and the filter stays empty.
        QTest::addRow("%s bad number refused", en)
            << e << "" << QStringList{"tick:TotalAmount", "text:TotalAmount=abc", "ok!"} << "" << QVariantList{} << 4;
    }
}

void tst_store::filter()
{
    QFETCH(Engine, engine);
    QFETCH(QString, before);
    QFETCH(QStringList, steps);
    QFETCH(QString, after);
    QFETCH(QVariantList, values);
    QFETCH(int, rows);
    DORVEX_USE_DB(engine);
    Doc d;
    d.paper = QStringLiteral("o'k");
    d.detail = QStringLiteral("xy");
    d.money = QStringLiteral("30");
    d.amount = QStringLiteral("6");
    addDoc(d);                      // in, open, today
    d.paper = QString();
    d.detail = QString();
    d.money = QStringLiteral("10");
    d.amount = QStringLiteral("2");
    d.direction = QStringLiteral("1");
    addDoc(d);                      // out, open, today, no number
    d.paper = QStringLiteral("P3");
    d.finish = QStringLiteral("1");
    addDoc(d);                      // out, posted, today
    d.direction = QStringLiteral("0");
    d.date = QDate::currentDate().addDays(-40);
    addDoc(d);                      // in, posted, earlier
    // The document typed without a number ends up with a NULL PaperID, which a "contains" pattern
    // never matches.
    QVERIFY(ExecuteSQL(Sql("update Store set PaperID=NULL where PaperID=''")));

    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    frmStoreAdmin w;
    w.curFilterSQL = Sql(before);
    w.Form_Load();
    // Held by unique_ptr so that the "reopen" step can replace it with a fresh dialog on the same
    // list.
    auto dialog = std::make_unique<frmStoreFilter>(&w);
    dialog->Form_Load();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("库存资料过滤器"));
    QVERIFY(dialog->chkStation->isHidden() && dialog->cmbStation->isHidden());
    QVERIFY(dialog->optSearchType[0]->isChecked());
    auto check = [&](const QString& name) { return dialog->findChild<QCheckBox*>(QStringLiteral("chk") + name); };
    auto box = [&](const QString& name) { return dialog->findChild<QLineEdit*>(QStringLiteral("txt") + name); };
    for (const QString& step : steps) {
        // For "op:1=>=" the argument is "1=>=". Its first character picks operator box 1, and the
        // text after the first "=" gives ">=".
        const QString arg = step.section(QLatin1Char(':'), 1);
        if (step == QLatin1String("ok")) QVERIFY(dialog->btnOk_Click());
        else if (step == QLatin1String("ok!")) QVERIFY(!dialog->btnOk_Click());
        else if (step == QLatin1String("cancel")) dialog->btnCancel_Click();
        else if (step == QLatin1String("new")) dialog->optSearchType[1]->setChecked(true);
        else if (step == QLatin1String("reopen")) {
            dialog = std::make_unique<frmStoreFilter>(&w);
            dialog->Form_Load();
        } else if (step.startsWith(QLatin1String("tick:"))) {
            check(arg)->setChecked(true);
            dialog->RefreshControl();
        } else if (step.startsWith(QLatin1String("text:"))) {
            // "text:PaperID= o'k " names the box before "=" and types everything after it, blanks
            // included.
            box(arg.section(QLatin1Char('='), 0, 0))->setText(arg.section(QLatin1Char('='), 1));
        } else if (step.startsWith(QLatin1String("op:"))) {
            dialog->cmbOperator[arg.left(1).toInt()]->setCurrentText(arg.section(QLatin1Char('='), 1));
        } else if (step.startsWith(QLatin1String("opt:"))) {
            // The name before "=" picks the option group; the number after it picks the button in
            // that group.
            QRadioButton* const* group = arg.startsWith(QLatin1String("Direction")) ? dialog->optDirection : dialog->optFinish;
            group[arg.section(QLatin1Char('='), 1).toInt()]->setChecked(true);
        } else if (step.startsWith(QLatin1String("user:"))) {
            dialog->cmbUserID->setCurrentIndex(arg.toInt());
        }
    }
    // Both the condition text and each bound value are checked. The text alone can't show that a
    // quote or a number was passed as a value.
    QCOMPARE(w.curFilterSQL.text(), after);
    QCOMPARE(w.curFilterSQL.values().size(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        const QVariant v = w.curFilterSQL.values()[i];
        // A money value is compared as Currency, so the expected integer 20 matches however the
        // dialog stored it.
        if (v.canConvert<Currency>() && v.typeId() == qMetaTypeId<Currency>())
            QCOMPARE(v.value<Currency>(), Currency::fromVariant(values[i]));
        else
            QCOMPARE(v, values[i]);
    }
    w.DataRefresh();
    // Exactly one box appears when OK refuses a bad number, and none otherwise.
    QVERIFY2(MsgBox::recorded().size() == (steps.contains("ok!") ? 1u : 0u), qPrintable(boxTexts().join('|')));
    QCOMPARE(w.dbgMain->rowCount(), rows);
}

void tst_store::filterLeaveChecksAndPicker()
{
    DORVEX_USE_DB(Engine::SQLite);
    frmStoreAdmin w;
    frmStoreFilter f(&w);
    f.Form_Load();
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // Ticking the date fills today and "="; unticking keeps the text, ticking again brings it back.
    f.chkCreateDate->click();
    // Ticking the date fills in today's date and the "=" operator, and enables the picker button.
    QCOMPARE(f.txtCreateDate->text(), DateToText(QDate::currentDate()));
    QCOMPARE(f.cmbOperator[0]->currentText(), QStringLiteral("="));
    QVERIFY(f.btnPickDate->isEnabled());
    f.txtCreateDate->setText(DateToText(QDate(2026, 1, 2)));
    f.chkCreateDate->click();
    // Unticking disables the date text, the picker and the operator box while keeping the typed
    // date.
    QVERIFY(!f.txtCreateDate->isEnabled() && !f.btnPickDate->isEnabled() && !f.cmbOperator[0]->isEnabled());
    f.chkCreateDate->click();
    QCOMPARE(f.txtCreateDate->text(), DateToText(QDate(2026, 1, 2)));
    // Emptying the money box and leaving it puts "0" back; a bad number keeps the focus.
    f.chkTotalMoney->click();
    f.txtTotalMoney->setFocus();
    f.txtTotalMoney->clear();
    // Leaving the money box empty puts "0" back in it.
    QTest::keyClick(f.txtTotalMoney, Qt::Key_Tab);
    QCOMPARE(f.txtTotalMoney->text(), QStringLiteral("0"));
    f.txtTotalMoney->setFocus();
    f.txtTotalMoney->setText(QStringLiteral("x1"));
    QTest::keyClick(f.txtTotalMoney, Qt::Key_Tab);
    // The focus is checked with retries, since the bad number's box and the return of focus take
    // effect only after events are processed.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.txtTotalMoney));
    QCOMPARE(boxTexts(), QStringList{"数据输入格式不正确， x1 不是有效的数字！"});
    // A picker closed without a choice leaves the box.
    gPickedDate = QDate(2020, 5, 5);
    // The handler returns 0 for the picker, as if it closed without a choice, so the 2020-05-05
    // left in gPickedDate is not used.
    Modal::setHandler([](QWidget*) { return 0; });
    f.btnPickDate_Click();
    QCOMPARE(f.txtCreateDate->text(), DateToText(QDate(2026, 1, 2)));
    Modal::setHandler(nullptr);
}

QTEST_MAIN(tst_store)
#include "tst_store.moc"
