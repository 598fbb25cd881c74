/*
 * Edits one row of Product, either inserting a new product or updating the one whose ID is mCurID.
 * Form_Load fills the bottle list with active bottle products and, for an edit, fills the fields.
 * The container tick locks the bottle list and the frequent-sale tick, and mLoading quiets its
 * notice during the load. Saving runs inside a transaction: chosenLink rechecks the chosen bottle,
 * then the row is written. For an edit that leaves the product no active bottle, every product
 * pointing at it is unlinked. A new entry clears the page for the next one; an edit closes the
 * window.
 */
#include "frmProduct.h"

#include "core/Focus.h"
#include "core//mDatabase.h"
#include "platform/MsgBox.h"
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

namespace {
QLabel* boldLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Flags are stored as text, "1" for on and "0" for off.
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
}  // namespace

frmProduct::frmProduct(QWidget* parent) : MasterEditor(QStringLiteral("frmProduct"), QStringLiteral("产品及服务"), parent)
{
    QWidget* page = addPage(QStringLiteral("产品及服务"));
    txtName = new QLineEdit(page);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setMaxLength(20);
    txtUnit = new QLineEdit(page);
    txtUnit->setObjectName(QStringLiteral("txtUnit"));
    txtUnit->setMaxLength(20);
    txtPrice = new QLineEdit(page);
    txtPrice->setObjectName(QStringLiteral("txtPrice"));
    chkIsContainer = new QCheckBox(QStringLiteral("该项产品本身是空瓶"), page);
    chkIsContainer->setObjectName(QStringLiteral("chkIsContainer"));
    cmbContainer = new QComboBox(page);
    cmbContainer->setObjectName(QStringLiteral("cmbContainer"));
    chkDisable = new QCheckBox(QStringLiteral("暂停使用"), page);
    chkDisable->setObjectName(QStringLiteral("chkDisable"));
    chkIsDefault = new QCheckBox(QStringLiteral("属经常销售产品"), page);
    chkIsDefault->setObjectName(QStringLiteral("chkIsDefault"));

    auto* form = new QFormLayout;
    form->addRow(boldLabel(QStringLiteral("名称："), page), txtName);
    form->addRow(boldLabel(QStringLiteral("单位："), page), txtUnit);
    form->addRow(boldLabel(QStringLiteral("单价："), page), txtPrice);
    form->addRow(chkIsContainer);
    form->addRow(new QLabel(QStringLiteral("所用空瓶："), page), cmbContainer);
    auto* detailFrame = new QGroupBox(QStringLiteral("备注："), page);
    auto* detailLay = new QVBoxLayout(detailFrame);
    detailLay->addWidget(makeDetailBox(detailFrame));
    auto* checks = new QHBoxLayout;
    checks->addWidget(chkDisable);
    checks->addWidget(chkIsDefault);
    auto* lay = new QVBoxLayout(page);
    lay->addLayout(form);
    lay->addWidget(detailFrame);
    lay->addLayout(checks);
    finishLayout();
    setAmountBox(txtPrice);
    txtName->setMinimumWidth(220);
    setTabOrder(txtName, txtUnit);
    setTabOrder(txtUnit, txtPrice);
    setTabOrder(txtPrice, chkIsContainer);
    setTabOrder(chkIsContainer, cmbContainer);
    setTabOrder(cmbContainer, txtDetail);
    setTabOrder(txtDetail, chkDisable);
    setTabOrder(chkDisable, chkIsDefault);
    setTabOrder(chkIsDefault, btnSave);
    setTabOrder(btnSave, btnExit);

    // Only name and unit gate Save; the price box is not watched.
    connect(txtName, &QLineEdit::textChanged, this, &frmProduct::RefreshSaveButton);
    connect(txtUnit, &QLineEdit::textChanged, this, &frmProduct::RefreshSaveButton);
    connect(chkIsContainer, &QCheckBox::toggled, this, &frmProduct::chkIsContainer_Click);
}

bool frmProduct::Form_Load()
{
    cmbContainer->clear();
    if (RecordSetPtr rs = OpenRecordset(Sql("select * from Product WHERE isContainer='1' and Status='1' order by ID"))) {
        // Each item carries the product ID as its data, which findData and chosenLink read back.
        for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext())
            cmbContainer->addItem(rs->text(QStringLiteral("name")), rs->toInt(QStringLiteral("ID")));
    }
    // No bottle is chosen at first, and chosenLink reads an index of -1 as no link.
    cmbContainer->setCurrentIndex(-1);

    if (mActionType != 2) {
        btnSave->setEnabled(false);
        return true;
    }
    RecordSetPtr rs = OpenRecordset(Sql("Select * from Product where ID=?", {qint64(mCurID)}));
    if (!rs || rs->isEOF()) return false;
    // setChecked below fires toggled when the box changes, so mLoading keeps chkIsContainer_Click
    // from showing its warning for a value read from the database.
    mLoading = true;
    txtName->setText(rs->text(QStringLiteral("name")));
    txtUnit->setText(rs->text(QStringLiteral("unit")));
    txtDetail->setPlainText(rs->text(QStringLiteral("detail")));
    txtPrice->setText(rs->amount(QStringLiteral("price")).toString());
    // Disabled shows ticked only for a status of "0". IsDefault counts as on for anything but "0",
    // an empty value included.
    chkDisable->setChecked(rs->text(QStringLiteral("status")).trimmed() == QLatin1String("0"));
    const bool bottle = rs->text(QStringLiteral("IsContainer")) == QLatin1String("1");
    chkIsContainer->setChecked(bottle);
    // The enabled states are set here too, because toggled does not fire when the box already
    // matches the stored value.
    cmbContainer->setEnabled(!bottle);
    // A stored link to a product that is not an active bottle now shows as none.
    cmbContainer->setCurrentIndex(cmbContainer->findData(rs->toInt(QStringLiteral("ContainerID"))));
    chkIsDefault->setChecked(rs->text(QStringLiteral("IsDefault")).trimmed() != QLatin1String("0"));
    chkIsDefault->setEnabled(!bottle);
    btnSave->setEnabled(true);
    mLoading = false;
    return true;
}

