// The customer editor: new accounts (automatic and typed numbers), uniqueness, the edit, the date button.
#include "TestDb.h"
#include "core/Globals.h"
#include "core/frmPickDate.h"
#include "core/InputCheck.h"
#include "masterdata/frmCustomer.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"
#include "sale_fixture.h"
#include "sales/SaleOrder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using Engine = TestDb::Engine;

namespace {
// The fixture connection, except that its commits fail: refused, or with their outcome unknown (the answer lost).
class CommitFails : public Connection {
public:
    // Every call is forwarded to the wrapped connection except commit. Begin and rollback go to
    // the wrapped connection's own calls, so its transaction is opened and later rolled back, and
    // nothing reaches the tables.
    explicit CommitFails(std::unique_ptr<Connection> inner, bool unknown = false)
        : mInner(std::move(inner)), mUnknown(unknown)
    {
    }
    bool isOpen() const override { return mInner->isOpen(); }
    const Dialect& dialect() const override { return mInner->dialect(); }
    bool execute(const Sql& sql, QString* error, qint64* rows) override { return mInner->execute(sql, error, rows); }
    std::shared_ptr<RecordTable> query(const Sql& sql, QString* error) override { return mInner->query(sql, error); }
    qint64 insert(const Sql& sql, QString* error) override { return mInner->insert(sql, error); }

protected:
    bool beginTransaction() override { return mInner->BeginTrans(); }
    // Commit always returns false. In the unknown mode it first sets the error text and marks the
    // outcome as unknown.
    bool commitTransaction() override
    {
        if (mUnknown) {
            setTransactionError(QStringLiteral("数据库服务器在30秒内没有响应"));
            commitOutcomeUnknown();
        }
        return false;
    }
    bool rollbackTransaction() override { return mInner->RollbackTrans(); }

private:
    std::unique_ptr<Connection> mInner;
    bool mUnknown;
};

// Each recorded box becomes "title|text", so a whole sequence of boxes compares as one string
// list.
QStringList texts()
{
    QStringList out;
    for (const auto& b : MsgBox::recorded()) out << b.title + QLatin1Char('|') + b.text;
    return out;
}
}  // namespace

class tst_customer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { MsgBox::startRecording(); }
    void init()
    {
        MsgBox::clearRecorded();
        Modal::setHandler(nullptr);
        // Every test starts on SQLite. longTexts switches to its own engine per row.
        DORVEX_USE_DB(Engine::SQLite);
    }
    void cleanupTestCase()
    {
        gConnection.reset();
        MsgBox::stopRecording();
    }

    void newAutomatic();
    void newTypedAccount();
    void failedCommit_data();
    void failedCommit();
    void refusals_data();
    void refusals();
    void edit();
    void addressIsTheKey();
    void editOfMissingRow();
    void dateButton();
    void accountLeaveCheck_data();
    void accountLeaveCheck();
    void longTexts_data();
    void longTexts();
};

