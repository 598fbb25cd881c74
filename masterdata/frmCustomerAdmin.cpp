/*
 * Lists the Customer table in a ListWindow grid, hiding the ID key and drawing disabled customers
 * struck through. The new, edit, switch and filter actions each check the system right first. New
 * and edit pass mode 1 or 2 to OpenEditor together with frmCustomer::ShowModal. Delete flips the
 * Status flag between "1" and "0" and then reloads the list. The status column's index is looked
 * up once per result set and reused for every row painted.
 */
#include "frmCustomerAdmin.h"

#include "core/mDatabase.h"
#include "frmCustFilter.h"
#include "frmCustomer.h"
#include "platform/MsgBox.h"
#include <QApplication>
#include <QPalette>

frmCustomerAdmin* frmCustomerAdmin::instance()
{
    static frmCustomerAdmin* w = new frmCustomerAdmin;
    return w;
}

frmCustomerAdmin::frmCustomerAdmin(QWidget* parent)
    : ListWindow(QStringLiteral("frmCustomerAdmin"), QStringLiteral("客户管理"), parent)
{
    const Qt::Alignment number = Qt::AlignRight, text = Qt::AlignLeft;
    // Each entry gives the field, its caption, a width, the alignment and the field to sort by.
    setColumns({
        {QStringLiteral("ID"), QStringLiteral("系统序号"), 1000, number, QStringLiteral("ID")},
        {QStringLiteral("Account"), QStringLiteral("开户编号"), 1000, number, QStringLiteral("Account")},
        {QStringLiteral("Name"), QStringLiteral("联系人"), 1200, text, QStringLiteral("Name")},
        {QStringLiteral("Phone"), QStringLiteral("联系电话"), 1200, text, QStringLiteral("Phone")},
        {QStringLiteral("CreateDate"), QStringLiteral("开户日期"), 1200, number, QStringLiteral("CreateDate")},
        {QStringLiteral("Address"), QStringLiteral("联系地址"), 3000, text, QStringLiteral("Address")},
        {QStringLiteral("Detail"), QStringLiteral("备注"), 2000, text, QString()},   // remarks do not sort
    });
    setGridCaption(QStringLiteral(":::客户资料一览表:::"));
    setPrintTitle(QStringLiteral("顾户资料一览表"));
}

void frmCustomerAdmin::SetQueryParts()
{
    // The filter is left as the filter dialog last wrote it.
    curShortSQL = Sql("SELECT * FROM Customer");
    curSortSQL = Sql(" ORDER BY ID Asc");
}

void frmCustomerAdmin::SetMyDBGrid()
{
    ListWindow::SetMyDBGrid();
    dbgMain->setColumnVisible(0, false);   // the key: read by edit and switch, never shown or printed
}

void frmCustomerAdmin::dbgMain_FetchRowStyle(int bookmark, DataGrid::RowStyle& style)
{
    if (!rsClone || bookmark < 0 || bookmark >= rsClone->RecordCount()) return;
    // A new result set may order its fields differently, so the Status index is found again
    // whenever rsClone points at another set.
    if (mStatusOf != rsClone.get()) {
        mStatusOf = rsClone.get();
        mStatusCol = rsClone->fieldIndex(QStringLiteral("Status"));
    }
    // Only a stored "0" marks a row; a result without a Status field is never styled.
    if (mStatusCol < 0 || rsClone->textAt(bookmark, mStatusCol) != QLatin1String("0")) return;
    style.background = QApplication::palette().color(QPalette::ToolTipBase);
    style.strikeOut = true;
}

void frmCustomerAdmin::AddNew()
{
    if (CheckRight(RightSystem)) OpenEditor(1, window(), &frmCustomer::ShowModal);
}

void frmCustomerAdmin::EditData()
{
    if (CheckRight(RightSystem)) OpenEditor(2, window(), &frmCustomer::ShowModal);
}

void frmCustomerAdmin::DeleteData()
{
    if (!CheckRight(RightSystem)) return;
    const QString id = currentID();
    if (id.isEmpty() || !moveCloneToCurrent()) {
        Notice(QStringLiteral("请先选定您要禁用的数据！"), QStringLiteral("提示"));
        return;
    }
    // Any status but "1" counts as disabled, so the update writes "1" for it: an active customer
    // gets "0" and a disabled one gets "1".
    const bool active = rsClone->text(QStringLiteral("Status")) == QLatin1String("1");
    if (active ? !Ask(QStringLiteral("你确认要禁用该帐户吗？"), QStringLiteral("禁用帐户"))
               : !Ask(QStringLiteral("该帐户已禁用，要重新启用吗？"), QStringLiteral("启用帐户")))
        return;
    ExecuteSQL(Sql("UPDATE customer SET Status=? where ID=?",
                   {active ? QStringLiteral("0") : QStringLiteral("1"), id.toLongLong()}),
               QStringLiteral("请刷新客户列表，查看这个帐户的状态是否已经更改，确认没有更改后再重新操作。"));
    DataRefresh();   // also after a failed statement, whose box has been shown
}

void frmCustomerAdmin::ShowFilter()
{
    if (!CheckRight(RightSystem)) return;
    ShowCustFilter(this);
    DataRefresh();   // also after a cancel
}

void frmCustomerAdmin::printFailed(bool preview)
{
    // A failed print falls back to the list's own handling; only a failed preview gets this box.
    if (!preview) {
        ListWindow::printFailed(false);
        return;
    }
    MsgBox::Show(QStringLiteral("打印预览失败，请检查您的系统中是否正确安装了打印机"), MsgBox::Critical,
                 QStringLiteral("预览"));
}
