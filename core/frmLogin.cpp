/*
 * Login dialog that lists the active operators from SysUser by name and checks the typed password
 * against the chosen row. The constructor builds the widgets and then calls Form_Load, which opens
 * rsUser and fills cmbUser with each operator's Name as text and ID as item data. cmdOK_Click
 * reads that ID back through cmbUserBoundText, narrows rsUser to it and sets LoginSucceeded before
 * accepting. Every way out without a match goes through reject, which clears LoginSucceeded.
 */
#include "frmLogin.h"
#include "ButtonRow.h"
#include "platform/MsgBox.h"
#include "platform/PasswordBox.h"
#include "Password.h"
#include "mDatabase.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <limits>

namespace {

// Paints the title strip: a left-to-right blue gradient across the full width, with the title text
// drawn 16 pixels in from the left edge and centred vertically.
QPixmap Banner(int width, int height)
{
    QPixmap pm(width, height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width, 0);
    g.setColorAt(0, QColor(0x1c, 0x5d, 0xa8));
    g.setColorAt(1, QColor(0x9f, 0xd3, 0xf5));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Noto Sans CJK SC"), 16, QFont::Bold);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("用户登录"));
    return pm;
}

}  // namespace

frmLogin::frmLogin(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("用户登录"));

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(Banner(400, 56));

    Label1 = new QLabel(QStringLiteral("请选择操作员姓名并输入相应密码。初始用户为：“管理员” 密码为空"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);

    lblLabels[0] = new QLabel(QStringLiteral("用户名称：:"), this);
    lblLabels[0]->setObjectName(QStringLiteral("lblLabels(0)"));
    cmbUser = new QComboBox(this);
    cmbUser->setObjectName(QStringLiteral("cmbUser"));
    lblLabels[1] = new QLabel(QStringLiteral("用户密码：:"), this);
    lblLabels[1]->setObjectName(QStringLiteral("lblLabels(1)"));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    MakePasswordBox(txtPassword);
    // Lifts QLineEdit's default 32767-character limit, so no typed password is cut short before it
    // is compared.
    txtPassword->setMaxLength(std::numeric_limits<int>::max());

    cmdOK = new QPushButton(QStringLiteral("确认"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // With autoDefault off, Enter pressed while cmdCancel has focus still goes to the default
    // button cmdOK.
    cmdCancel->setAutoDefault(false);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(32, 32));

    auto* fields = new QGridLayout;
    fields->addWidget(lblLabels[0], 0, 0);
    fields->addWidget(cmbUser, 0, 1);
    fields->addWidget(lblLabels[1], 1, 0);
    fields->addWidget(txtPassword, 1, 1);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Image1);
    buttons->addWidget(OkCancelRow(this, cmdOK, cmdCancel), 1);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 12);
    body->addWidget(Label1);
    body->addLayout(fields);
    body->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image2);
    layout->addLayout(body);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);

    Form_Load();
}

void frmLogin::Form_Load()
{
    cmbUser->clear();
    // Only rows with Status '1' are offered. rsUser stays open because cmdOK_Click filters this
    // same set.
    rsUser = OpenRecordset(Sql("SELECT * FROM SysUser Where Status='1'"));
    if (rsUser) {
        for (int row = 0; row < rsUser->RecordCount(); ++row)
            cmbUser->addItem(rsUser->valueAt(row, rsUser->fieldIndex(QStringLiteral("Name"))).toString(),
                             rsUser->valueAt(row, rsUser->fieldIndex(QStringLiteral("ID"))));
    }
    // No operator is preselected. With index -1, cmbUserBoundText returns an empty string and OK
    // refuses until a name is picked.
    cmbUser->setCurrentIndex(-1);
    LoginSucceeded = false;
}

QString frmLogin::cmbUserBoundText() const
{
    const int index = cmbUser->currentIndex();
    // Returns the ID that Form_Load stored as item data, not the name shown in the box.
    return index < 0 ? QString() : cmbUser->itemData(index).toString();
}

void frmLogin::cmdOK_Click()
{
    const QString id = cmbUserBoundText();
    // A null rsUser means the query in Form_Load failed, so the same pick-a-user box is shown.
    if (id.isEmpty() || !rsUser) {
        MsgBox::Show(QStringLiteral("请先选定用户名！"), MsgBox::Critical, QStringLiteral("错误"));
        return;
    }
    // The previous attempt's filter is dropped before the new one is set. MoveFirst then lands on
    // the chosen operator's row, or on EOF when no row has that ID.
    rsUser->clearFilter();
    rsUser->setFilter(QStringLiteral("ID"), id);
    rsUser->MoveFirst();
    const bool found = !rsUser->isEOF();
    if (found && PasswordMatches(rsUser->value(QStringLiteral("Pwd")), txtPassword->text())) {
        LoginSucceeded = true;
        done(QDialog::Accepted);
        return;
    }
    // An operator missing from the filtered set and a wrong password get the same box. The typed
    // text is then selected, so the next keystroke replaces it.
    MsgBox::Show(QStringLiteral("密码错误，请重新输入！"), MsgBox::Critical, QStringLiteral("错误"));
    txtPassword->setFocus();
    txtPassword->selectAll();
}

void frmLogin::cmdCancel_Click() { reject(); }

// Escape, the close box and cmdCancel all end here, so LoginSucceeded is false whenever the dialog
// closes without a match.
void frmLogin::reject()
{
    LoginSucceeded = false;
    QDialog::reject();
}