void tst_customer::newAutomatic()
{
    frmCustomer f;
    // Action type 1 opens the editor for a new customer. The edit tests use 2 together with
    // mCurID.
    f.mActionType = 1;
    QVERIFY(f.Form_Load());
    QVERIFY(f.chkAutoID->isChecked());
    QVERIFY(!f.txtAccount->isEnabled());
    QCOMPARE(f.cmbCustType->currentIndex(), 1);
    QCOMPARE(ParseInputDate(f.txtCreateDate->text()), QDate::currentDate());
    // Save stays disabled until the address, the customer's key, has text.
    QVERIFY(!f.btnSave->isEnabled());
    QVERIFY(f.cmbStation->isHidden());
    f.txtAddress->setText(QStringLiteral("人民路1号"));
    QVERIFY(f.btnSave->isEnabled());
    f.txtPhone->setText(QStringLiteral("5551111"));
    f.txtName->setText(QStringLiteral("王五"));
    f.chkDisable->setChecked(true);
    // Zeroing the global first proves that the save itself set it to the new row's ID.
    gSelCustomerID = 0;
    QVERIFY(f.btnSave_Click());
    RecordSetPtr rs = OpenRecordset("select * from Customer");
    QCOMPARE(rs->RecordCount(), 1);
    // With automatic numbering, the stored account equals the row's ID.
    QCOMPARE(rs->toInt("Account"), rs->toInt("ID"));
    QCOMPARE(qint64(gSelCustomerID), rs->toInt("ID"));
    // A ticked disable box saves Status "0". CustType is the default index 1, and the station is 1
    // even though its box is hidden.
    QCOMPARE(rs->text("Status"), QStringLiteral("0"));
    QCOMPARE(rs->toInt("CustType"), 1);
    QCOMPARE(rs->toInt("StationID"), 1);
    QCOMPARE(rs->value("CreateDate").toDate(), QDate::currentDate());
    // Cleared for the next customer.
    QCOMPARE(f.txtAddress->text(), QString());
    QCOMPARE(f.txtName->text(), QString());
    QVERIFY(!f.btnSave->isEnabled());
    // After a save the window is ready for the next customer. The texts are cleared, but the
    // disable tick stays as set.
    QVERIFY(f.chkDisable->isChecked());
}

void tst_customer::newTypedAccount()
{
    frmCustomer f;
    f.mActionType = 1;
    QVERIFY(f.Form_Load());
    f.chkAutoID->setChecked(false);
    // The test calls the click handler itself after changing the tick.
    f.chkAutoID_Click();
    QVERIFY(f.txtAccount->isEnabled());
    f.txtAccount->setText(QStringLiteral(" 41 "));
    f.txtAddress->setText(QStringLiteral("人民路2号"));
    QVERIFY(f.btnSave_Click());
    // The typed " 41 " is stored trimmed, and the box then offers 42, one above it.
    QCOMPARE(f.txtAccount->text(), QStringLiteral("42"));
    QCOMPARE(GetCustomerIDByAccount("41"), qint64(gSelCustomerID));

    // A typed 0 ends up as the row's own ID.
    f.txtAccount->setText(QStringLiteral("0"));
    f.txtAddress->setText(QStringLiteral("人民路3号"));
    QVERIFY(f.btnSave_Click());
    QCOMPARE(GetFieldByID(gSelCustomerID, "Customer", "Account"), QString::number(gSelCustomerID));
    QVERIFY(MsgBox::recorded().empty());
}

// A commit that fails is told, and the window keeps what was typed. One whose outcome is unknown says so, and where
// to look, instead of calling it failed.
void tst_customer::failedCommit_data()
{
    QTest::addColumn<bool>("unknown");
    QTest::addColumn<QString>("box");
    // A refused commit is reported as a system error.
    QTest::newRow("refused") << false << QStringLiteral("系统错误|更新数据库时出现系统错误，错误信息：无法提交事务。");
    // An unknown outcome quotes the connection's error in parentheses and tells the user to search
    // for the customer before entering it again.
    QTest::newRow("outcome unknown")
        << true
        << QStringLiteral("系统错误|提交事务时与数据库服务器失去联系（数据库服务器在30秒内没有响应），无法确定本次保存是否已经完成，"
                          "数据可能已经存入数据库。请先在客户资料中查找这个客户，确认没有保存后再重新录入，以免重复。");
}

void tst_customer::failedCommit()
{
    QFETCH(bool, unknown);
    QFETCH(QString, box);
    // The fixture connection moves inside the wrapper, so every call in this test meets the
    // failing commit.
    gConnection = std::make_unique<CommitFails>(std::move(gConnection), unknown);
    frmCustomer f;
    f.mActionType = 1;
    QVERIFY(f.Form_Load());
    f.txtAddress->setText(QStringLiteral("人民路9号"));
    gSelCustomerID = 0;
    // A failed save returns false and keeps the window's text. gSelCustomerID stays 0 and no row
    // remains.
    QVERIFY(!f.btnSave_Click());
    QCOMPARE(texts(), QStringList{box});
    // An unknown outcome uses the exclamation icon, while a refusal uses the critical one.
    QCOMPARE(MsgBox::recorded().front().icon, unknown ? MsgBox::Exclamation : MsgBox::Critical);
    QCOMPARE(f.txtAddress->text(), QStringLiteral("人民路9号"));
    QCOMPARE(gSelCustomerID, 0L);
    QCOMPARE(countRows("select ID from Customer"), qint64(0));
    // The failed commit must not leave a transaction open on the connection.
    QVERIFY(!gConnection->inTransaction());
}

