// The sale form driven offscreen: modes, the save rule, lines and totals, lookups, the new-account button,
// saving through the form.
#include "TestDb.h"
#include "core/Globals.h"
#include "core/InputCheck.h"
#include "core/frmSelCustomer.h"
#include "masterdata/frmCustomer.h"
#include "mDatabase.h"
#include "platform/LinesGrid.h"
#include "platform/MsgBox.h"
#include "sale_fixture.h"
#include "sales/frmSale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QScrollBar>
#include <QHeaderView>
#include <QtTest>

using Engine = TestDb::Engine;
// Registers the engine enum with Qt's meta-type system, which QTest::addColumn<Engine> and QFETCH
// need before lookups_data can put an engine into a data row.
Q_DECLARE_METATYPE(TestDb::Engine)

namespace {

// Holds the ids the seeding returned; one value shared by every test, and each test that uses a
// database fills it again right after selecting the engine, so ids from an earlier test are never
// reused.
SaleFixture F;

// Joins each recorded box as "title|text" so a test can compare every message shown with one
// QStringList, in the order they appeared.
QStringList texts()
{
    QStringList out;
    for (const auto& b : MsgBox::recorded()) out << b.title + QLatin1Char('|') + b.text;
    return out;
}

// A new-order form on a fresh database with the fixture rows.
frmSale* newForm(int mode = 1, long id = 0)
{
    // instance() hands back one shared form that every test reuses, so each caller sets the mode
    // and order id again before Form_Load. Going by modes_data, mode 1 is a new order, 2 modifies
    // and 0 only views; id 0 means no stored order.
    frmSale* f = frmSale::instance();
    f->mActionType = mode;
    f->mCurID = id;
    return f;
}

QString historyCell(frmSale* f, int row, int col)
{
    // Reads the model's display text, so money cells come back already formatted, e.g. "￥25.00"
    // and not 25.
    return f->dbgHistory->model()->index(row, col).data().toString();
}

void fillLine(frmSale* f, int row, qint64 product, const QString& quantity = QString(), const QString& price = QString())
{
    // The product goes in first because entering it fills the row's name, price and a quantity of
    // 1, as linesAndTotals shows. A price or quantity typed before it would be overwritten. A
    // failing QVERIFY here records the failure but only returns from this helper, not from the
    // calling test.
    QVERIFY(f->dbgDetail->enterCell(row, 0, QString::number(product)));
    // An empty price or quantity keeps the value the product filled in, so fillLine(f, 0, id)
    // gives one unit at the catalogue price.
    if (!price.isEmpty()) QVERIFY(f->dbgDetail->enterCell(row, 3, price));
    if (!quantity.isEmpty()) QVERIFY(f->dbgDetail->enterCell(row, 4, quantity));
}

}  // namespace

class tst_sale_form : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // From here on message boxes are recorded rather than shown, so no test blocks on a dialog
        // and each can check the exact texts.
        MsgBox::startRecording();
        // User 1 is the same user the direct Sale inserts in historyGrid write into UserID.
        gCurrentUserID = 1;
    }
    void init()
    {
        // Each test starts with no recorded boxes and no modal handler, so a handler set by one
        // test never answers a dialog in the next.
        MsgBox::clearRecorded();
        Modal::setHandler(nullptr);
    }
    void cleanupTestCase()
    {
        Modal::setHandler(nullptr);
        // Drops the shared connection before the application ends, after the last test has stopped
        // using it.
        gConnection.reset();
        MsgBox::stopRecording();
    }

    void modes_data();
    void modes();
    void newOrderNumbersAndReset();
    void saveRule();
    void linesAndTotals();
    void cellChecks_data();
    void cellChecks();
    void amountDisplay_data();
    void amountDisplay();
    void automaticSettlement();
    void senderFee();
    void lookups_data();
    void lookups();
    void historyGrid();
    void staleCustomerForgotten();
    void accountCheck_data();
    void accountCheck();
    void addressSearch();
    void addressListMouse();
    void addCustomerButton();
    void modifyThroughForm();
    void disabledSenderKept();
    void saveAndPrintHook();
    void invalidDateRefused();
    void leaveHandlersOnlyOnLeaving_data();
    void leaveHandlersOnlyOnLeaving();
};

void tst_sale_form::modes_data()
{
    // Each row gives a mode and two digit strings, one character per widget in the order of the
    // comment below. A mismatch then shows exactly which widget differs.
    QTest::addColumn<int>("mode");
    // visible: save, savePrint, preview, printSetup, reset, addCustomer; enabled: addCustomer, account,
    // phone, address, date, sender, fee
    QTest::addColumn<QString>("visible");
    QTest::addColumn<QString>("enabled");
    // A new order shows everything except preview, and every field is editable.
    QTest::newRow("new") << 1 << "110111" << "1111111";
    // Modify hides reset and locks every customer and date field; only the delivery man and his
    // fee stay editable.
    QTest::newRow("modify") << 2 << "111101" << "0000011";
    // View shows only preview. The add-customer button stays enabled but hidden, so it cannot be
    // reached.
    QTest::newRow("view") << 0 << "001000" << "1000000";   // "新开户" hidden
}

