// Login and password change: the password rule, the operator list and the dialogs' boxes.
#include "Globals.h"
#include "MsgBox.h"
#include "Password.h"
#include "TestDb.h"
#include "frmChangePwd.h"
#include "frmLogin.h"
#include "mDatabase.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Inserts an operator with a fixed role string and station 1. status "1" marks the operator as
// active, and the login list shows only active operators. The new row's ID is returned, and a
// value above 0 means the insert worked.
qint64 AddOperator(const QString& name, const QVariant& pwd, const QString& status = QStringLiteral("1"))
{
    return ExecuteInsert(Sql("INSERT INTO SysUser(name, pwd, rolestring, detail, status, StationID) "
                             "VALUES(?, ?, '11111111', '', ?, 1)",
                             {name, pwd, status}));
}

QVariant StoredPwd(qint64 id)
{
    // Returns an invalid QVariant when the row is missing or the query could not be opened.
    RecordSetPtr rs = OpenRecordset(Sql("SELECT pwd FROM SysUser WHERE ID=?", {id}));
    return rs && !rs->isEOF() ? rs->value(QStringLiteral("pwd")) : QVariant();
}

bool Choose(frmLogin& dlg, const QString& name)
{
    // findText gives -1 for a name not in the list. setCurrentIndex(-1) then leaves no operator
    // chosen.
    const int index = dlg.cmbUser->findText(name);
    dlg.cmbUser->setCurrentIndex(index);
    return index >= 0;
}

// One login attempt through the dialog's own OK handling.
bool TryLogin(const QString& name, const QString& typed)
{
    // A fresh dialog for each attempt, so its operator list is read from the database as it stands
    // now.
    frmLogin dlg;
    // An operator not in the list counts as a failed login, and OK is never pressed.
    if (!Choose(dlg, name)) return false;
    dlg.txtPassword->setText(typed);
    dlg.cmdOK_Click();
    return dlg.LoginSucceeded;
}

}  // namespace

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Each test gets its own SQLite database, with message boxes recorded instead of shown.
        DORVEX_USE_DB(TestDb::Engine::SQLite);
        MsgBox::startRecording();
    }
    void cleanup()
    {
        MsgBox::stopRecording();
        Modal::setHandler(nullptr);
    }

    void passwordRule_data();
    void passwordRule();
    void hashesAreSaltedArgon2id();
    void loginDialog_data();
    void loginDialog();
    void onlyActiveOperatorsListed();
    void okWithoutOperator();
    void wrongPasswordEveryTry();
    void cancelPaths_data();
    void cancelPaths();
    void changePasswordDiffering();
    void changePasswordEmptyStraightAway();
    void changePasswordBlanksKeptThenTrimmed();
    void passwordBoxesShowStars();
};

void TestLogin::passwordRule_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    // One hash shared by every hashed row. Being salted, a second HashPassword call would give a
    // different string.
    const QString hashed = HashPassword(QStringLiteral("Water 42"));
    // A null or empty stored password matches only typed text that is empty once trimmed.
    QTest::newRow("null, empty typed") << QVariant() << "" << true;
    QTest::newRow("null, blanks typed") << QVariant() << "   " << true;
    QTest::newRow("null, text typed") << QVariant() << "x" << false;
    QTest::newRow("empty, empty typed") << QVariant(QString()) << "" << true;
    // Typed text is trimmed, and so is a plain stored password. Letter case and inner blanks still
    // count.
    QTest::newRow("legacy plain, blanks around") << QVariant(QStringLiteral("  abc ")) << " abc" << true;
    QTest::newRow("legacy plain, letter case") << QVariant(QStringLiteral("Abc")) << "abc" << false;
    QTest::newRow("legacy plain, inner blank counts") << QVariant(QStringLiteral("a bc")) << "abc" << false;
    QTest::newRow("hash, exact") << QVariant(hashed) << "Water 42" << true;
    QTest::newRow("hash, blanks around") << QVariant(hashed) << "  Water 42  " << true;
    QTest::newRow("hash, letter case") << QVariant(hashed) << "water 42" << false;
    QTest::newRow("hash, empty typed") << QVariant(hashed) << "" << false;
    // Typing the stored hash itself fails: a stored hash is only checked against the typed
    // password, never compared as plain text.
    QTest::newRow("hash, the hash text typed") << QVariant(hashed) << hashed << false;
    // A hash of the empty password accepts a lone blank, because typed text is trimmed before the
    // hash check.
    QTest::newRow("hash of empty, empty typed") << QVariant(HashPassword(QString())) << " " << true;
}

