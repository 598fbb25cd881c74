/*
 * Edits one customer in a modal, fixed-size dialog: a new customer (mActionType 1) or the row
 * mCurID (2). Form_Load fills the boxes from the row or with defaults, and ShowModal runs the
 * dialog only when that succeeds. A save checks the account and date boxes again. It then makes
 * sure, inside a transaction under LockAddress, that no other customer has the normalized address.
 * SaveNew inserts and leaves the dialog open for the next customer; SaveEdit updates and closes
 * it. RefreshSaveButton keeps "保存" disabled until an account source and a non-blank address are
 * given.
 */
#include "frmCustomer.h"

#include "core/ButtonRow.h"
#include "MasterEditor.h"
#include "core/Focus.h"
#include "core/CustomerAddress.h"
#include "core/Edition.h"
#include "core/Globals.h"
#include "core/InputCheck.h"
#include "core/frmPickDate.h"
#include "core/mDatabase.h"
#include "platform/MsgBox.h"
#include "platform/WindowPlace.h"
#include <QShowEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

namespace {
const QString kError = QStringLiteral("错误");

QLabel* boldLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    // Bold 9-point 宋体 is used for the account, type, date and address labels; the other labels
    // keep the default font.
    QFont f(QStringLiteral("宋体"), 9);
    f.setBold(true);
    l->setFont(f);
    return l;
}

template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}
}  // namespace

frmCustomer::frmCustomer(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCustomer"));
    setWindowTitle(QStringLiteral("客户资料"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);   // no minimise or maximise button

    tabMain = named(new QTabWidget(this), "tabMain");
    auto* page = new QWidget(tabMain);
    tabMain->addTab(page, QStringLiteral("基本信息"));

    txtAccount = named(new QLineEdit(page), "txtAccount");
    txtAccount->setMaxLength(20);
    chkAutoID = named(new QCheckBox(QStringLiteral("系统自动编号"), page), "chkAutoID");
    cmbCustType = named(new QComboBox(page), "cmbCustType");
    cmbCustType->addItems({QStringLiteral("未开户客户"), QStringLiteral("已开户客户"), QStringLiteral("开户大客户"),
                           QStringLiteral("托管户"), QStringLiteral("其它")});
    txtCreateDate = named(new QLineEdit(page), "txtCreateDate");
    btnDate = named(new QPushButton(QStringLiteral("..."), page), "btnDate");
    btnDate->setAutoDefault(false);
    txtPhone = named(new QLineEdit(page), "txtPhone");
    txtPhone->setMaxLength(20);
    txtName = named(new QLineEdit(page), "txtName");
    txtName->setMaxLength(20);
    txtAddress = named(new QLineEdit(page), "txtAddress");
    txtAddress->setMaxLength(100);
    txtDetail = named(new QPlainTextEdit(page), "txtDetail");
    txtDetail->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the remarks box instead of inserting a tab character.
    txtDetail->setTabChangesFocus(true);
    // cmbStation and lblStation are filled and hidden by LoadStationChoice in Form_Load.
    cmbStation = named(new QComboBox(page), "cmbStation");
    lblStation = named(new QLabel(QStringLiteral("所辖供水站："), page), "lblStation");
    chkDisable = named(new QCheckBox(QStringLiteral("该帐户暂停使用"), page), "chkDisable");

    auto* form = new QFormLayout;
    auto* accountRow = new QHBoxLayout;
    accountRow->addWidget(txtAccount);
    accountRow->addWidget(chkAutoID);
    form->addRow(boldLabel(QStringLiteral("帐户编号："), page), accountRow);
    form->addRow(boldLabel(QStringLiteral("顾客类型："), page), cmbCustType);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(txtCreateDate);
    dateRow->addWidget(btnDate);
    form->addRow(boldLabel(QStringLiteral("开户日期："), page), dateRow);
    form->addRow(new QLabel(QStringLiteral("联系电话："), page), txtPhone);
    form->addRow(new QLabel(QStringLiteral("顾客姓名："), page), txtName);
    form->addRow(boldLabel(QStringLiteral("联系地址："), page), txtAddress);
    auto* detailBox = new QGroupBox(QStringLiteral("备注："), page);
    auto* detailLay = new QVBoxLayout(detailBox);
    detailLay->addWidget(txtDetail);
    form->addRow(detailBox);
    form->addRow(lblStation, cmbStation);
    form->addRow(chkDisable);
    page->setLayout(form);

    btnSave = named(new QPushButton(QStringLiteral("保存"), this), "btnSave");
    // As the default button, 保存 is pressed by Enter in a line edit. btnExit and btnDate are not
    // auto-default, so focus on them does not take Enter.
    btnSave->setDefault(true);
    btnExit = named(new QPushButton(QStringLiteral("退出"), this), "btnExit");
    btnExit->setAutoDefault(false);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tabMain);
    lay->addWidget(OkCancelRow(this, btnSave, btnExit));
    lay->setSizeConstraint(QLayout::SetFixedSize);

    // The lambda drops btnSave_Click's bool result.
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSave_Click(); });
    connect(btnExit, &QPushButton::clicked, this, &frmCustomer::btnExit_Click);
    connect(btnDate, &QPushButton::clicked, this, &frmCustomer::btnDate_Click);
    connect(chkAutoID, &QCheckBox::clicked, this, &frmCustomer::chkAutoID_Click);
    // Only typing in the account or address box re-evaluates 保存. chkAutoID_Click reaches it by
    // clearing the account box.
    connect(txtAccount, &QLineEdit::textChanged, this, &frmCustomer::RefreshSaveButton);
    connect(txtAddress, &QLineEdit::textChanged, this, &frmCustomer::RefreshSaveButton);
    // Needed for the leave checks in eventFilter.
    txtAccount->installEventFilter(this);
    txtCreateDate->installEventFilter(this);
}