void tst_sale_form::modes()
{
    QFETCH(int, mode);
    QFETCH(QString, visible);
    QFETCH(QString, enabled);
    DORVEX_USE_DB(Engine::SQLite);
    // A stored order is needed first so that modes 0 and 2 have something to load; it is always
    // made through a new-order form.
    F = seedSaleFixture();
    frmSale* f = newForm(1);
    QVERIFY(f->Form_Load());
    fillLine(f, 0, F.water, QStringLiteral("2"));
    f->txtCustAddress->setText(QStringLiteral("幸福路1号"));
    QVERIFY(f->btnSave_Click());
    const long id = f->mCurID;

    f = newForm(mode, id);
    // Reloading the shared form in the mode under test; for mode 1 the id is ignored and a fresh
    // blank order appears.
    QVERIFY(f->Form_Load());
    // isVisible() is only true for a shown widget, so the form is shown while the flags are read
    // and hidden again straight after.
    f->show();
    QString v, e;
    for (QWidget* w : {static_cast<QWidget*>(f->btnSave), static_cast<QWidget*>(f->btnSavePrint),
                       static_cast<QWidget*>(f->btnPreview), static_cast<QWidget*>(f->btnPrintSetup),
                       static_cast<QWidget*>(f->btnReset), static_cast<QWidget*>(f->btnAddCustomer)})
        v += w->isVisible() ? '1' : '0';
    for (QWidget* w : {static_cast<QWidget*>(f->btnAddCustomer), static_cast<QWidget*>(f->txtCustAccount),
                       static_cast<QWidget*>(f->txtCustPhone), static_cast<QWidget*>(f->txtCustAddress),
                       static_cast<QWidget*>(f->txtCreateDate), static_cast<QWidget*>(f->cmbSender),
                       static_cast<QWidget*>(f->txtTransferFee)})
        e += w->isEnabled() ? '1' : '0';
    f->hide();
    QCOMPARE(v, visible);
    QCOMPARE(e, enabled);
    QVERIFY(f->cmbStation->isHidden());
    QVERIFY(f->btnExit->isVisibleTo(f));
    QCOMPARE(f->windowTitle(), QStringLiteral("销售单据"));
    QVERIFY(f->btnSavePrint->isDefault());
    if (mode != 1) {
        // The stored order: its product line, never its bottle line, and the stored totals.
        QCOMPARE(f->txtSaleID->text(), QString::number(id));
        QCOMPARE(f->detailCell(0, 0), QString::number(F.water));
        QCOMPARE(f->detailCell(0, 4), QStringLiteral("2"));
        QCOMPARE(f->detailCell(1, 0), QString());
        // The stored total is 2 × 12.5 for the water line entered above, shown without trailing
        // zeros.
        QCOMPARE(f->txtTotalMoney->text(), QStringLiteral("25"));
        QCOMPARE(f->txtCustAccount->text(), QStringLiteral("101"));
        QCOMPARE(f->txtCustName->text(), QStringLiteral("张三"));
        // The date box uses month-day-year text, the same format for a loaded and a new order.
        QCOMPARE(f->txtCreateDate->text(), QDate::currentDate().toString("MM-dd-yyyy"));
    } else {
        QCOMPARE(f->txtCreateDate->text(), QDate::currentDate().toString("MM-dd-yyyy"));
        QCOMPARE(f->txtCustAccount->text(), QString());
        QCOMPARE(f->txtTotalMoney->text(), QStringLiteral("0"));
    }
    // An order deleted meanwhile closes the form before it shows.
    ExecuteSQL(Sql("delete from Sale where ID=?", {qint64(id)}));
    // Only view and modify read the stored order, so only they must fail to load; a new order
    // ignores the id.
    if (mode != 1) QVERIFY(!newForm(mode, id)->Form_Load());
}

void tst_sale_form::newOrderNumbersAndReset()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmSale* f = newForm();
    QVERIFY(f->Form_Load());
    // On an empty Sale table the form offers 1 as the next number, and after one save it offers 2.
    QCOMPARE(f->txtSaleID->text(), QStringLiteral("1"));
    f->txtCustAccount->setText(QStringLiteral("101"));
    QVERIFY(f->GetCustomerInfo(0));
    f->cmbSender->setCurrentIndex(1);
    f->txtTransferFee->setText(QStringLiteral("6"));
    f->txtDetail->setPlainText(QStringLiteral("下午"));
    fillLine(f, 0, F.water, QStringLiteral("3"));
    QVERIFY(f->btnSave_Click());
    QCOMPARE(f->txtSaleID->text(), QStringLiteral("2"));
    // After a save the account survives but every other customer field, total, remark and line is
    // cleared, ready for the same customer's next order.
    QCOMPARE(f->txtCustAccount->text(), QStringLiteral("101"));   // kept for the next order
    for (QLineEdit* b : {f->txtCustPhone, f->txtCustAddress, f->txtCustName, f->txtCustType, f->txtCustCreateDate})
        QCOMPARE(b->text(), QString());
    for (QLineEdit* b : {f->txtTotalMoney, f->txtTotalAmount, f->txtInMoney, f->txtHistoryTimes, f->txtHistoryMoney})
        QCOMPARE(b->text(), QStringLiteral("0"));
    QCOMPARE(f->txtDetail->toPlainText(), QString());
    QCOMPARE(f->detailCell(0, 0), QString());
    QCOMPARE(f->dbgHistory->model()->rowCount(), 0);
    // The delivery man and his fee also carry over, so a run of deliveries by one man needs no
    // retyping.
    QCOMPARE(f->cmbSender->currentIndex(), 1);
    QCOMPARE(f->txtTransferFee->text(), QStringLiteral("6"));
    // With no lines and no address the next order cannot be saved until it is filled again.
    QVERIFY(!f->btnSave->isEnabled());
    // The cleared grid still holds three empty rows.
    QCOMPARE(f->dbgDetail->model()->rowCount(), 3);
    RecordSetPtr sale = OpenRecordset("select * from Sale");
    QCOMPARE(sale->RecordCount(), 1);
    QCOMPARE(sale->amount("TransferFee").toString(), QStringLiteral("6"));
    QCOMPARE(sale->text("Detail"), QStringLiteral("下午"));

    // Reset of a filled form: the same without saving.
    fillLine(f, 0, F.mineral);
    f->txtCustAddress->setText(QStringLiteral("X"));
    // Reset clears the same fields as a save does but writes nothing, so the Sale table still has
    // exactly the one row saved above.
    f->btnReset->click();
    QCOMPARE(f->txtCustAddress->text(), QString());
    QCOMPARE(f->detailCell(0, 0), QString());
    QCOMPARE(countRows("select ID from Sale"), qint64(1));
}

void tst_sale_form::saveRule()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmSale* f = newForm();
    QVERIFY(f->Form_Load());
    f->txtCustAddress->setText(QStringLiteral("幸福路1号"));
    // Totals are set straight into the boxes so that the rule is tested on its own, without any
    // lines.
    f->txtTotalAmount->setText(QStringLiteral("3"));
    f->txtTotalMoney->setText(QStringLiteral("0"));
    // Zero money with an address still disables both save buttons, and calling the click handler
    // directly is refused too.
    QVERIFY(!f->btnSave->isEnabled() && !f->btnSavePrint->isEnabled());
    QVERIFY(!f->btnSave_Click());
    f->txtTotalMoney->setText(QStringLiteral("45"));
    QVERIFY(f->btnSave->isEnabled() && f->btnSavePrint->isEnabled());
    // A negative total still enables saving; only zero money or a blank address blocks it.
    f->txtTotalMoney->setText(QStringLiteral("-45"));
    QVERIFY(f->btnSave->isEnabled());
    // An address made only of spaces counts as blank.
    f->txtCustAddress->setText(QStringLiteral("   "));
    QVERIFY(!f->btnSave->isEnabled());
}