void TestLogin::passwordRule()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    QCOMPARE(PasswordMatches(stored, typed), matches);
}

void TestLogin::hashesAreSaltedArgon2id()
{
    const QString a = HashPassword(QStringLiteral("secret"));
    const QString b = HashPassword(QStringLiteral("secret"));
    // The standard encoded form of an Argon2id hash begins with this prefix.
    QVERIFY(a.startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(!a.contains(QStringLiteral("secret")));
    QVERIFY(a != b);   // salted
    QVERIFY(a.size() <= 255);   // fits SysUser.pwd
}

void TestLogin::loginDialog_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("succeeds");
    // The same rule driven through the dialog's OK handling. Each failure leaves exactly one
    // wrong-password box.
    QTest::newRow("null pwd, empty box") << QVariant() << "" << true;
    QTest::newRow("empty pwd, blanks typed") << QVariant(QString("")) << "  " << true;
    QTest::newRow("empty pwd, text typed") << QVariant(QString("")) << "a" << false;
    QTest::newRow("legacy plain with blanks") << QVariant(QString(" Pw1 ")) << "Pw1" << true;
    QTest::newRow("legacy plain, letter case") << QVariant(QString("Pw1")) << "pw1" << false;
    QTest::newRow("hashed") << QVariant(HashPassword("Pw1")) << " Pw1 " << true;
    QTest::newRow("hashed, wrong") << QVariant(HashPassword("Pw1")) << "Pw2" << false;
}

void TestLogin::loginDialog()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, typed);
    QFETCH(bool, succeeds);
    // Added with the default active status, so the operator appears in the dialog's list.
    QVERIFY(AddOperator(QStringLiteral("张三"), stored) > 0);
    QCOMPARE(TryLogin(QStringLiteral("张三"), typed), succeeds);
    if (succeeds) {
        QVERIFY(MsgBox::recorded().empty());
    } else {
        QCOMPARE(int(MsgBox::recorded().size()), 1);
        QCOMPARE(MsgBox::recorded()[0].text, QStringLiteral("密码错误，请重新输入！"));
    }
}

void TestLogin::onlyActiveOperatorsListed()
{
    const qint64 active = AddOperator(QStringLiteral("在职"), QString());
    AddOperator(QStringLiteral("停用"), QString(), QStringLiteral("0"));
    frmLogin dlg;
    QCOMPARE(dlg.cmbUser->findText(QStringLiteral("停用")), -1);
    QCOMPARE(dlg.cmbUser->currentIndex(), -1);   // none chosen at first
    // With no operator chosen, the bound text is empty. Once one is chosen, it is that operator's
    // ID.
    QCOMPARE(dlg.cmbUserBoundText(), QString());
    QVERIFY(Choose(dlg, QStringLiteral("在职")));
    QCOMPARE(dlg.cmbUserBoundText(), QString::number(active));
    QCOMPARE(dlg.cmbUser->count(), 2);   // the delivered administrator and the active operator
}