bool frmCustomer::Form_Load()
{
    // Loaded before the row is read, so that findData can look up the stored station.
    LoadStationChoice(cmbStation, lblStation);

    if (mActionType == 2) {
        // No row, or a failed read, returns false, and ShowModal then does not show the dialog.
        RecordSetPtr rs = OpenRecordset(Sql("Select * from Customer where ID=?", {qint64(mCurID)}));
        if (!rs || rs->isEOF()) return false;
        // The account, the auto-number choice and the opening date cannot change on an edit.
        txtAccount->setEnabled(false);
        chkAutoID->setEnabled(false);
        txtCreateDate->setEnabled(false);
        btnDate->setEnabled(false);
        txtAccount->setText(rs->text(QStringLiteral("Account")));
        txtAddress->setText(rs->text(QStringLiteral("Address")));
        // SaveEdit compares against this normalized address to decide whether the address check
        // and the transaction are needed.
        mStoredAddress = NormalizeAddress(txtAddress->text());
        txtName->setText(rs->text(QStringLiteral("Name")));
        txtPhone->setText(rs->text(QStringLiteral("Phone")));
        txtCreateDate->setText(DateToText(rs->value(QStringLiteral("CreateDate")).toDate()));
        // CustType is used directly as the combo index, 0 to 4 in the order added above.
        cmbCustType->setCurrentIndex(int(rs->toInt(QStringLiteral("CustType"))));
        txtDetail->setPlainText(rs->text(QStringLiteral("Detail")));
        // Status "0" ticks the disable box; any other value leaves it unticked.
        chkDisable->setChecked(rs->text(QStringLiteral("Status")).trimmed() == QLatin1String("0"));
        const qint64 station = rs->toInt(QStringLiteral("StationID"));
        // The station a save writes is kept in the property. The combo is hidden, and findData
        // gives -1 for a station not in its list, leaving the combo empty.
        cmbStation->setProperty("storedStation", station);
        cmbStation->setCurrentIndex(cmbStation->findData(station));
        // An edited row starts out saveable.
        btnSave->setEnabled(true);
    } else {
        // A new customer defaults to an automatic account, today's date, type 1 (已开户客户) and
        // station 1. 保存 stays disabled until an address is typed.
        chkAutoID->setChecked(true);
        txtAccount->setEnabled(false);
        mStoredAddress.clear();
        txtCreateDate->setText(DateToText(QDate::currentDate()));
        cmbCustType->setCurrentIndex(1);
        cmbStation->setProperty("storedStation", qint64(1));
        cmbStation->setCurrentIndex(cmbStation->findData(qint64(1)));
        btnSave->setEnabled(false);
    }
    return true;
}

void frmCustomer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show, such as a restore by the window system, keeps the position and the
    // focus. Only a show from the program centres the window and prepares the keyboard.
    if (event->spontaneous()) return;
    CentreWindow(this, parentWidget());
    // The first box typed into: the account, or with the account given by the system (or kept, on an edit)
    // the telephone number, where the next customer starts after a save too.
    PrepareKeyboard(this);
    if (!txtAccount->isEnabled()) txtPhone->setFocus(Qt::TabFocusReason);
}