void tst_customer::refusals_data()
{
    QTest::addColumn<QString>("account");   // "" : automatic numbering
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("box");
    QTest::newRow("address in use") << "" << "旧址" << "错误|该地址已经开户了，请检查后再继续！";
    // Ideographic spaces and tabs around the address are trimmed before the uniqueness check, so
    // this still collides with 旧址.
    QTest::newRow("address in use, typed with blanks") << "" << " 旧址\u3000\t" << "错误|该地址已经开户了，请检查后再继续！";
    QTest::newRow("account in use") << "7" << "新址" << "错误|您所指定的帐户名称已被占用!,请重新指定";
    // Enter saves without leaving the account box: its check runs again.
    QTest::newRow("account not a number") << "abc" << "新址" << "错误|数据输入格式不正确， abc 不是有效的整数！";
    // The editor's account check refuses 40000, unlike the filter, which accepts it within 32
    // bits.
    QTest::newRow("account beyond 16 bits") << "40000" << "新址" << "错误|数据输入格式不正确， 40000 不是有效的整数！";
    QTest::newRow("account with a fraction") << "7.5" << "新址" << "错误|数据输入格式不正确， 7.5 不是有效的整数！";
}

void tst_customer::refusals()
{
    QFETCH(QString, account);
    QFETCH(QString, address);
    QFETCH(QString, box);
    // The existing customer at 旧址 has account 7, which the address and account collisions below
    // rely on.
    addTestCustomer(QStringLiteral("旧址"), QStringLiteral("1"), 7);
    frmCustomer f;
    f.mActionType = 1;
    QVERIFY(f.Form_Load());
    if (!account.isEmpty()) {
        f.chkAutoID->setChecked(false);
        f.chkAutoID_Click();
        f.txtAccount->setText(account);
    }
    f.txtAddress->setText(address);
    f.txtName->setText(QStringLiteral("赵六"));
    QVERIFY(!f.btnSave_Click());
    QCOMPARE(texts(), QStringList{box});
    // A refused save adds no row, and the name typed stays in the window.
    QCOMPARE(countRows("select ID from Customer"), qint64(1));
    QCOMPARE(f.txtName->text(), QStringLiteral("赵六"));
}

void tst_customer::edit()
{
    const qint64 id = addTestCustomer(QStringLiteral("旧址"), QStringLiteral("1"), 7);
    addTestCustomer(QStringLiteral("别人家"), QStringLiteral("2"), 8);
    frmCustomer f;
    // Action type 2 edits the customer with the given mCurID.
    f.mActionType = 2;
    f.mCurID = id;
    QVERIFY(f.Form_Load());
    // The account, automatic numbering and creation date are all locked during an edit.
    QVERIFY(!f.txtAccount->isEnabled() && !f.chkAutoID->isEnabled() && !f.txtCreateDate->isEnabled()
            && !f.btnDate->isEnabled());
    QVERIFY(f.btnSave->isEnabled());
    QCOMPARE(f.txtAccount->text(), QStringLiteral("7"));
    QCOMPARE(ParseInputDate(f.txtCreateDate->text()), QDate(2025, 3, 4));
    f.txtName->setText(QStringLiteral("  新名  "));
    f.txtAddress->setText(QStringLiteral("新址 "));
    f.cmbCustType->setCurrentIndex(3);
    f.chkDisable->setChecked(true);
    // The window is shown so the check below can prove that a successful edit closes it, unlike a
    // new entry, which clears it.
    f.show();
    QVERIFY(f.btnSave_Click());
    QVERIFY(!f.isVisible());
    RecordSetPtr rs = OpenRecordset(Sql("select * from Customer where ID=?", {id}));
    // Name and address are stored trimmed. The account and creation date are left as they were.
    QCOMPARE(rs->text("Name"), QStringLiteral("新名"));
    QCOMPARE(rs->text("Address"), QStringLiteral("新址"));
    QCOMPARE(rs->toInt("CustType"), 3);
    QCOMPARE(rs->text("Status"), QStringLiteral("0"));
    QCOMPARE(rs->toInt("Account"), 7);
    QCOMPARE(rs->value("CreateDate").toDate(), QDate(2025, 3, 4));
}

