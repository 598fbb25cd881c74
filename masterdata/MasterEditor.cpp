/*
 * A base dialog for master-data editors: a tab widget, Save and Exit buttons, and optional remarks
 * box, amount box and station combo that subclasses register. A subclass adds pages with addPage,
 * registers its boxes, then calls finishLayout; ShowModal runs Form_Load and opens the dialog only
 * when that returns true. beginTrans, commitTrans and rollbackTrans wrap the global connection and
 * report failures themselves. eventFilter turns Enter in the remarks box into Save and checks the
 * amount box as events reach it.
 */
#include "MasterEditor.h"

#include "core/ButtonRow.h"
#include "core/Focus.h"
#include "core/InputCheck.h"
#include "core/PickList.h"
#include "core/mDatabase.h"
#include "platform/MsgBox.h"
#include <QComboBox>
#include <QFocusEvent>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

MasterEditor::MasterEditor(const QString& objectName, const QString& caption, QWidget* parent) : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    tabMain = new QTabWidget(this);
    tabMain->setObjectName(QStringLiteral("tabMain"));
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    // Save is the default button, so Enter in any ordinary box saves.
    btnSave->setDefault(true);
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    // Without auto-default, focus on Exit does not make it the default, so Enter still reaches
    // Save.
    btnExit->setAutoDefault(false);
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSave_Click(); });
    connect(btnExit, &QPushButton::clicked, this, &MasterEditor::btnExit_Click);
}

QWidget* MasterEditor::addPage(const QString& caption)
{
    auto* page = new QWidget(tabMain);
    tabMain->addTab(page, caption);
    return page;
}

QPlainTextEdit* MasterEditor::makeDetailBox(QWidget* parent)
{
    txtDetail = new QPlainTextEdit(parent);
    txtDetail->setObjectName(QStringLiteral("txtDetail"));
    txtDetail->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDetail->setTabChangesFocus(true);
    // Lets eventFilter catch Enter before the box inserts a line break.
    txtDetail->installEventFilter(this);
    return txtDetail;
}

void MasterEditor::finishLayout(QLayout* belowTabs)
{
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tabMain);
    if (belowTabs) lay->addLayout(belowTabs);
    lay->addWidget(OkCancelRow(this, btnSave, btnExit));
    // The dialog takes its layout's size and cannot be resized.
    lay->setSizeConstraint(QLayout::SetFixedSize);
}

void MasterEditor::ShowModal()
{
    // A false Form_Load (nothing to edit, a failed read) means the dialog never shows.
    if (Form_Load()) Modal::Exec(this);
}

void MasterEditor::btnExit_Click() { reject(); }

void MasterEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The editor opens with the focus in its first input, never on the tab bar or a button.
    if (!event->spontaneous()) PrepareKeyboard(this);
}

// ---------------------------------------------------------------------------------------------------------
// The amount box

void MasterEditor::setAmountBox(QLineEdit* box)
{
    mAmountBox = box;
    // Starts at "0" so an untouched box passes amountValid.
    box->setText(QStringLiteral("0"));
    box->installEventFilter(this);
}

bool MasterEditor::amountValid()
{
    if (!mAmountBox) return true;
    // An emptied box counts as zero and is written back as "0", matching the check on leaving.
    if (mAmountBox->text().trimmed().isEmpty()) {
        mAmountBox->setText(QStringLiteral("0"));
        return true;
    }
    if (CheckInput(mAmountBox->text().trimmed(), 1)) return true;
    // On an invalid amount the focus goes back to the box and the caller should stop saving.
    mAmountBox->setFocus();
    return false;
}

// Without an amount box the value is a default Currency.
Currency MasterEditor::amountValue() const { return mAmountBox ? NumberValue(mAmountBox->text()) : Currency(); }

// ---------------------------------------------------------------------------------------------------------
// The hidden station

void LoadStationChoice(QComboBox* combo, QLabel* label)
{
    FillStationList(combo, {label});
}

void MasterEditor::loadStations(QComboBox* combo, QLabel* label)
{
    mStationCombo = combo;
    LoadStationChoice(combo, label);
}

void MasterEditor::setStation(qint64 id)
{
    mStationID = id;
    // findData gives -1 for an id not in the list, which leaves the combo with no selection while
    // mStationID still keeps the id.
    if (mStationCombo) mStationCombo->setCurrentIndex(mStationCombo->findData(id));
}

// ---------------------------------------------------------------------------------------------------------
// Transactions

bool MasterEditor::beginTrans()
{
    // Also fails, with the same message, when there is no open connection.
    if (gConnection && gConnection->isOpen() && gConnection->BeginTrans()) return true;
    ShowDbError(true, TransactionFailure(QStringLiteral("无法开始事务。")));
    return false;
}

bool MasterEditor::commitTrans()
{
    // Only Committed counts; any other outcome gives false, and the message asks the operator to
    // search the list for the record before entering it again, to avoid a duplicate.
    return CommitSave(QStringLiteral("请先在列表中查找这条资料，确认没有保存后再重新录入，以免重复。"),
                      [] { ShowDbError(true, TransactionFailure(QStringLiteral("无法提交事务。"))); })
           == Connection::CommitOutcome::Committed;
}

void MasterEditor::rollbackTrans()
{
    // Does nothing outside a transaction, so it may be called after a failed begin or a commit.
    if (gConnection && gConnection->inTransaction()) gConnection->RollbackTrans();
}

// ---------------------------------------------------------------------------------------------------------

bool MasterEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtDetail && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The remarks box takes no line breaks: Enter presses the default button, as in every other box.
            if (btnSave->isEnabled()) btnSave->click();
            // The key is consumed even when Save is disabled, so no line break ever enters the
            // box.
            return true;
        }
    }
    if (watched == mAmountBox) {
        CheckOnLeave(mAmountBox, event, [box = mAmountBox] {
            if (!box->text().trimmed().isEmpty()) return CheckInput(box->text().trimmed(), 1);
            box->setText(QStringLiteral("0"));
            return true;
        });
    }
    return QDialog::eventFilter(watched, event);
}
