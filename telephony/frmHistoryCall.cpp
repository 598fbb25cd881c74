/*
 * Builds the call log from the Call table left-joined to Customer on the phone number. ListWindow
 * assembles its query from the parts SetQueryParts fills in. Form_Load runs the first load without
 * the kept filter. The filter, the two deletions and the preview failure each end in, or replace,
 * the base behaviour.
 */
#include "frmHistoryCall.h"

#include "core/mDatabase.h"
#include "masterdata/frmCustFilter.h"
#include "platform/MsgBox.h"

frmHistoryCall::frmHistoryCall(QWidget* parent)
    : ListWindow(QStringLiteral("frmHistoryCall"), QStringLiteral("客户管理"), parent)
{
    // Each entry gives the select alias, caption, width, alignment and the column under the join's
    // aliases: a is Call, b is Customer.
    setColumns({
        {QStringLiteral("ID"), QStringLiteral("序号"), 600, Qt::AlignLeft, QStringLiteral("a.ID")},
        {QStringLiteral("CallerID"), QStringLiteral("电话号码"), 1400, Qt::AlignLeft, QStringLiteral("a.PhoneNumber")},
        {QStringLiteral("CallDate"), QStringLiteral("来电时间"), 1800, Qt::AlignLeft, QStringLiteral("a.CreateDate")},
        {QStringLiteral("CustName"), QStringLiteral("客户姓名"), 1400, Qt::AlignLeft, QStringLiteral("b.Name")},
        {QStringLiteral("CustAddress"), QStringLiteral("客户地址"), 3000, Qt::AlignLeft, QStringLiteral("b.Address")},
    });
    setGridCaption(QStringLiteral(":::客户来电一览表:::"));
    setPrintTitle(QStringLiteral("来电资料一览表"));
    setLoadsAlways(true);
}

frmHistoryCall* frmHistoryCall::instance()
{
    // A function-local static, built on the first call without a parent, that stays for the rest
    // of the run.
    static frmHistoryCall* w = new frmHistoryCall;
    return w;
}

void frmHistoryCall::SetQueryParts()
{
    // The outer join keeps calls from unknown numbers, with an empty name and address; a number
    // shared by two customers lists that call twice.
    curShortSQL = Sql("SELECT a.ID as ID,a.CreateDate as CallDate,a.PhoneNumber as CallerID,b.Name as CustName,"
                      "b.Address As CustAddress FROM Call a LEFT OUTER JOIN Customer b ON a.PhoneNumber=b.Phone");
    curSortSQL = Sql(" ORDER BY a.ID Asc");
}

void frmHistoryCall::Form_Load()
{
    // Copied before clearing because the base load reads curFilterSQL.
    const Sql kept = curFilterSQL;
    curFilterSQL.clear();
    ListWindow::Form_Load();
    curFilterSQL = kept;
}

void frmHistoryCall::ShowFilter()
{
    // The customer's columns under the join's alias: "开户日期" is the customer's opening date, not the call's.
    ShowCustFilter(this, QStringLiteral("b."));
    DataRefresh();
}

void frmHistoryCall::DeleteData()
{
    if (!CheckRight(RightSearch)) return;
    bool ok = false;
    // With no numeric key, for example when no row is current, the conversion fails and the method
    // stops before asking anything.
    const qint64 id = currentID().toLongLong(&ok);
    if (!ok) {
        Notice(QStringLiteral("请先选定您要删除的数据！"), QStringLiteral("提示"));
        return;
    }
    if (!Ask(QStringLiteral("你确认要删除当前来电记录吗？"), QStringLiteral("删除"), MsgBox::Critical)) return;
    // The key is bound as a parameter. The grid is refreshed afterwards whatever the delete did.
    ExecuteSQL(Sql("delete from Call where ID=?", {id}),
               QStringLiteral("请刷新来电记录，查看这条记录是否已经删除。"));
    DataRefresh();
}

void frmHistoryCall::DeleteAll()
{
    if (!CheckRight(RightSearch)) return;
    if (!Ask(QStringLiteral("你确认要删除所有历史来电记录吗？"), QStringLiteral("删除"), MsgBox::Critical)) return;
    // Removes every logged call, including rows the current filter hides.
    ExecuteSQL(Sql("DELETE from Call"), QStringLiteral("请刷新来电记录，查看历史来电记录是否已经删除。"));
    DataRefresh();
}

void frmHistoryCall::printFailed(bool preview)
{
    // Only a failed preview gets this printer message; printing keeps the base class's handling.
    if (preview)
        MsgBox::Show(QStringLiteral("打印预览失败，请检查您的系统中是否正确安装了打印机"), MsgBox::Critical,
                     QStringLiteral("预览"));
    else
        ListWindow::printFailed(false);
}