// The address is the customer's key: an edit cannot move a customer onto another's address, blanks or not;
// leaving the address as it was is always allowed. An address of blanks only is none.
void tst_customer::addressIsTheKey()
{
    const qint64 id = addTestCustomer(QStringLiteral("旧址"), QStringLiteral("1"), 7);
    addTestCustomer(QStringLiteral("别人家"), QStringLiteral("2"), 8);
    frmCustomer f;
    f.mActionType = 2;
    f.mCurID = id;
    QVERIFY(f.Form_Load());
    f.show();
    // A leading ideographic space and a trailing blank do not hide the collision with the other
    // customer's address.
    f.txtAddress->setText(QStringLiteral("\u3000别人家 "));
    QVERIFY(!f.btnSave_Click());
    QCOMPARE(texts(), QStringList{"错误|该地址已经开户了，请检查后再继续！"});
    QVERIFY(f.isVisible());
    QCOMPARE(GetFieldByID(id, "Customer", "Address"), QStringLiteral("旧址"));
    // The refused edit leaves the stored address unchanged, no transaction open, and the window
    // still visible.
    QVERIFY(!gConnection->inTransaction());

    MsgBox::clearRecorded();
    // The customer's own address with a trailing blank counts as unchanged, so the save goes
    // through.
    f.txtAddress->setText(QStringLiteral("旧址 "));
    f.txtPhone->setText(QStringLiteral("5550000"));
    QVERIFY(f.btnSave_Click());
    QCOMPARE(texts(), QStringList());
    QCOMPARE(GetFieldByID(id, "Customer", "Phone"), QStringLiteral("5550000"));

    frmCustomer n;
    n.mActionType = 1;
    QVERIFY(n.Form_Load());
    // An address of blanks only, including the ideographic space, does not enable saving.
    n.txtAddress->setText(QStringLiteral(" \u3000 "));
    QVERIFY(!n.btnSave->isEnabled());
    n.txtAddress->setText(QStringLiteral(" 建设路7号 "));
    QVERIFY(n.btnSave->isEnabled());
    QVERIFY(n.btnSave_Click());
    QCOMPARE(GetFieldByID(gSelCustomerID, "Customer", "Address"), QStringLiteral("建设路7号"));
}

void tst_customer::editOfMissingRow()
{
    frmCustomer f;
    f.mActionType = 2;
    f.mCurID = 999;
    // Form_Load fails when the ID to edit has no row.
    QVERIFY(!f.Form_Load());
}

void tst_customer::dateButton()
{
    frmCustomer f;
    f.mActionType = 1;
    QVERIFY(f.Form_Load());
    f.txtCreateDate->setText(DateToText(QDate(2024, 5, 6)));
    // Closed without a choice: the box stays as it was.
    Modal::setHandler([](QWidget* w) {
        static_cast<QDialog*>(w)->reject();
        return 0;
    });
    f.btnDate_Click();
    QCOMPARE(ParseInputDate(f.txtCreateDate->text()), QDate(2024, 5, 6));
    // A confirmed pick replaces the box's date with the picker's value.
    Modal::setHandler([](QWidget* w) {
        auto* p = qobject_cast<frmPickDate*>(w);
        p->txtValue->setText(QStringLiteral("2023-01-02"));
        p->btnOk_Click();
        return 1;
    });
    f.btnDate_Click();
    QCOMPARE(ParseInputDate(f.txtCreateDate->text()), QDate(2023, 1, 2));
}