void tst_sale_form::linesAndTotals()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmSale* f = newForm();
    QVERIFY(f->Form_Load());
    QStringList headings;
    for (int c = 0; c < f->dbgDetail->model()->columnCount(); ++c)
        headings << f->dbgDetail->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headings, (QStringList{"产品编号", "名称", "规格", "单价", "数量", "金额"}));
    fillLine(f, 0, F.water);
    // The first six cells of the row after entering only the product: name, unit, price and the
    // default quantity 1, with amount equal to the price.
    QCOMPARE(f->dbgDetail->rowCells(0).mid(0, 6),
             (QStringList{QString::number(F.water), "纯净水", "桶", "12.5", "1", "12.5"}));
    QCOMPARE(f->txtTotalMoney->text(), QStringLiteral("12.5"));
    QVERIFY(f->dbgDetail->enterCell(0, 4, QStringLiteral("3")));
    // Raw amount 3 × 12.5 = 37.5; the model's display form adds the currency sign and two
    // decimals.
    QCOMPARE(f->detailCell(0, 5), QStringLiteral("37.5"));
    QCOMPARE(f->dbgDetail->model()->index(0, 5).data().toString(), QStringLiteral("￥37.50"));
    QCOMPARE(f->txtTotalMoney->text(), QStringLiteral("37.5"));
    // The container total follows the water quantity, one container per unit.
    QCOMPARE(f->txtTotalContainer->text(), QStringLiteral("3"));

    // Fractional quantities are rounded. The expected counts, 2.5 to 2 and 3.5 to 4, match
    // rounding half to even.
    fillLine(f, 1, F.mineral, QStringLiteral("2.5"));   // counts as 2
    fillLine(f, 2, F.bottle, QStringLiteral("3.5"));    // counts as 4, a bottle has no bottle
    // Total amount 3 + 2 + 4 = 9, while the container total stays 3, so only the water line adds
    // containers here.
    QCOMPARE(f->txtTotalAmount->text(), QStringLiteral("9"));
    QCOMPARE(f->txtTotalMoney->text(), QStringLiteral("162.5"));   // 37.5 + 20 + 105
    QCOMPARE(f->txtTotalContainer->text(), QStringLiteral("3"));

    // A negative quantity is accepted, shown as 0, and lowers the totals.
    QVERIFY(f->dbgDetail->enterCell(1, 4, QStringLiteral("-2")));
    // The amount display shows "0" for a negative value, the same rule amountDisplay checks, even
    // though the raw value still counts in the total.
    QCOMPARE(f->dbgDetail->model()->index(1, 5).data().toString(), QStringLiteral("0"));
    QCOMPARE(f->txtTotalMoney->text(), QStringLiteral("126.5"));

    // Blanks as product number: the row is no line any more; emptying it clears the row.
    QVERIFY(f->dbgDetail->enterCell(2, 0, QStringLiteral("  ")));
    QCOMPARE(f->detailCell(2, 1), QString());
    QVERIFY(f->dbgDetail->enterCell(1, 0, QString()));
    QVERIFY(f->dbgDetail->enterCell(0, 0, QString()));
    QCOMPARE(f->detailCell(0, 3), QString());
    // With no lines left both amount totals become empty text rather than "0", and the container
    // total stays "0".
    QCOMPARE(f->txtTotalAmount->text(), QString());
    QCOMPARE(f->txtTotalMoney->text(), QString());
    QCOMPARE(f->txtTotalContainer->text(), QStringLiteral("0"));
    f->txtCustAddress->setText(QStringLiteral("幸福路1号"));
    // An address alone is not enough; with no lines there is no money, so saving stays disabled.
    QVERIFY(!f->btnSave->isEnabled());
    // None of the edits above was refused, so no message was shown.
    QVERIFY(MsgBox::recorded().empty());
}

void tst_sale_form::cellChecks_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("text");
    // Each row names the column edited, the text typed and the expected "title|text" message, or
    // empty when the edit must be accepted.
    QTest::addColumn<QString>("box");   // "" when accepted
    const QString product = QStringLiteral("商品编号|产品编号不存在或已被禁用，请重新输入!");
    const QString price = QStringLiteral("价格|商品价格必须为数字，且不能为0！");
    const QString qty = QStringLiteral("数量|商品数量必须为数字，且不能为0！");
    QTest::newRow("missing product") << 0 << "999" << product;
    QTest::newRow("disabled product") << 0 << "disabled" << product;
    QTest::newRow("letters") << 0 << "abc" << product;
    QTest::newRow("price 0") << 3 << "0" << price;
    QTest::newRow("price abc") << 3 << "abc" << price;
    QTest::newRow("price 12abc") << 3 << "12abc" << price;
    // Negative prices and quantities pass; only zero and text that is not a whole number are
    // refused.
    QTest::newRow("price -2") << 3 << "-2" << "";
    // Spaces around a number are tolerated.
    QTest::newRow("price 1.25") << 3 << " 1.25 " << "";
    QTest::newRow("quantity 0") << 4 << "0" << qty;
    QTest::newRow("quantity abc") << 4 << "abc" << qty;
    QTest::newRow("quantity -2") << 4 << "-2" << "";
    // 40000 is a number but lies outside the 16-bit range named in the message, so it is refused.
    QTest::newRow("quantity 40000") << 4 << "40000" << "数量|商品数量超出允许范围（-32768 至 32767）！";
}

