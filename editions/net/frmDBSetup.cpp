/*
 * Builds the server-connection dialog, keeps its test and OK buttons enabled only while the host
 * and user boxes hold more than blanks, and checks the host address before any connection is
 * tried. Test opens a throwaway connection through TestConnection. OK tests the same values,
 * stores all three in the registry and then opens gConnection, accepting the dialog only when that
 * succeeds. "退出系统" hands over to EndProgram, while Escape and the close box do nothing, so the
 * dialog can only be left through a successful OK or that button.
 */
#include "frmDBSetup.h"
#include "core/Edition.h"
#include "platform/MsgBox.h"
#include "platform/PasswordBox.h"
#include "platform/cRegistry.h"
#include "mNetDatabase.h"
#include "editions/server/ServerConnection.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// CustomizeWindowHint with only WindowTitleHint leaves a title bar without a close box, and the
// fixed-size hint stops resizing.
frmDBSetup::frmDBSetup(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmDBSetup"));
    setWindowTitle(QStringLiteral("设置SQLServer数据库参数"));
    setModal(true);

    Frame1 = new QGroupBox(QStringLiteral("数据库连接参数："), this);
    lblHost = new QLabel(QStringLiteral("服务器主机名："), Frame1);
    lblUser = new QLabel(QStringLiteral("服务器用户："), Frame1);
    lblPassword = new QLabel(QStringLiteral("服务器密码："), Frame1);
    txtHost = new QLineEdit(Frame1);
    // Starts as "sa", the same login OpenDatabase falls back to when none is stored.
    txtUser = new QLineEdit(QStringLiteral("sa"), Frame1);
    txtPassword = new QLineEdit(Frame1);
    MakePasswordBox(txtPassword);
    btnTest = new QPushButton(QStringLiteral("测试连接"), this);
    btnOk = new QPushButton(QStringLiteral("确认"), this);
    btnCancel = new QPushButton(QStringLiteral("退出系统"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    lblHost->setObjectName(QStringLiteral("lblHost"));
    lblUser->setObjectName(QStringLiteral("lblUser"));
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    txtHost->setObjectName(QStringLiteral("txtHost"));
    txtUser->setObjectName(QStringLiteral("txtUser"));
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    btnTest->setObjectName(QStringLiteral("btnTest"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    lblHost->setBuddy(txtHost);
    lblUser->setBuddy(txtUser);
    lblPassword->setBuddy(txtPassword);
    // QDialog makes push buttons auto-default, so Enter in a text box would press one of them;
    // with this off, Enter presses none.
    for (QPushButton* b : {btnTest, btnOk, btnCancel}) b->setAutoDefault(false);
    // The host box starts empty, so neither button may run until RefreshControl sees both boxes
    // filled.
    btnTest->setEnabled(false);
    btnOk->setEnabled(false);

    auto* grid = new QGridLayout(Frame1);
    grid->addWidget(lblHost, 0, 0);
    grid->addWidget(txtHost, 0, 1);
    grid->addWidget(lblUser, 1, 0);
    grid->addWidget(txtUser, 1, 1);
    grid->addWidget(lblPassword, 2, 0);
    grid->addWidget(txtPassword, 2, 1);
    txtHost->setMinimumWidth(200);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnTest);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Frame1);
    main->addLayout(buttons);
    // Keeps the dialog at its layout's size hint, which matches the fixed-size window hint.
    main->setSizeConstraint(QLayout::SetFixedSize);

    // Only host and user are watched, because an empty password is accepted.
    connect(txtHost, &QLineEdit::textChanged, this, &frmDBSetup::txtHost_Change);
    connect(txtUser, &QLineEdit::textChanged, this, &frmDBSetup::txtUser_Change);
    connect(btnTest, &QPushButton::clicked, this, &frmDBSetup::btnTest_Click);
    connect(btnOk, &QPushButton::clicked, this, &frmDBSetup::btnOk_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmDBSetup::btnCancel_Click);
}

void frmDBSetup::RefreshControl()
{
    // Blanks count as empty: a host of "   " keeps both buttons disabled.
    const bool filled = !txtHost->text().trimmed().isEmpty() && !txtUser->text().trimmed().isEmpty();
    btnTest->setEnabled(filled);
    btnOk->setEnabled(filled);
}

void frmDBSetup::txtHost_Change() { RefreshControl(); }
void frmDBSetup::txtUser_Change() { RefreshControl(); }

void frmDBSetup::LockButtons()
{
    btnTest->setEnabled(false);
    btnOk->setEnabled(false);
    // Lets the disabled buttons repaint before the blocking driver call, while clicks and keys
    // made meanwhile stay queued and are not handled yet.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool frmDBSetup::HostAccepted()
{
    QString problem;
    // Only the problem text is wanted, so the parsed parts are passed as null.
    if (ParseServerAddress(txtHost->text(), nullptr, nullptr, &problem)) return true;
    MsgBox::Show(problem, MsgBox::OKOnly, MsgBox::Critical, QStringLiteral("错误"));
    txtHost->setFocus();
    txtHost->selectAll();
    return false;
}

void frmDBSetup::btnTest_Click()
{
    // Checked before the buttons are locked, so a rejected host leaves the buttons as they were.
    if (!HostAccepted()) return;
    LockButtons();
    if (TestConnection(txtHost->text(), txtUser->text(), txtPassword->text()))
        MsgBox::Show(QStringLiteral("连接成功！"), MsgBox::OKOnly, MsgBox::Information, QStringLiteral("成功！"));
    // Re-enables the buttons from the boxes whether or not the test succeeded; TestConnection has
    // already shown any failure.
    RefreshControl();
}

namespace {
void StoreSetting(const char* part, const QString& text)
{
    cRegistry reg;
    reg.setClassKey(cRegistry::HKEY_LOCAL_MACHINE);
    reg.setValueType(cRegistry::REG_SZ);
    reg.setSectionKey(DbServerKey(part));
    // setValue writes the key's default value, so the key must exist first.
    if (!reg.KeyExists()) reg.CreateKey();
    reg.setValue(text);   // a store without write rights keeps nothing: the next start asks again
}
}  // namespace

void frmDBSetup::btnOk_Click()
{
    // Read once, before any message box, so that what is tested is exactly what gets stored and
    // opened.
    const QString host = txtHost->text();
    const QString user = txtUser->text();
    const QString password = txtPassword->text();
    if (!HostAccepted()) return;
    LockButtons();
    // The values are tested on a connection of their own before anything is stored, so values that
    // fail are never saved.
    if (!TestConnection(host, user, password)) {
        RefreshControl();
        return;
    }
    // Stored before the real opening, so a later start still uses them if the opening below fails.
    StoreSetting("DBSERVER_HOST", host);
    StoreSetting("DBSERVER_USER", user);
    StoreSetting("DBSERVER_PASSWORD", password);
    DbError error;
    if (!OpenNetConnection(host, user, password, &error)) {
        // The server went away between the test and the opening: say so and let the user try again.
        MsgBox::Show(QStringLiteral("连接SQLServer数据库服务器失败:") + error.description, MsgBox::OKOnly,
                     MsgBox::Critical, QStringLiteral("错误"));
        RefreshControl();
        return;
    }
    // A successful OK is the only path that sets an Accepted result.
    accept();
}

void frmDBSetup::btnCancel_Click()
{
    // EndProgram normally ends the process here. When a handler is installed it returns, and
    // done() closes the dialog directly because reject() is overridden to do nothing.
    EndProgram();
    done(QDialog::Rejected);   // only reached when a test has taken over the ending
}

// Ignoring the event keeps the dialog open on Alt+F4 or a close request from the window manager.
void frmDBSetup::closeEvent(QCloseEvent* event) { event->ignore(); }