void TestLogin::okWithoutOperator()
{
    frmLogin dlg;
    // Shown so that the visibility check tests that OK leaves the dialog open.
    dlg.show();
    dlg.cmdOK_Click();
    QCOMPARE(int(MsgBox::recorded().size()), 1);
    const MsgBox::Shown& box = MsgBox::recorded()[0];
    QCOMPARE(box.text, QStringLiteral("请先选定用户名！"));
    QCOMPARE(box.title, QStringLiteral("错误"));
    QCOMPARE(box.icon, MsgBox::Critical);
    QVERIFY(!dlg.LoginSucceeded);
    QVERIFY(dlg.isVisible());
}

void TestLogin::wrongPasswordEveryTry()
{
    AddOperator(QStringLiteral("李四"), HashPassword(QStringLiteral("right")));
    frmLogin dlg;
    dlg.show();
    QVERIFY(Choose(dlg, QStringLiteral("李四")));
    // Four wrong tries give no lockout. Each shows the same box, keeps the dialog open and selects
    // the whole password.
    for (int i = 0; i < 4; ++i) {
        dlg.txtPassword->setText(QStringLiteral("wrong%1").arg(i));
        dlg.cmdOK_Click();
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.txtPassword->selectedText(), dlg.txtPassword->text());   // whole text selected for retyping
    }
    QCOMPARE(int(MsgBox::recorded().size()), 4);
    for (const MsgBox::Shown& box : MsgBox::recorded()) {
        QCOMPARE(box.text, QStringLiteral("密码错误，请重新输入！"));
        QCOMPARE(box.title, QStringLiteral("错误"));
        QCOMPARE(box.icon, MsgBox::Critical);
    }
    dlg.txtPassword->setText(QStringLiteral("right"));
    // The right password after failures still succeeds, closes the dialog and accepts it.
    dlg.cmdOK_Click();
    QVERIFY(dlg.LoginSucceeded);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

void TestLogin::cancelPaths_data()
{
    // 0 presses the cancel button, 1 sends Escape, and 2 closes the window.
    QTest::addColumn<int>("how");
    QTest::newRow("cancel button") << 0;
    QTest::newRow("escape key") << 1;
    QTest::newRow("close box") << 2;
}

void TestLogin::cancelPaths()
{
    QFETCH(int, how);
    frmLogin dlg;
    QVERIFY(Choose(dlg, QStringLiteral("管理员")));   // even with the right (empty) password typed
    // The handler stands in for the dialog's modal loop. It performs one way of leaving and
    // returns the dialog's result, which Modal::Exec hands back.
    Modal::setHandler([how](QWidget* w) {
        auto* d = static_cast<frmLogin*>(w);
        if (how == 0) d->cmdCancel->click();
        else if (how == 1) QTest::keyClick(d, Qt::Key_Escape);
        else d->close();
        return d->result();
    });
    QCOMPARE(Modal::Exec(&dlg), int(QDialog::Rejected));
    QVERIFY(!dlg.LoginSucceeded);
    QVERIFY(!dlg.isVisible());
    QVERIFY(MsgBox::recorded().empty());
}

void TestLogin::changePasswordDiffering()
{
    gCurrentUserID = short(AddOperator(QStringLiteral("王五"), QStringLiteral("old")));
    frmChangePwd dlg;
    dlg.show();
    // OK is enabled only while both boxes hold equal text, and two empty boxes are equal.
    QVERIFY(dlg.btnOk->isEnabled());   // both empty
    QCOMPARE(dlg.txtPassword1->maxLength(), 20);
    QCOMPARE(dlg.txtPassword2->maxLength(), 20);
    dlg.txtPassword1->setText(QStringLiteral("abc"));
    QVERIFY(!dlg.btnOk->isEnabled());
    dlg.txtPassword2->setText(QStringLiteral("ABC"));
    QVERIFY(!dlg.btnOk->isEnabled());   // letter case counts
    // Calling the handler directly bypasses the disabled button. It shows the mismatch box and
    // leaves the stored password untouched.
    dlg.btnOk_Click();
    QCOMPARE(int(MsgBox::recorded().size()), 1);
    QCOMPARE(MsgBox::recorded()[0].text, QStringLiteral("两次输入密码不相同，更改密码失败！"));
    QCOMPARE(MsgBox::recorded()[0].title, QStringLiteral("更改密码"));
    QCOMPARE(MsgBox::recorded()[0].icon, MsgBox::Critical);
    QVERIFY(dlg.isVisible());
    QCOMPARE(StoredPwd(gCurrentUserID).toString(), QStringLiteral("old"));
    dlg.txtPassword2->setText(QStringLiteral("abc"));
    QVERIFY(dlg.btnOk->isEnabled());
    // Cancel closes without saving, even though the boxes now match.
    dlg.btnCancel->click();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(StoredPwd(gCurrentUserID).toString(), QStringLiteral("old"));
}