void tst_sale_form::cellChecks()
{
    QFETCH(int, col);
    QFETCH(QString, text);
    QFETCH(QString, box);
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmSale* f = newForm();
    QVERIFY(f->Form_Load());
    // A filled row is needed so a refused edit can be shown to leave every cell as it was.
    fillLine(f, 0, F.mineral, QStringLiteral("2"));
    const QStringList before = f->dbgDetail->rowCells(0);
    // The disabled product's id is known only after seeding, so the data row carries a marker that
    // is swapped for it here.
    if (text == QLatin1String("disabled")) text = QString::number(F.disabled);
    const bool accepted = f->dbgDetail->enterCell(0, col, text);
    QCOMPARE(accepted, box.isEmpty());
    if (box.isEmpty()) {
        QVERIFY(MsgBox::recorded().empty());
    } else {
        QCOMPARE(texts(), QStringList{box});
        QCOMPARE(MsgBox::recorded()[0].icon, MsgBox::Critical);
        // A refused edit shows exactly one critical box and leaves the whole row unchanged.
        QCOMPARE(f->dbgDetail->rowCells(0), before);
    }
}

void tst_sale_form::amountDisplay_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("12") << "12" << "￥12.00";
    QTest::newRow("1234.5") << "1234.5" << "￥1,234.50";
    // Below one the display has no leading zero before the point.
    QTest::newRow("0.5") << "0.5" << "￥.50";
    QTest::newRow("1234567.5") << "1234567.5" << "￥1,234,567.50";
    // Zero, empty and negative values all show as plain "0" without a currency sign.
    QTest::newRow("0") << "0" << "0";
    QTest::newRow("empty") << "" << "0";
    QTest::newRow("negative") << "-3" << "0";
}

void tst_sale_form::amountDisplay()
{
    QFETCH(QString, value);
    QFETCH(QString, shown);
    // Only the text formatting is checked, so no database is selected and the shared form is used
    // as it stands.
    QCOMPARE(frmSale::instance()->dbgDetail->formatText(5, value), shown);
}

void tst_sale_form::automaticSettlement()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    // These settings are read when the form loads: money paid in and containers returned are
    // filled automatically, goods paid out are not.
    SetSysValue("AutoInMoney", "1");
    SetSysValue("AutoOutAmount", "0");
    SetSysValue("AutoInContainer", "1");
    frmSale* f = newForm();
    QVERIFY(f->Form_Load());
    // Changed after loading to show that the form keeps the value it read at load time.
    SetSysValue("AutoOutAmount", "1");   // reaches only the next opening
    fillLine(f, 0, F.water, QStringLiteral("2"));
    // Money paid in copies the order total, 2 × 12.5 = 25, and containers returned copy the two
    // containers delivered.
    QCOMPARE(f->txtInMoney->text(), QStringLiteral("25"));
    QCOMPARE(f->txtOutAmount->text(), QStringLiteral("0"));
    QCOMPARE(f->txtInContainer->text(), QStringLiteral("2"));
    f->txtCustAddress->setText(QStringLiteral("幸福路1号"));
    QVERIFY(f->btnSave_Click());
    RecordSetPtr sale = OpenRecordset("select * from Sale");
    QCOMPARE(sale->amount("InMoney").toString(), QStringLiteral("25"));
    QCOMPARE(sale->amount("OutAmount").toString(), QStringLiteral("0"));
    QCOMPARE(sale->amount("InContainer").toString(), QStringLiteral("2"));
    QCOMPARE(sale->amount("TotalContainer").toString(), QStringLiteral("2"));
    // A second load reads the setting changed above and now turns the automatic paid-out amount
    // on.
    QVERIFY(f->Form_Load());
    QVERIFY(f->autoOutAmount());
}

void tst_sale_form::senderFee()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmSale* f = newForm();
    QVERIFY(f->Form_Load());
    // Picking the fixture's delivery man fills in his fee of 5.
    f->cmbSender->setCurrentIndex(f->cmbSender->findData(F.sender));
    QCOMPARE(f->txtTransferFee->text(), QStringLiteral("5"));
    // An empty fee is accepted and written back as "0".
    f->txtTransferFee->setText(QString());
    QVERIFY(f->txtTransferFee_Validate());
    QCOMPARE(f->txtTransferFee->text(), QStringLiteral("0"));
    f->txtTransferFee->setText(QStringLiteral("12.5"));
    QVERIFY(f->txtTransferFee_Validate());
    QCOMPARE(f->txtTransferFee->text(), QStringLiteral("12.5"));
    f->txtTransferFee->setText(QStringLiteral("abc"));
    // Text that is not a number is refused with an error naming the text.
    QVERIFY(!f->txtTransferFee_Validate());
    QCOMPARE(texts(), QStringList{"错误|数据输入格式不正确， abc 不是有效的数字！"});
    // Enter saves without leaving the box: the save checks the fee again.
    fillLine(f, 0, F.water);
    f->txtCustAddress->setText(QStringLiteral("幸福路1号"));
    // The fee box still holds "abc"; saving through Save and Print checks the fee again and writes
    // no Sale row.
    QVERIFY(!f->btnSavePrint_Click());
    QCOMPARE(countRows("select ID from Sale"), qint64(0));
}

void tst_sale_form::lookups_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("sqlite") << Engine::SQLite;
    QTest::newRow("postgresql") << Engine::PostgreSQL;
}