void frmProduct::RefreshSaveButton()
{
    btnSave->setEnabled(!txtName->text().trimmed().isEmpty() && !txtUnit->text().trimmed().isEmpty());
}

void frmProduct::chkIsContainer_Click()
{
    // A bottle cannot pick a bottle, so the list and the frequent-sale tick are locked, and
    // chosenLink ignores the list for a bottle.
    if (chkIsContainer->isChecked()) {
        cmbContainer->setEnabled(false);
        chkIsDefault->setEnabled(false);
        return;
    }
    chkIsDefault->setEnabled(true);
    if (!mLoading)
        MsgBox::Show(QStringLiteral("如果要取消该产品的空瓶属性，则所有以它该产品作为空瓶的产品都将成为无空瓶的产品！"),
                     MsgBox::Information, QStringLiteral("提示"));
    cmbContainer->setEnabled(true);
}

qint64 frmProduct::chosenLink() const
{
    if (chkIsContainer->isChecked() || cmbContainer->currentIndex() < 0) return 0;
    const qint64 id = cmbContainer->currentData().toLongLong();
    // The list was read while this product may still have been a bottle, so choosing itself after
    // unticking saves as no link.
    if (id <= 0 || (mActionType == 2 && id == mCurID)) return 0;
    // Another workstation may have disabled the bottle since the list was read.
    RecordSetPtr rs = OpenRecordset(
        Sql("select ID from Product where ID=? and IsContainer='1' and Status='1'", {id}));
    // -1 tells the caller the query failed. 0 means the bottle is no longer an active bottle; for
    // example, a bottle with ID 7 that was disabled elsewhere saves as no link.
    if (!rs) return -1;
    return rs->isEOF() ? 0 : id;
}

bool frmProduct::btnSave_Click()
{
    if (!btnSave->isEnabled() || txtName->text().trimmed().isEmpty()) return false;
    if (!amountValid()) return false;
    // The bottle check and the writes share one transaction, and each failed write below rolls it
    // back before returning.
    if (!beginTrans()) return false;
    qint64 link = chosenLink();
    if (link < 0) {
        rollbackTrans();
        return false;   // the check query failed and has shown its box
    }
    const QString name = txtName->text().trimmed();
    const QVariant price = amountValue().toVariant();
    const QString isDefault = flag(chkIsDefault->isChecked());
    const QString status = flag(!chkDisable->isChecked());
    const QString isContainer = flag(chkIsContainer->isChecked());

    if (mActionType != 2) {
        // ExecuteInsert reports a failure with a negative result.
        if (ExecuteInsert(Sql("insert into Product (name,unit,detail,IsDefault,status,IsContainer,ContainerID,price) "
                              "values (?,?,?,?,?,?,?,?)",
                              {name, txtUnit->text(), txtDetail->toPlainText(), isDefault, status, isContainer, link,
                               price})) < 0) {
            rollbackTrans();
            return false;
        }
        if (!commitTrans()) return false;
        // A new product leaves the window open and emptied for the next entry.
        ClearInput();
        return true;
    }

    bool ok = ExecuteSQL(Sql("update Product set name=?, unit=?, detail=?, price=?, IsDefault=?, Status=?, "
                             "IsContainer=?, ContainerID=? where ID=?",
                             {name, txtUnit->text(), txtDetail->toPlainText(), price, isDefault, status, isContainer,
                              link, qint64(mCurID)}));
    // A product that is no bottle now, or is disabled, is no product's bottle any more.
    if (ok && (!chkIsContainer->isChecked() || chkDisable->isChecked()))
        ok = ExecuteSQL(Sql("Update Product set ContainerID=0 WHERE ContainerID=?", {qint64(mCurID)}));
    // Either failure undoes both updates, so the product is never changed while its dependants
    // stay linked to it.
    if (!ok) {
        rollbackTrans();
        return false;
    }
    if (!commitTrans()) return false;
    accept();
    return true;
}

void frmProduct::ClearInput()
{
    txtName->clear();
    txtUnit->clear();
    txtDetail->clear();
    // The price returns to "0" rather than empty. The bottle tick and the chosen bottle keep their
    // last values for the next product.
    txtPrice->setText(QStringLiteral("0"));
    chkDisable->setChecked(false);
    chkIsDefault->setChecked(false);
    tabMain->setCurrentIndex(0);
    FocusFirstInput(this);
}