void TestLogin::changePasswordEmptyStraightAway()
{
    const qint64 other = AddOperator(QStringLiteral("旁人"), QStringLiteral("keep"));
    gCurrentUserID = short(AddOperator(QStringLiteral("赵六"), QStringLiteral("old")));
    frmChangePwd dlg;
    Modal::setHandler([](QWidget* w) {
        auto* d = static_cast<frmChangePwd*>(w);
        d->btnOk->click();
        return d->result();
    });
    // Confirming two empty boxes stores a hash of the empty password. After that, an empty login
    // succeeds and the old password fails.
    QCOMPARE(Modal::Exec(&dlg), int(QDialog::Accepted));
    QVERIFY(MsgBox::recorded().empty());
    QVERIFY(IsPasswordHash(StoredPwd(gCurrentUserID)));
    QVERIFY(TryLogin(QStringLiteral("赵六"), QString()));
    QVERIFY(!TryLogin(QStringLiteral("赵六"), QStringLiteral("old")));
    QCOMPARE(StoredPwd(other).toString(), QStringLiteral("keep"));   // only the logged-in operator changes
}

void TestLogin::changePasswordBlanksKeptThenTrimmed()
{
    // Starts from a NULL password. The blanks typed around the new one do not survive into the
    // login rule.
    gCurrentUserID = short(AddOperator(QStringLiteral("孙七"), QVariant()));
    frmChangePwd dlg;
    dlg.show();
    dlg.txtPassword1->setText(QStringLiteral("  Blue Sky "));
    dlg.txtPassword2->setText(QStringLiteral("  Blue Sky "));
    dlg.btnOk_Click();
    QVERIFY(!dlg.isVisible());
    const QVariant stored = StoredPwd(gCurrentUserID);
    QVERIFY(IsPasswordHash(stored));
    QVERIFY(!stored.toString().contains(QStringLiteral("Blue")));
    // Both the trimmed and the untrimmed forms log in, since typed text is trimmed. Letter case
    // and the inner blank still count.
    QVERIFY(TryLogin(QStringLiteral("孙七"), QStringLiteral("Blue Sky")));
    QVERIFY(TryLogin(QStringLiteral("孙七"), QStringLiteral("  Blue Sky ")));
    QVERIFY(!TryLogin(QStringLiteral("孙七"), QStringLiteral("blue sky")));
    QVERIFY(!TryLogin(QStringLiteral("孙七"), QStringLiteral("BlueSky")));
}

QTEST_MAIN(TestLogin)
// Typed passwords show as "*" in the login and in both boxes of the password change.
void TestLogin::passwordBoxesShowStars()
{
    DORVEX_USE_DB(TestDb::Engine::SQLite);
    frmLogin login;
    frmChangePwd change;
    for (QLineEdit* box : {login.txtPassword, change.txtPassword1, change.txtPassword2}) {
        box->setText(QStringLiteral("密a1"));
        QCOMPARE(box->text(), QStringLiteral("密a1"));
        // One star for each character: "密a1" has three characters, so "***".
        QCOMPARE(box->displayText(), QStringLiteral("***"));
    }
}

#include "tst_login.moc"