void tst_sale_form::lookups()
{
    QFETCH(Engine, engine);
    // Runs once per engine so the lookup queries are checked on SQLite and on PostgreSQL.
    DORVEX_USE_DB(engine);
    F = seedSaleFixture();
    // Two customers share one telephone so that a lookup by telephone finds several and has to
    // open the picker.
    const qint64 twin1 = addTestCustomer(QStringLiteral("双号1"), QStringLiteral("5557777"), 201);
    const qint64 twin2 = addTestCustomer(QStringLiteral("双号2"), QStringLiteral("5557777"), 202);
    Q_UNUSED(twin1);
    frmSale* f = newForm();
    QVERIFY(f->Form_Load());
    // Orders of customer A for the history.
    fillLine(f, 0, F.water, QStringLiteral("2"));
    f->txtCustAddress->setText(QStringLiteral("幸福路1号"));
    QVERIFY(f->btnSave_Click());
    // Setting the paid-in money to 10 lets the history show a money balance different from the
    // total.
    ExecuteSQL(Sql("update Sale set InMoney=10"));

    // By account: one match fills everything.
    f->txtCustAccount->setText(QStringLiteral("101"));
    // Mode 0 looks up by account, 1 by telephone and 2 by address, as the calls below show.
    QVERIFY(f->GetCustomerInfo(0));
    QCOMPARE(f->txtCustPhone->text(), QStringLiteral("5550001"));
    QCOMPARE(f->txtCustAddress->text(), QStringLiteral("幸福路1号"));
    QCOMPARE(f->txtCustName->text(), QStringLiteral("张三"));
    QCOMPARE(f->txtCustType->text(), QStringLiteral("已开户"));
    QVERIFY(!f->txtCustCreateDate->text().isEmpty());
    // The history for this one order: 2 containers, 25 money, container balance 2 − 0 = 2, money
    // balance 25 − 10 = 15, one order.
    QCOMPARE(f->txtHistoryAmount->text(), QStringLiteral("2"));
    QCOMPARE(f->txtHistoryMoney->text(), QStringLiteral("25"));
    QCOMPARE(f->txtHistoryContainerBalance->text(), QStringLiteral("2"));
    QCOMPARE(f->txtHistoryMoneyBalance->text(), QStringLiteral("15"));
    QCOMPARE(f->txtHistoryTimes->text(), QStringLiteral("1"));
    QCOMPARE(f->dbgHistory->model()->rowCount(), 1);
    QCOMPARE(historyCell(f, 0, 3), QStringLiteral("￥25.00"));
    QVERIFY(MsgBox::recorded().empty());

    // By account: a disabled customer is not found.
    f->txtCustAccount->setText(QStringLiteral("102"));
    // A disabled customer counts as not found: an error box appears and the account box is
    // emptied.
    QVERIFY(!f->GetCustomerInfo(0));
    QCOMPARE(texts(), QStringList{"错误|没有找到该客户帐号！"});
    QCOMPARE(f->txtCustAccount->text(), QString());
    MsgBox::clearRecorded();

    // By telephone: one match; a customer without orders shows zeros and an empty history.
    const qint64 lone = addTestCustomer(QStringLiteral("独户"), QStringLiteral("5556666"), 301);
    Q_UNUSED(lone);
    // The spaces around the telephone are ignored by the lookup.
    f->txtCustPhone->setText(QStringLiteral(" 5556666 "));
    QVERIFY(f->GetCustomerInfo(1));
    QCOMPARE(f->txtCustAccount->text(), QStringLiteral("301"));
    // A customer with no orders gets zero history totals and an empty grid, not the previous
    // customer's.
    QCOMPARE(f->txtHistoryTimes->text(), QStringLiteral("0"));
    QCOMPARE(f->txtHistoryMoney->text(), QStringLiteral("0"));
    QCOMPARE(f->dbgHistory->model()->rowCount(), 0);

    // By telephone: several open the picker; a pick fills that customer, a cancel returns false.
    Modal::setHandler([&](QWidget* w) {
        auto* picker = qobject_cast<frmSelCustomer*>(w);
        if (!picker) return 0;
        picker->dbgMain->setCurrentCell(1, 0);
        picker->btnOk_Click();
        return 1;
    });
    f->txtCustPhone->setText(QStringLiteral("5557777"));
    QVERIFY(f->GetCustomerInfo(1));
    // Row 1 of the picker is expected to be the second twin, whose address and account fill the
    // form.
    QCOMPARE(f->txtCustAddress->text(), QStringLiteral("双号2"));
    QCOMPARE(f->txtCustAccount->text(), QStringLiteral("202"));
    Q_UNUSED(twin2);
    // A second handler cancels the picker instead.
    Modal::setHandler([](QWidget* w) {
        if (auto* picker = qobject_cast<frmSelCustomer*>(w)) picker->btnCancel_Click();
        return 0;
    });
    // A cancel empties the account but keeps the telephone that was typed.
    QVERIFY(!f->GetCustomerInfo(1));
    QCOMPARE(f->txtCustAccount->text(), QString());
    QCOMPARE(f->txtCustPhone->text(), QStringLiteral("5557777"));
    Modal::setHandler(nullptr);

    // By telephone and address: no match, no message.
    f->txtCustPhone->setText(QStringLiteral("000"));
    // A telephone that matches nobody fails without any message.
    QVERIFY(!f->GetCustomerInfo(1));
    f->txtCustAddress->setText(QStringLiteral("幸福路1号"));
    QVERIFY(f->GetCustomerInfo(2));
    QCOMPARE(f->txtCustAccount->text(), QStringLiteral("101"));
    f->txtCustAddress->setText(QStringLiteral("无此地址"));
    // An unknown address fails silently and keeps the typed text.
    QVERIFY(!f->GetCustomerInfo(2));
    QCOMPARE(f->txtCustAddress->text(), QStringLiteral("无此地址"));
    QVERIFY(MsgBox::recorded().empty());
}

