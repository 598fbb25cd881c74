/*
 * A fixed-size dialog with two password boxes of at most 20 characters each. RefreshControl keeps
 * the OK button enabled only while both texts are equal. btnOk_Click checks them again and hashes
 * the text. It then writes the hash to the current user's row in sysuser through a bound update
 * and closes the dialog. Cancel closes it without writing.
 */
#include "frmChangePwd.h"
#include "ButtonRow.h"
#include "Globals.h"
#include "platform/MsgBox.h"
#include "platform/PasswordBox.h"
#include "Password.h"
#include "mDatabase.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmChangePwd::frmChangePwd(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmChangePwd"));
    setWindowTitle(QStringLiteral("修改用户密码"));

    Label1 = new QLabel(QStringLiteral("请输入新密码："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    txtPassword1 = new QLineEdit(this);
    txtPassword1->setObjectName(QStringLiteral("txtPassword1"));
    MakePasswordBox(txtPassword1);
    // The same 20-character limit on both boxes keeps them comparable character for character.
    txtPassword1->setMaxLength(20);
    Label2 = new QLabel(QStringLiteral("重输入新密码："), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    txtPassword2 = new QLineEdit(this);
    txtPassword2->setObjectName(QStringLiteral("txtPassword2"));
    MakePasswordBox(txtPassword2);
    txtPassword2->setMaxLength(20);

    btnOk = new QPushButton(QStringLiteral("确认"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(txtPassword1, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(txtPassword2, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(OkCancelRow(this, btnOk, btnCancel));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Every edit in either box re-runs the comparison, so the button follows the texts as they are
    // typed.
    connect(txtPassword1, &QLineEdit::textChanged, this, &frmChangePwd::RefreshControl);
    connect(txtPassword2, &QLineEdit::textChanged, this, &frmChangePwd::RefreshControl);
    connect(btnOk, &QPushButton::clicked, this, &frmChangePwd::btnOk_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmChangePwd::btnCancel_Click);
    // Both boxes start empty and therefore equal, so OK starts enabled.
    RefreshControl();
}

void frmChangePwd::RefreshControl()
{
    btnOk->setEnabled(txtPassword1->text() == txtPassword2->text());
}

void frmChangePwd::btnOk_Click()
{
    // The comparison is repeated here, so the handler makes its own check before anything is
    // written.
    if (txtPassword1->text() != txtPassword2->text()) {
        MsgBox::Show(QStringLiteral("两次输入密码不相同，更改密码失败！"), MsgBox::Critical, QStringLiteral("更改密码"));
        return;
    }
    // Only a hash is stored; hashing the trimmed text keeps blanks around a password meaningless at login.
    const QString hash = HashPassword(txtPassword1->text());
    // An empty hash counts as a failure: nothing is written and the dialog stays open.
    if (hash.isEmpty()) {
        MsgBox::Show(QStringLiteral("更改密码失败！"), MsgBox::Critical, QStringLiteral("失败"));
        return;
    }
    // The hash and the user's ID are both bound to placeholders and never enter the statement
    // text. The second argument is the message text given to ExecuteSQL along with the statement.
    ExecuteSQL(Sql("update sysuser set pwd=? where ID=?", {hash, int(gCurrentUserID)}),
               QStringLiteral("请下次登录时先试用新密码，新密码无法登录时再用原来的密码登录。"));
    accept();
}

// Rejecting writes nothing; the stored password stays as it was.
void frmChangePwd::btnCancel_Click() { reject(); }