void frmCustomer::ShowModal()
{
    if (Form_Load()) Modal::Exec(this);
}

qint64 frmCustomer::stationID() const
{
    // Reads the stored property, not the combo's current item: 1 for a new customer, the row's
    // value for an edit.
    return cmbStation->property("storedStation").toLongLong();
}

void frmCustomer::RefreshSaveButton()
{
    // An address of blanks only is no address: it would be stored empty.
    btnSave->setEnabled((chkAutoID->isChecked() || !txtAccount->text().trimmed().isEmpty())
                        && !NormalizeAddress(txtAddress->text()).isEmpty());
}

void frmCustomer::chkAutoID_Click()
{
    if (chkAutoID->isChecked()) {
        txtAccount->setEnabled(false);
        txtAccount->clear();
    } else {
        txtAccount->setEnabled(true);
    }
}

bool frmCustomer::txtAccount_Validate()
{
    // The account text is checked against the qint16 range, -32768 to 32767.
    return CheckKey(txtAccount->text().trimmed(), std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
}

bool frmCustomer::txtCreateDate_Validate()
{
    return CheckInput(txtCreateDate->text().trimmed(), 2);
}

bool frmCustomer::eventFilter(QObject* watched, QEvent* event)
{
    // The filter only runs the checks and never consumes the event, so the box still receives it.
    if (watched == txtAccount) CheckOnLeave(txtAccount, event, [this] { return txtAccount_Validate(); });
    if (watched == txtCreateDate) CheckOnLeave(txtCreateDate, event, [this] { return txtCreateDate_Validate(); });
    return QDialog::eventFilter(watched, event);
}

void frmCustomer::btnDate_Click()
{
    // A picker closed without a choice leaves the box as it was.
    const QDate d = PickDate();
    if (d.isValid()) txtCreateDate->setText(DateToText(d));
}

void frmCustomer::btnExit_Click()
{
    // Closes without saving; customers saved earlier in this opening stay saved.
    reject();
}

bool frmCustomer::btnSave_Click()
{
    // A call while 保存 is disabled saves nothing and returns false.
    if (!btnSave->isEnabled()) return false;
    return mActionType == 2 ? SaveEdit() : SaveNew();
}

bool frmCustomer::SaveNew()
{
    // The leave checks again: Enter saves without leaving the box.
    const bool autoID = chkAutoID->isChecked();
    qint64 account = 0;
    if (!autoID) {
        if (!txtAccount_Validate()) {
            txtAccount->setFocus();
            return false;
        }
        // Parsed only after the check passes; with the automatic number the account stays 0.
        ParseKey(txtAccount->text(), std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max(), &account);
    }
    // The date is parsed before its check but used only after the check passes.
    const QDate created = ParseInputDate(txtCreateDate->text());
    if (!txtCreateDate_Validate()) {
        txtCreateDate->setFocus();
        return false;
    }

    const QString address = NormalizeAddress(txtAddress->text());
    // A first check before any transaction. A result of -1 returns without the in-use message,
    // because the read-error box has already been shown.
    if (const int use = addressUse(address, 0)) {
        if (use > 0) addressInUse();
        return false;
    }
    // Only a typed account is checked for uniqueness; the automatic number is copied from the ID.
    if (!autoID && !IsUniqueValue(QStringLiteral("Customer"), QStringLiteral("Account"), QString::number(account), 1)) {
        MsgBox::Show(QStringLiteral("您所指定的帐户名称已被占用!,请重新指定"), MsgBox::Critical, kError);
        return false;
    }

    // beginWithAddress checks again under the lock, so a customer saved elsewhere after the first
    // check is still caught.
    if (!beginWithAddress(address, 0)) return false;
    const qint64 id = ExecuteInsert(Sql(
        "insert into Customer(Account,Phone,Address,Name,Detail,CreateDate,CustType,Status,StationID) "
        "values (?,?,?,?,?,?,?,?,?)",
        {account, txtPhone->text(), address, txtName->text(), txtDetail->toPlainText(), created,
         cmbCustType->currentIndex(), chkDisable->isChecked() ? QStringLiteral("0") : QStringLiteral("1"),
         stationID()}));
    // With the automatic number the row was inserted with Account 0, and this update copies its ID
    // into the account (ID 1057 gets account 1057). A failed insert (negative id) or a failed
    // update rolls back and keeps the input.
    if (id < 0 || !ExecuteSQL(Sql("update Customer set Account=ID where Account=0"))) {
        gConnection->RollbackTrans();
        return false;
    }
    // On a failed commit the input stays for another try.
    if (!commitCustomer()) return false;
    // The new customer's ID becomes the globally selected customer.
    gSelCustomerID = long(id);
    // Type, date, station, disable box and the auto-number choice are kept for the next customer.
    ClearInput();
    if (!autoID) {
        // A typed account is followed by the next number (120 gives 121), with the focus in the
        // account box; otherwise input restarts at the phone box.
        txtAccount->setText(QString::number(qint32(account + 1)));
        txtAccount->setFocus();
    } else {
        txtPhone->setFocus();
    }
    return true;
}

bool frmCustomer::commitCustomer()
{
    // Only CommitOutcome::Committed counts as success; any other outcome returns false.
    return CommitSave(QStringLiteral("请先在客户资料中查找这个客户，确认没有保存后再重新录入，以免重复。"),
                      [] { ShowDbError(true, TransactionFailure(QStringLiteral("无法提交事务。"))); })
           == Connection::CommitOutcome::Committed;
}

// Opens the save's transaction; when the address becomes the key of the customer (ID; 0 for a new one), first
// makes sure no other customer has it, under the address lock so that no other workstation can take it meanwhile.
// False (nothing open, the operator told) when the address is in use or the database fails.
bool frmCustomer::beginWithAddress(const QString& address, qint64 id)
{
    // A missing connection counts as a failed begin.
    if (!gConnection || !gConnection->BeginTrans()) {
        MsgBox::Show(QStringLiteral("更新数据库时出现系统错误，错误信息：无法开始事务。"), MsgBox::Critical,
                     QStringLiteral("系统错误"));
        return false;
    }
    // A failed lock rolls back with no message here.
    if (!LockAddress(address)) {
        gConnection->RollbackTrans();
        return false;
    }
    const int use = addressUse(address, id);
    // On success the transaction stays open for the caller's write and commit.
    if (use == 0) return true;
    gConnection->RollbackTrans();
    if (use > 0) addressInUse();
    return false;
}

// 0 when no customer but ID has the address, 1 when one has, -1 after the read-error box.
int frmCustomer::addressUse(const QString& address, qint64 id)
{
    RecordSetPtr rs =
        OpenRecordset(Sql("select ID from Customer where") + AddressEquals(address) + Sql(" and ID<>?", {id}));
    // A null recordset gives -1, no row gives 0, and any row gives 1.
    return !rs ? -1 : rs->isEOF() ? 0 : 1;
}

void frmCustomer::addressInUse()
{
    MsgBox::Show(QStringLiteral("该地址已经开户了，请检查后再继续！"), MsgBox::Critical, kError);
}

bool frmCustomer::SaveEdit()
{
    // An unchanged address is not checked again: customers that already shared it stay editable.
    const QString address = NormalizeAddress(txtAddress->text());
    const bool moved = address != mStoredAddress;
    // When the address changed, it is checked and a transaction opened as for a new customer.
    // Otherwise the update runs with no transaction opened here.
    if (moved && !beginWithAddress(address, mCurID)) return false;
    if (!ExecuteSQL(Sql("update Customer set Address=?, Phone=?, Name=?, Detail=?, CustType=?, StationID=?, "
                        "Status=? where ID=?",
                        {address, txtPhone->text(), txtName->text().trimmed(), txtDetail->toPlainText(),
                         cmbCustType->currentIndex(), stationID(),
                         chkDisable->isChecked() ? QStringLiteral("0") : QStringLiteral("1"), qint64(mCurID)}),
                    QStringLiteral("请先在“客户资料管理”中查看这个客户的资料，确认没有保存后再重新修改。"))) {
        // Only a transaction this method opened is rolled back.
        if (moved) gConnection->RollbackTrans();
        return false;
    }
    if (moved && !commitCustomer()) return false;
    // Records the saved address before accept closes the dialog.
    mStoredAddress = address;
    accept();
    return true;
}

void frmCustomer::ClearInput()
{
    // Clears name, phone, address and remarks only; the other boxes keep their values.
    txtName->clear();
    txtPhone->clear();
    txtAddress->clear();
    txtDetail->clear();
}
