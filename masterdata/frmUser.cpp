/*
 * Edits one SysUser row: either a new operator with a hashed initial password, or the name,
 * remarks, rights, station and status of the user whose ID is mCurID. Rights are checkable list
 * items. GetRoleString and SetRoleString map their ticks, in list order, to a string of '1' and
 * '0' in rolestring. An edit never shows or writes the password. The user with the lowest ID is
 * locked on screen and guarded again inside the update statement. A new entry clears the page for
 * the next one; an edit closes with accept.
 */
#include "frmUser.h"

#include "core/Focus.h"
#include "core//Password.h"
#include "core/mDatabase.h"
#include "platform/MsgBox.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The order of these captions is the order of the characters in rolestring, so moving one changes
// what every stored string means.
const char* const kRights[] = {"系统管理", "销售开票", "销售收款", "销售出库", "空瓶回收", "库存管理", "结帐盘点", "查询统计"};

// The administrator's rights and status stay as stored, whatever the window sends; the test runs in the
// statement itself, so it holds even when the lowest ID could not be read beforehand.
const char* const kAdminGuard = "ID=(SELECT MIN(ID) FROM SysUser)";
}  // namespace

frmUser::frmUser(QWidget* parent) : MasterEditor(QStringLiteral("frmUser"), QStringLiteral("操作员"), parent)
{
    QWidget* page = addPage(QStringLiteral("操作员"));
    txtName = new QLineEdit(page);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setMaxLength(20);
    txtPassword = new QLineEdit(page);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setMaxLength(20);
    // Readable while it is typed, masked once the box is left, so no password stays on the screen.
    txtPassword->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    lsbRole = new QListWidget(page);
    lsbRole->setObjectName(QStringLiteral("lsbRole"));
    for (const char* r : kRights) {
        auto* item = new QListWidgetItem(QString::fromUtf8(r), lsbRole);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    cmbStation = new QComboBox(page);
    cmbStation->setObjectName(QStringLiteral("cmbStation"));
    lblStation = new QLabel(QStringLiteral("所辖供水站："), page);
    lblStation->setObjectName(QStringLiteral("lblStation"));

    auto* form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("用户名称："), page), txtName);
    form->addRow(new QLabel(QStringLiteral("初始密码："), page), txtPassword);
    auto* roleFrame = new QGroupBox(QStringLiteral("权限设置："), page);
    auto* roleLay = new QVBoxLayout(roleFrame);
    roleLay->addWidget(lsbRole);
    // The height fits exactly eight rows plus frame and margin: with a 20-pixel row and a 1-pixel
    // frame, it is 160 + 2 + 4 = 166.
    lsbRole->setFixedHeight(lsbRole->sizeHintForRow(0) * 8 + 2 * lsbRole->frameWidth() + 4);
    auto* lay = new QVBoxLayout(page);
    lay->addLayout(form);
    lay->addWidget(roleFrame);
    auto* stationRow = new QHBoxLayout;
    stationRow->addWidget(lblStation);
    stationRow->addWidget(cmbStation);
    lay->addLayout(stationRow);

    QWidget* notes = addPage(QStringLiteral("备注"));
    auto* notesLay = new QVBoxLayout(notes);
    notesLay->addWidget(makeDetailBox(notes));

    chkDisable = new QCheckBox(QStringLiteral("用户被禁用"), this);
    chkDisable->setObjectName(QStringLiteral("chkDisable"));
    auto* below = new QHBoxLayout;
    below->addWidget(chkDisable);
    finishLayout(below);
    txtName->setMinimumWidth(220);

    connect(txtName, &QLineEdit::textChanged, this,
            [this] { btnSave->setEnabled(!txtName->text().trimmed().isEmpty()); });
    // A click on a right's caption ticks it as a click on its box does; a click on the box has already
    // toggled it by the time the click is reported.
    connect(lsbRole, &QListWidget::itemPressed, this, [this](QListWidgetItem* item) { mPressedState = item->checkState(); });
    connect(lsbRole, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // itemPressed saved the state before the click. If that state is unchanged, the caption
        // was hit and the tick is flipped here. If it changed, the box has already flipped it, and
        // flipping again would undo the click.
        if (item->checkState() == mPressedState)
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
}

