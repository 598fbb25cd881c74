/*
 * Edits one Sender row, inserting a new delivery worker or updating the one whose ID is mCurID.
 * Form_Load fills the station list and, for an edit, fills the fields from the stored row.
 * btnSave_Click then writes the name, phone, remarks, fee, station and status in one statement. A
 * new entry clears the page and stays open for the next one; an edit closes the window with
 * accept.
 */
#include "frmSender.h"

#include "core/Focus.h"
#include "core//mDatabase.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmSender::frmSender(QWidget* parent) : MasterEditor(QStringLiteral("frmSender"), QStringLiteral("送水工"), parent)
{
    QWidget* page = addPage(QStringLiteral("送水工"));
    txtName = new QLineEdit(page);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setMaxLength(20);
    txtPhone = new QLineEdit(page);
    txtPhone->setObjectName(QStringLiteral("txtPhone"));
    txtPhone->setMaxLength(20);
    txtPrice = new QLineEdit(page);
    txtPrice->setObjectName(QStringLiteral("txtPrice"));
    cmbStation = new QComboBox(page);
    cmbStation->setObjectName(QStringLiteral("cmbStation"));
    lblStation = new QLabel(QStringLiteral("所辖供水站："), page);
    lblStation->setObjectName(QStringLiteral("lblStation"));

    auto* form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("姓名："), page), txtName);
    form->addRow(new QLabel(QStringLiteral("电话："), page), txtPhone);
    form->addRow(new QLabel(QStringLiteral("运费："), page), txtPrice);
    auto* detailFrame = new QGroupBox(QStringLiteral("备注："), page);
    auto* detailLay = new QVBoxLayout(detailFrame);
    detailLay->addWidget(makeDetailBox(detailFrame));
    auto* lay = new QVBoxLayout(page);
    lay->addLayout(form);
    lay->addWidget(detailFrame);
    auto* stationRow = new QHBoxLayout;
    stationRow->addWidget(lblStation);
    stationRow->addWidget(cmbStation);
    lay->addLayout(stationRow);

    // The disabled tick belongs to the dialog, not the page, and goes into the layout handed to
    // finishLayout.
    chkDisable = new QCheckBox(QStringLiteral("暂停使用"), this);
    chkDisable->setObjectName(QStringLiteral("chkDisable"));
    auto* below = new QHBoxLayout;
    below->addWidget(chkDisable);
    finishLayout(below);
    setAmountBox(txtPrice);
    txtName->setMinimumWidth(220);

    // Only a non-blank name enables Save; the phone is not required.
    connect(txtName, &QLineEdit::textChanged, this,
            [this] { btnSave->setEnabled(!txtName->text().trimmed().isEmpty()); });
}

bool frmSender::Form_Load()
{
    loadStations(cmbStation, lblStation);
    if (mActionType != 2) {
        // A new sender starts on station 1.
        setStation(1);
        btnSave->setEnabled(false);
        return true;
    }
    RecordSetPtr rs = OpenRecordset(Sql("Select * from Sender where ID=?", {qint64(mCurID)}));
    if (!rs || rs->isEOF()) return false;
    txtName->setText(rs->text(QStringLiteral("name")));
    txtPhone->setText(rs->text(QStringLiteral("phone")));
    txtDetail->setPlainText(rs->text(QStringLiteral("detail")));
    txtPrice->setText(rs->amount(QStringLiteral("price")).toString());
    setStation(rs->toInt(QStringLiteral("StationID")));
    // The tick shows disabled only for a stored status of "0", with blanks trimmed.
    chkDisable->setChecked(rs->text(QStringLiteral("status")).trimmed() == QLatin1String("0"));
    btnSave->setEnabled(true);
    return true;
}

bool frmSender::btnSave_Click()
{
    // Save is refused while its button is disabled, which a blank name causes, and also when the
    // fee fails amountValid.
    if (!btnSave->isEnabled() || txtName->text().trimmed().isEmpty()) return false;
    if (!amountValid()) return false;
    // The tick is stored inverted: ticked writes status "0" and unticked writes "1".
    const QString status = chkDisable->isChecked() ? QStringLiteral("0") : QStringLiteral("1");
    const QVariant price = amountValue().toVariant();
    // No transaction is opened, since each save is a single statement.
    if (mActionType != 2) {
        // The name is stored trimmed, and the phone and remarks as typed. A negative result means
        // the insert failed, and the text passed with it is advice for that failure.
        if (ExecuteInsert(Sql("insert into Sender (name,phone,detail,status,price,StationID) values (?,?,?,?,?,?)",
                              {txtName->text().trimmed(), txtPhone->text(), txtDetail->toPlainText(), status, price,
                               mStationID}),
                          QStringLiteral("请先在“送水工管理”中查找这个送水工，确认没有保存后再重新录入，以免重复。")) < 0)
            return false;
        // The window stays open, emptied, for the next sender.
        ClearInput();
        return true;
    }
    if (!ExecuteSQL(Sql("update Sender set name=?, phone=?, detail=?, price=?, StationID=?, Status=? where ID=?",
                        {txtName->text().trimmed(), txtPhone->text(), txtDetail->toPlainText(), price, mStationID,
                         status, qint64(mCurID)}),
                    QStringLiteral("请先在“送水工管理”中查看这个送水工的资料，确认没有保存后再重新修改。")))
        return false;
    accept();
    return true;
}

void frmSender::ClearInput()
{
    txtName->clear();
    txtPhone->clear();
    txtDetail->clear();
    // The fee returns to "0", and the station stays as last chosen.
    txtPrice->setText(QStringLiteral("0"));
    chkDisable->setChecked(false);
    tabMain->setCurrentIndex(0);
    FocusFirstInput(this);
}
