/*
 * Customer picker that shows the rows of mCurSQL in a read-only table with single-row selection,
 * and returns the chosen row's ID. SelectCustomer sets the query and calls Form_Load itself before
 * showing, which sets mLoaded so showEvent does not load again. A picker shown some other way
 * loads on its first show. Each row's first cell carries the row's ID as Qt::UserRole data, and
 * btnOk_Click turns it into gSelCustomerID.
 */
#include "frmSelCustomer.h"

#include "ButtonRow.h"
#include "Globals.h"
#include "InputCheck.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

frmSelCustomer::frmSelCustomer(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelCustomer"));
    setWindowTitle(QStringLiteral("请选择客户"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(620, 320);

    dbgMain = new QTableWidget(this);
    dbgMain->setObjectName(QStringLiteral("dbgMain"));
    dbgMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgMain->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgMain->verticalHeader()->hide();
    btnOk = new QPushButton(QStringLiteral("确认"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(dbgMain);
    lay->addWidget(OkCancelRow(this, btnOk, btnCancel));

    connect(btnOk, &QPushButton::clicked, this, &frmSelCustomer::btnOk_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmSelCustomer::btnCancel_Click);   // Esc too
    // A double-click makes that cell current first, because btnOk_Click reads the row from
    // currentRow.
    connect(dbgMain, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
        dbgMain->setCurrentCell(row, col);
        btnOk_Click();
    });
}

void frmSelCustomer::showEvent(QShowEvent* e)
{
    if (!mLoaded) Form_Load();
    QDialog::showEvent(e);
}

void frmSelCustomer::Form_Load()
{
    mLoaded = true;
    dbgMain->clear();
    dbgMain->setRowCount(0);
    dbgMain->setColumnCount(0);
    RecordSetPtr rs = OpenRecordset(mCurSQL);   // a failed query leaves the list empty
    if (!rs) return;

    // The customer's ID rides on the first cell of each row; the columns the operator tells customers by.
    struct Col { const char* field; const char* heading; };
    static const Col designed[] = {{"Account", "客户编号"}, {"Phone", "联系电话"}, {"Name", "联系人"},
                                   {"CreateDate", "开户日期"}, {"Address", "客户地址"}};
    QStringList fields, headings;
    bool allDesigned = true;
    // The five named columns are used only when the result has every one of them. Otherwise every
    // field is shown, with its field name as the heading.
    for (const Col& c : designed) allDesigned = allDesigned && rs->hasField(QLatin1String(c.field));
    if (allDesigned) {
        for (const Col& c : designed) {
            fields << QLatin1String(c.field);
            headings << QString::fromUtf8(c.heading);
        }
    } else {
        fields = rs->fieldNames();
        headings = fields;
    }
    // Without an ID field, the value in column 0 of the result is stored instead.
    const int idCol = rs->hasField(QStringLiteral("ID")) ? rs->fieldIndex(QStringLiteral("ID")) : 0;

    dbgMain->setColumnCount(fields.size());
    dbgMain->setHorizontalHeaderLabels(headings);
    dbgMain->setRowCount(rs->RecordCount());
    int row = 0;
    for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext(), ++row) {
        for (int c = 0; c < fields.size(); ++c) {
            const QVariant v = rs->value(fields[c]);
            // Date values go through DateToText, the same formatting the date picker uses. All
            // other values use the record set's text form.
            QString text = v.userType() == QMetaType::QDate ? DateToText(v.toDate()) : rs->text(fields[c]);
            auto* item = new QTableWidgetItem(text);
            if (c == 0) item->setData(Qt::UserRole, rs->value(idCol));
            dbgMain->setItem(row, c, item);
        }
    }
    dbgMain->resizeColumnsToContents();
    // The first row is made current, so pressing OK right away picks it.
    if (dbgMain->rowCount() > 0) dbgMain->setCurrentCell(0, 0);
}

void frmSelCustomer::btnOk_Click()
{
    const int row = dbgMain->currentRow();
    if (row >= 0 && dbgMain->item(row, 0)) {
        const QVariant id = dbgMain->item(row, 0)->data(Qt::UserRole);
        bool ok = false;
        const qlonglong v = id.toLongLong(&ok);
        // When there is no current row, or the ID does not convert to a number, gSelCustomerID
        // keeps its previous value. The dialog still accepts.
        if (ok) gSelCustomerID = long(v);
    }
    accept();
}

void frmSelCustomer::btnCancel_Click()
{
    reject();
}

long SelectCustomer(const Sql& sql)
{
    gSelCustomerID = -1;
    frmSelCustomer dlg;
    dlg.mCurSQL = sql;
    dlg.Form_Load();
    Modal::Exec(&dlg);
    // Example: cancelling leaves gSelCustomerID at -1, so the caller gets 0.
    return gSelCustomerID == -1 ? 0 : gSelCustomerID;
}