bool frmUser::Form_Load()
{
    loadStations(cmbStation, lblStation);
    if (mActionType != 2) {
        btnSave->setEnabled(false);
        setStation(1);
        return true;
    }
    RecordSetPtr rs = OpenRecordset(Sql("Select * from SysUser where ID=?", {qint64(mCurID)}));
    if (!rs || rs->isEOF()) return false;
    txtName->setText(rs->text(QStringLiteral("name")));
    txtDetail->setPlainText(rs->text(QStringLiteral("detail")));
    setStation(rs->toInt(QStringLiteral("StationID")));
    chkDisable->setChecked(rs->text(QStringLiteral("status")).trimmed() == QLatin1String("0"));
    SetRoleString(rs->text(QStringLiteral("rolestring")).trimmed());
    btnSave->setEnabled(true);
    // For an edit the password box is locked and shows eight literal stars in normal echo, on the
    // window colour so that it reads as inactive.
    txtPassword->setEnabled(false);
    txtPassword->setEchoMode(QLineEdit::Normal);
    txtPassword->setText(QStringLiteral("********"));
    QPalette pal = txtPassword->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Window));
    txtPassword->setPalette(pal);

    // The user with the lowest ID is the administrator, so its status, rights and station are
    // locked here, and kAdminGuard also keeps its status and rights inside the statement.
    if (mCurID == GetMinValue(QStringLiteral("SysUser"), QStringLiteral("ID"))) {
        MsgBox::Show(QStringLiteral("当前用户是系统管理，不能被禁用和修改权限！"), MsgBox::Information,
                     QStringLiteral("消息"));
        chkDisable->setEnabled(false);
        lsbRole->setEnabled(false);
        cmbStation->setEnabled(false);
    }
    return true;
}

QString frmUser::GetRoleString() const
{
    QString s;
    // Builds one character per right in list order; for example, ticking the first and third
    // rights gives "10100000".
    for (int i = 0; i < lsbRole->count(); ++i)
        s += lsbRole->item(i)->checkState() == Qt::Checked ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

void frmUser::SetRoleString(const QString& roles)
{
    // Missing positions and any character but '1' are left unticked, so "11" ticks the first two
    // rights and an empty string clears them all.
    for (int i = 0; i < lsbRole->count(); ++i)
        lsbRole->item(i)->setCheckState(i < roles.size() && roles[i] == QLatin1Char('1') ? Qt::Checked : Qt::Unchecked);
}

bool frmUser::btnSave_Click()
{
    if (!btnSave->isEnabled() || txtName->text().trimmed().isEmpty()) return false;
    const QString name = txtName->text().trimmed();
    const QString status = chkDisable->isChecked() ? QStringLiteral("0") : QStringLiteral("1");

    if (mActionType != 2) {
        // Only the hash is stored; an empty password is a password too.
        const QString hash = HashPassword(txtPassword->text());
        // An empty hash means hashing failed, so nothing is stored.
        if (hash.isEmpty()) {
            MsgBox::Show(QStringLiteral("无法加密该密码，操作员没有保存！"), MsgBox::Critical, QStringLiteral("失败"));
            return false;
        }
        // A negative result means the insert failed, and the advice text goes with that failure.
        if (ExecuteInsert(Sql("insert into SysUser (name,pwd,rolestring,detail,status,StationID) values (?,?,?,?,?,?)",
                              {name, hash, GetRoleString(), txtDetail->toPlainText(), status, mStationID}),
                          QStringLiteral("请先在“操作员管理”中查找这个操作员，确认没有保存后再重新录入，以免重复。")) < 0)
            return false;
        ClearInput();
        return true;
    }

    // The password is never part of an edit.
    const QString guard = QString::fromLatin1(kAdminGuard);
    // %1 puts the guard into both CASE tests. For the lowest ID the old rolestring and Status are
    // kept, while the name, remarks and station are still written. The parameters follow the
    // question marks in order.
    if (!ExecuteSQL(Sql(QStringLiteral("update SysUser set name=?, detail=?, rolestring=CASE WHEN %1 THEN rolestring "
                                       "ELSE ? END, StationID=?, Status=CASE WHEN %1 THEN Status ELSE ? END where ID=?")
                            .arg(guard),
                        {name, txtDetail->toPlainText().trimmed(), GetRoleString(), mStationID, status,
                         qint64(mCurID)}),
                    QStringLiteral("请先在“操作员管理”中查看这个操作员的资料，确认没有保存后再重新修改。")))
        return false;
    accept();
    return true;
}

void frmUser::ClearInput()
{
    txtName->clear();
    txtPassword->clear();
    txtDetail->clear();
    chkDisable->setChecked(false);
    // An empty role string unticks every right; the station is left as it was.
    SetRoleString(QString());
    tabMain->setCurrentIndex(0);
    FocusFirstInput(this);
}