// After a customer was shown, a telephone that finds nobody must not leave that customer's address behind:
// saving would attach the order to the earlier customer and overwrite its telephone.
// The history grid lists every order of the customer in key order with every cell, and replaces an earlier
// customer's rows.
void tst_sale_form::historyGrid()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    const qint64 other = addTestCustomer(QStringLiteral("幸福路3号"), QStringLiteral("5553333"), 103);
    // A fixed order date keeps the expected date cell independent of when the test runs.
    const QDate day(2025, 3, 9);
    // Writes orders directly to the table so that the grid's arithmetic can be checked on chosen
    // values.
    auto order = [&](qint64 customer, int amount, const char* money, const char* inMoney, int container, int inContainer) {
        QVERIFY(ExecuteSQL(Sql("INSERT INTO Sale(CustomerID,SenderID,UserID,TotalAmount,TotalMoney,TotalContainer,InMoney,"
                               "InContainer,CreateDate,FinishFlag,StationID) VALUES(?,?,1,?,?,?,?,?,?,'0',1)",
                               {customer, F.sender, amount, QString::fromLatin1(money), container,
                                QString::fromLatin1(inMoney), inContainer, day})));
    };
    // Two orders of another customer come first, so loading that customer fills the grid with two
    // rows that the next lookup must replace.
    for (int i = 0; i < 2; ++i) order(other, 1, "9.9", "9.9", 1, 1);
    order(F.custA, 2, "25", "10", 2, 0);
    order(F.custA, 3, "37.5", "40", 3, 3);
    order(F.custA, 1, "0.15", "0", 1, 2);
    frmSale* f = newForm();
    QVERIFY(f->Form_Load());
    f->show();
    f->txtCustAccount->setText(QStringLiteral("103"));
    QVERIFY(f->GetCustomerInfo(0));
    QCOMPARE(f->dbgHistory->model()->rowCount(), 2);

    f->txtCustAccount->setText(QStringLiteral("101"));
    QVERIFY(f->GetCustomerInfo(0));
    // The ids are read in key order to compare with the grid rows, which are expected in the same
    // order.
    RecordSetPtr ids = OpenRecordset(Sql("SELECT ID FROM Sale WHERE CustomerID=? ORDER BY ID", {F.custA}));
    QVERIFY(ids && ids->RecordCount() == 3);
    const QString date = DateToText(day), sender = QString::number(F.sender);
    // Each row's balances are total minus returned: containers 2 − 0 = 2, 3 − 3 = 0, 1 − 2 = −1,
    // and money 25 − 10 = 15, 37.5 − 40 = −2.50, 0.15 − 0 = 0.15. A negative amount puts the minus
    // sign before the currency sign.
    const QStringList expected[3] = {
        {QString(), date, "2", "￥25.00", "2", "￥15.00", sender, "1"},
        {QString(), date, "3", "￥37.50", "0", "-￥2.50", sender, "1"},
        {QString(), date, "1", "￥0.15", "-1", "￥0.15", sender, "1"},
    };
    QCOMPARE(f->dbgHistory->model()->rowCount(), 3);
    for (int r = 0; r < 3; ++r, ids->MoveNext()) {
        QStringList cells;
        for (int c = 0; c < 8; ++c) cells << historyCell(f, r, c);
        QStringList want = expected[r];
        // The id cell is filled from the database because keys depend on the insert order, not on
        // the data.
        want[0] = ids->text(QStringLiteral("ID"));
        QCOMPARE(cells, want);
    }
    // The view knows the rows, under the grid's captions.
    QCOMPARE(f->dbgHistory->verticalHeader()->count(), 3);
    QCOMPARE(f->dbgHistory->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("欠钱总额"));
    // The eight columns fit the tab side by side, each wide enough for its heading and its texts.
    f->tabMain->setCurrentIndex(1);
    // Column widths are only meaningful once the grid is visible, so the test waits for the tab
    // switch to show it.
    QTRY_VERIFY(f->dbgHistory->isVisible());
    QHeaderView* head = f->dbgHistory->horizontalHeader();
    // A scroll-bar maximum of 0 means the eight columns fit without horizontal scrolling.
    QCOMPARE(f->dbgHistory->horizontalScrollBar()->maximum(), 0);
    QVERIFY(head->length() <= f->dbgHistory->viewport()->width());
    const QFontMetrics fm(f->dbgHistory->font());
    for (int c = 0; c < 8; ++c) {
        QVERIFY2(head->sectionSize(c) >= QFontMetrics(head->font()).horizontalAdvance(
                                              f->dbgHistory->model()->headerData(c, Qt::Horizontal).toString()),
                 qPrintable(QString::number(c)));
        // Each column must fit its widest cell with 6 pixels to spare, and its heading measured
        // with the header's own font.
        for (int r = 0; r < 3; ++r) QVERIFY(head->sectionSize(c) >= fm.horizontalAdvance(historyCell(f, r, c)) + 6);
    }
    QVERIFY(MsgBox::recorded().empty());
}

void tst_sale_form::staleCustomerForgotten()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmSale* f = newForm();
    QVERIFY(f->Form_Load());
    f->txtCustAccount->setText(QStringLiteral("101"));
    QVERIFY(f->GetCustomerInfo(0));
    f->txtCustPhone->setText(QStringLiteral("5551212"));
    // A telephone that finds nobody clears the previous customer's account, address, name and
    // type, but keeps the typed telephone.
    QVERIFY(!f->GetCustomerInfo(1));
    QCOMPARE(f->txtCustPhone->text(), QStringLiteral("5551212"));
    for (QLineEdit* b : {f->txtCustAccount, f->txtCustAddress, f->txtCustName, f->txtCustType})
        QCOMPARE(b->text(), QString());
    QCOMPARE(f->txtHistoryTimes->text(), QStringLiteral("0"));
    // A new caller typed from scratch keeps both typed boxes.
    f->txtCustAddress->setText(QStringLiteral("新址"));
    // Neither typed box is cleared by a failed address lookup.
    QVERIFY(!f->GetCustomerInfo(2));
    QCOMPARE(f->txtCustPhone->text(), QStringLiteral("5551212"));
    fillLine(f, 0, F.mineral);
    QVERIFY(f->btnSave_Click());
    // The save leaves the earlier customer's telephone unchanged and creates one new customer with
    // the typed address and telephone.
    QCOMPARE(GetFieldByID(F.custA, "Customer", "Phone"), QStringLiteral("5550001"));
    QCOMPARE(countRows(Sql("select ID from Customer where Address=? and Phone=?", {"新址", "5551212"})), qint64(1));
}

void tst_sale_form::accountCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    // An empty account is allowed, since the account box may be left blank.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("number") << "101" << true;
    QTest::newRow("abc") << "abc" << false;
    // Zero is refused like text, and a number followed by letters is refused as a whole.
    QTest::newRow("0") << "0" << false;
    QTest::newRow("12abc") << "12abc" << false;
}

void tst_sale_form::accountCheck()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    frmSale* f = frmSale::instance();
    f->txtCustAccount->setText(text);
    QCOMPARE(f->txtCustAccount_Validate(), ok);
    if (!ok) {
        QCOMPARE(texts(), QStringList{"错误|所输入的客户编号不是有效的数字！"});
        // A refused account shows one error box and empties the box.
        QCOMPARE(f->txtCustAccount->text(), QString());
    }
}