void tst_customer::accountLeaveCheck_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("checked");
    // Only a focus loss from Tab runs the account check. A message box or context menu taking the
    // focus does not.
    QTest::newRow("Tab leaves the box") << int(Qt::TabFocusReason) << true;
    QTest::newRow("a message box opens") << int(Qt::ActiveWindowFocusReason) << false;
    QTest::newRow("context menu") << int(Qt::PopupFocusReason) << false;
}

// Enter saves while the account box has the focus; the save's own check shows its message box, which takes
// the focus without the box being left: its leave check must not show the message a second time.
void tst_customer::accountLeaveCheck()
{
    QFETCH(int, reason);
    QFETCH(bool, checked);
    frmCustomer f;
    f.mActionType = 1;
    QVERIFY(f.Form_Load());
    f.chkAutoID->setChecked(false);
    f.chkAutoID_Click();
    f.txtAccount->setText(QStringLiteral("abc"));
    f.show();
    // The focus-out event is sent directly, with the row's reason, to the account box.
    QFocusEvent out(QEvent::FocusOut, Qt::FocusReason(reason));
    QCoreApplication::sendEvent(f.txtAccount, &out);
    f.hide();
    // Exactly one message box appears for the Tab reason and none for the others.
    QCOMPARE(texts(), checked ? QStringList{"错误|数据输入格式不正确， abc 不是有效的整数！"} : QStringList());
}

QTEST_MAIN(tst_customer)
// The remarks boxes have no length limit: a long remark is stored whole on every engine, by the customer editor
// and by the sale save; the address box's limit fits its column.
void tst_customer::longTexts_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("sqlite") << Engine::SQLite;
    QTest::newRow("postgresql") << Engine::PostgreSQL;
}

void tst_customer::longTexts()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    // The remark is 600 copies of a 10-character phrase, 6000 characters in all.
    const QString remark = QString(QStringLiteral("送水前请先电话联系，")).repeated(600);   // 6000 characters
    const QString address = QString(QStringLiteral("长")).repeated(100);
    frmCustomer f;
    f.mActionType = 1;
    QVERIFY(f.Form_Load());
    f.txtAddress->setText(address + QStringLiteral("超出的部分"));
    // The address box cuts input at 100 characters, so the extra text never enters it.
    QCOMPARE(f.txtAddress->text(), address);
    f.txtName->setText(QString(QStringLiteral("名")).repeated(20));
    f.txtPhone->setText(QString(QStringLiteral("9")).repeated(20));
    f.txtDetail->setPlainText(remark);
    gSelCustomerID = 0;
    // Name and phone at 20 characters each, and the 6000-character remark, are saved without a
    // message box.
    QVERIFY(f.btnSave_Click());
    QVERIFY(MsgBox::recorded().empty());
    QCOMPARE(GetFieldByID(gSelCustomerID, "Customer", "Detail"), remark);
    QCOMPARE(GetFieldByID(gSelCustomerID, "Customer", "Address"), address);

    // The fixture supplies the product for the sale line. The sale uses the address just saved.
    const SaleFixture fx = seedSaleFixture();
    SaleOrder o;
    o.address = address;
    o.createDate = QDate(2026, 1, 2);
    o.detail = remark;
    o.totalAmount = Currency::fromInt(1);
    o.totalMoney = Currency::fromInt(8);
    // A single line with price 8 and quantity 1, matching the totals above.
    o.lines.push_back({fx.mineral, Currency::fromInt(8), Currency::fromInt(1), Currency::fromInt(8)});
    const qint64 sale = SaleStore::SaveNew(o, 1);
    QVERIFY(sale > 0);
    QVERIFY(MsgBox::recorded().empty());
    QCOMPARE(GetFieldByID(sale, "Sale", "Detail"), remark);
    // The sale carries only the address, yet it is stored under the customer just created, found
    // through that address.
    QCOMPARE(GetFieldByID(sale, "Sale", "CustomerID"), QString::number(gSelCustomerID));
}

#include "tst_customer.moc"