void tst_sale_form::addressSearch()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    addTestCustomer(QStringLiteral("光明路5号"), QString(), 401);
    frmSale* f = newForm();
    // Set before Form_Load so that the address list is active on this load.
    SetSysValue("SearchAddress", "1");
    QVERIFY(f->Form_Load());
    f->txtCustAddress->setText(QStringLiteral("路"));
    // "路" appears in both enabled customers' addresses, so two rows are listed.
    QCOMPARE(f->dtlCustomer->count(), 2);   // the disabled customer's address is not listed
    QVERIFY(!f->dtlCustomer->isHidden());
    f->txtCustAddress->setText(QStringLiteral("无此"));
    // Text matching nothing hides the list.
    QVERIFY(f->dtlCustomer->isHidden());
    f->txtCustAddress->setText(QString());
    // An emptied address box lists every enabled address again.
    QCOMPARE(f->dtlCustomer->count(), 2);
    // A pick fills the whole customer.
    f->txtCustAddress->setText(QStringLiteral("光明"));
    QCOMPARE(f->dtlCustomer->count(), 1);
    // Picking a row fills the address and account from that customer and hides the list.
    f->dtlCustomer_Click(f->dtlCustomer->rowIndex(0));
    QCOMPARE(f->txtCustAddress->text(), QStringLiteral("光明路5号"));
    QCOMPARE(f->txtCustAccount->text(), QStringLiteral("401"));
    QVERIFY(f->dtlCustomer->isHidden());

    // Turned off after loading, the setting already takes effect on the next change of the address
    // box.
    SetSysValue("SearchAddress", "0");
    f->txtCustAddress->setText(QStringLiteral("幸福"));
    QVERIFY(f->dtlCustomer->isHidden());
}

// A click on a row of the address list picks it (its keys: tst_sale_keys).
void tst_sale_form::addressListMouse()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmSale* f = newForm();
    QVERIFY(f->Form_Load());
    f->show();
    AddressList* l = f->dtlCustomer;
    QCOMPARE(l->objectName(), QStringLiteral("dtlCustomer"));
    QLineEdit* a = f->txtCustAddress;
    // A click on a row picks it.
    SetSysValue("SearchAddress", "1");
    a->setText(QStringLiteral("幸福"));
    QCOMPARE(l->count(), 1);
    // Forces the list to lay out its rows so that visualRect gives a real position to click.
    l->doItemsLayout();
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualRect(l->rowIndex(0)).center());
    QVERIFY(l->isHidden());
    QCOMPARE(a->text(), QStringLiteral("幸福路1号"));
    QCOMPARE(f->txtCustAccount->text(), QStringLiteral("101"));
    f->hide();
}

void tst_sale_form::addCustomerButton()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmSale* f = newForm();
    QVERIFY(f->Form_Load());
    f->txtCustPhone->setText(QStringLiteral("5554444"));
    f->txtCustAddress->setText(QStringLiteral("建设路7号"));
    QString seenPhone, seenAddress;
    bool autoFixed = false;
    Modal::setHandler([&](QWidget* w) {
        auto* editor = qobject_cast<frmCustomer*>(w);
        if (!editor) return 0;
        seenPhone = editor->txtPhone->text();
        seenAddress = editor->txtAddress->text();
        // The editor must come with an automatic account that is checked and locked, so the user
        // cannot type an account of their own.
        autoFixed = editor->chkAutoID->isChecked() && !editor->chkAutoID->isEnabled() && !editor->txtAccount->isEnabled();
        editor->txtName->setText(QStringLiteral("李四"));
        // Saving in the editor and then closing it is what the form waits for before reading the
        // new customer back.
        editor->btnSave_Click();
        editor->btnExit_Click();
        return 0;
    });
    f->btnAddCustomer_Click();
    QCOMPARE(seenPhone, QStringLiteral("5554444"));
    QCOMPARE(seenAddress, QStringLiteral("建设路7号"));
    QVERIFY(autoFixed);
    // The account shown must map to an existing customer, and that customer's id is the account
    // itself.
    const qint64 id = GetCustomerIDByAccount(f->txtCustAccount->text());
    QVERIFY(id > 0);
    QCOMPARE(f->txtCustAccount->text(), QString::number(id));
    QCOMPARE(f->txtCustName->text(), QStringLiteral("李四"));

    // Closing the editor without saving changes nothing.
    Modal::setHandler([](QWidget* w) {
        if (auto* editor = qobject_cast<frmCustomer*>(w)) editor->btnExit_Click();
        return 0;
    });
    f->btnAddCustomer_Click();
    // The previous customer is still shown after the editor closes unsaved.
    QCOMPARE(f->txtCustName->text(), QStringLiteral("李四"));
}

void tst_sale_form::modifyThroughForm()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmSale* f = newForm();
    QVERIFY(f->Form_Load());
    fillLine(f, 0, F.water, QStringLiteral("2"));
    f->txtCustAddress->setText(QStringLiteral("幸福路1号"));
    QVERIFY(f->btnSave_Click());
    const long id = f->mCurID;

    f = newForm(2, id);
    QVERIFY(f->Form_Load());
    QVERIFY(f->btnSave->isEnabled());
    // The quantity goes from 2 to 4, so the stored total becomes 4 × 12.5 = 50.
    QVERIFY(f->dbgDetail->enterCell(0, 4, QStringLiteral("4")));
    f->show();
    QVERIFY(f->btnSave_Click());
    QVERIFY(!f->isVisible());   // a modification closes the form
    QCOMPARE(GetFieldByID(id, "Sale", "TotalMoney"), QStringLiteral("50"));
    // The order keeps two line rows: the product line and the bottle line the save adds for it.
    QCOMPARE(saleLines(id).size(), 2);

    // Booked meanwhile: refused, the form stays.
    QVERIFY(f->Form_Load());
    // Marked as booked behind the form's back, after loading and before saving.
    ExecuteSQL(Sql("update Sale set FinishFlag='1' where ID=?", {qint64(id)}));
    QVERIFY(f->dbgDetail->enterCell(0, 4, QStringLiteral("1")));
    f->show();
    MsgBox::clearRecorded();
    QVERIFY(!f->btnSave_Click());
    QVERIFY(f->isVisible());
    f->hide();
    // The refusal shows exactly one message and leaves the stored total at 50.
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    QCOMPARE(GetFieldByID(id, "Sale", "TotalMoney"), QStringLiteral("50"));
}

// An order keeps its delivery man and fee when he has been disabled since: viewing shows him, and changing
// the order's remarks does not take him off it.
void tst_sale_form::disabledSenderKept()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmSale* f = newForm();
    QVERIFY(f->Form_Load());
    f->cmbSender->setCurrentIndex(f->cmbSender->findData(F.sender));
    f->txtTransferFee->setText(QStringLiteral("7"));
    fillLine(f, 0, F.water, QStringLiteral("2"));
    f->txtCustAddress->setText(QStringLiteral("幸福路1号"));
    QVERIFY(f->btnSave_Click());
    const long id = f->mCurID;
    // The delivery man is disabled directly in the table once the order already refers to him.
    ExecuteSQL(Sql("update Sender set Status='0' where ID=?", {F.sender}));

    // Checked in view and in modify; after the loop f is the modify form, which is the one saved
    // next.
    for (int mode : {0, 2}) {
        f = newForm(mode, id);
        QVERIFY(f->Form_Load());
        QCOMPARE(f->cmbSender->currentText(), QStringLiteral("老王"));
        QCOMPARE(f->txtTransferFee->text(), QStringLiteral("7"));
    }
    f->txtDetail->setPlainText(QStringLiteral("改备注"));
    QVERIFY(f->btnSave_Click());
    // The save keeps the disabled delivery man as he was and stores only the remark change.
    QCOMPARE(GetFieldByID(id, "Sale", "SenderID"), QString::number(F.sender));
    QCOMPARE(GetFieldByID(id, "Sale", "Detail"), QStringLiteral("改备注"));
    // A new order lists only the active delivery men.
    f = newForm();
    QVERIFY(f->Form_Load());
    // findData returns −1 because a new order's list no longer includes him.
    QCOMPARE(f->cmbSender->findData(F.sender), -1);
}

void tst_sale_form::saveAndPrintHook()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    QList<long> printed;
    // The hook stands in for printing and records the ids it receives. It captures a local list by
    // reference, so it is reset before the test returns.
    frmSale::PrintSaleReportHook = [&](long id) { printed << id; };
    frmSale* f = newForm();
    QVERIFY(f->Form_Load());
    fillLine(f, 0, F.water);
    f->txtCustAddress->setText(QStringLiteral("幸福路1号"));
    // Renaming the table makes the save's database write fail without touching the form.
    ExecuteSQL("ALTER TABLE Sale RENAME TO Sale_x");
    QVERIFY(!f->btnSavePrint_Click());
    QVERIFY(printed.isEmpty());
    // A failed save does not print and does not clear the form.
    QCOMPARE(f->txtCustAddress->text(), QStringLiteral("幸福路1号"));   // a failed save keeps everything
    ExecuteSQL("ALTER TABLE Sale_x RENAME TO Sale");
    QVERIFY(f->btnSavePrint_Click());
    // After a successful save the hook gets the saved id once, and the form already offers the
    // next number.
    QCOMPARE(printed, QList<long>{f->mCurID});
    QCOMPARE(f->txtSaleID->text(), QString::number(f->mCurID + 1));
    frmSale::PrintSaleReportHook = nullptr;
}

void tst_sale_form::invalidDateRefused()
{
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmSale* f = newForm();
    QVERIFY(f->Form_Load());
    fillLine(f, 0, F.water);
    f->txtCustAddress->setText(QStringLiteral("幸福路1号"));
    // Month 13 does not exist, so the text cannot be read as a date.
    f->txtCreateDate->setText(QStringLiteral("13-45-2026"));
    QVERIFY(!f->btnSave_Click());
    QCOMPARE(texts(), QStringList{"错误|数据输入格式不正确， 13-45-2026 不是有效的日期！"});
    QCOMPARE(countRows("select ID from Sale"), qint64(0));
    // Year-first text is accepted as well, even though the box displays month-day-year.
    f->txtCreateDate->setText(QStringLiteral("2026-02-03"));
    QVERIFY(f->btnSave_Click());
    QCOMPARE(OpenRecordset("select CreateDate from Sale")->value("CreateDate").toDate(), QDate(2026, 2, 3));
}

void tst_sale_form::leaveHandlersOnlyOnLeaving_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("reason");
    // The focus reason decides whether the leave handler runs: Tab and mouse do, a window
    // activation or a popup does not.
    QTest::addColumn<QString>("shown");   // "" when the leave handler must not run
    const QString notFound = QStringLiteral("错误|没有找到该客户帐号！");
    const QString notNumber = QStringLiteral("错误|数据输入格式不正确， abc 不是有效的数字！");
    QTest::newRow("account, Tab") << "txtCustAccount" << "999" << int(Qt::TabFocusReason) << notFound;
    QTest::newRow("account, a message box opens") << "txtCustAccount" << "999" << int(Qt::ActiveWindowFocusReason) << "";
    QTest::newRow("account, context menu") << "txtCustAccount" << "999" << int(Qt::PopupFocusReason) << "";
    QTest::newRow("fee, mouse") << "txtTransferFee" << "abc" << int(Qt::MouseFocusReason) << notNumber;
    QTest::newRow("fee, a message box opens") << "txtTransferFee" << "abc" << int(Qt::ActiveWindowFocusReason) << "";
}

// A message box over the form (the form's own included) takes the focus from the box without leaving it:
// the leave handler would run again and show its message twice, or start a lookup in the middle of another.
void tst_sale_form::leaveHandlersOnlyOnLeaving()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(int, reason);
    QFETCH(QString, shown);
    DORVEX_USE_DB(Engine::SQLite);
    F = seedSaleFixture();
    frmSale* f = newForm();
    QVERIFY(f->Form_Load());
    f->show();
    // The box is found by object name, so the data rows can name either field.
    auto* b = f->findChild<QLineEdit*>(box);
    QVERIFY(b);
    b->setText(text);
    MsgBox::clearRecorded();
    // A synthetic focus-out with the chosen reason reaches the box directly, without needing a
    // real second widget or a real message box.
    QFocusEvent out(QEvent::FocusOut, Qt::FocusReason(reason));
    QCoreApplication::sendEvent(b, &out);
    f->hide();
    QCOMPARE(texts(), shown.isEmpty() ? QStringList() : QStringList{shown});
}

QTEST_MAIN(tst_sale_form)
#include "tst_sale_form.moc"
