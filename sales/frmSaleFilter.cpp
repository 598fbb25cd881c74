/*
 * Builds the sale-order filter dialog on the CriteriaDialog base: each criterion row ties a check
 * box to an input, an optional comparison box and a column expression. BuildFilterSQL joins the
 * ticked rows' conditions, then the finish-state and station conditions. WriteFilter either
 * replaces or extends the target window's curFilterSQL. ShowSaleFilter runs the dialog modally.
 */
#include "frmSaleFilter.h"

#include "core/ListWindow.h"
#include "platform/MsgBox.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

frmSaleFilter::frmSaleFilter(ListWindow* target, QWidget* parent)
    : CriteriaDialog(QStringLiteral("frmSaleFilter"), QStringLiteral("销售单据过滤器"), target, parent)
{
    // SSTab1 is the base's tabMain under this form's own name, not a second tab widget.
    SSTab1 = tabMain;
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    // comparedBy(n) picks cmbOperator[n]: account 0, date 1, ID 2, then the amounts 3 to 6.
    // Address, user, sender and station have no comparison box, and the list order is the order
    // the conditions take in the SQL.
    QGridLayout* grid = buildRows(
        {
            Criterion(&chkAddress, "Address", QStringLiteral("客户地址包括字符串：")).textBox(&txtAddress).column("Address"),
            Criterion(&chkAccount, "Account", QStringLiteral("客户帐号：")).keyBox(&txtAccount).comparedBy(0).column("Account"),
            Criterion(&chkUserID, "UserID", QStringLiteral("操作员为："))
                .pickList(&cmbUserID, Sql("select * from SysUser where Status='1' order by ID"))
                .column("Sale.UserID"),
            Criterion(&chkCreateDate, "CreateDate", QStringLiteral("单据日期")).dateBox(&txtCreateDate).comparedBy(1)
                .column("Sale.CreateDate"),
            Criterion(&chkID, "ID", QStringLiteral("单据编号")).keyBox(&txtID).comparedBy(2).rightAligned().column("Sale.ID"),
            Criterion(&chkTotalMoney, "TotalMoney", QStringLiteral("单据金额")).numberBox(&txtTotalMoney).comparedBy(3)
                .rightAligned().column("TotalMoney"),
            Criterion(&chkTotalAmount, "TotalAmount", QStringLiteral("单据数量")).numberBox(&txtTotalAmount).comparedBy(4)
                .rightAligned().column("TotalAmount"),
            Criterion(&chkMoneyBalance, "MoneyBalance", QStringLiteral("欠钱金额")).numberBox(&txtMoneyBalance).comparedBy(5)
                .rightAligned().column("(TotalMoney-InMoney)"),
            Criterion(&chkContainerBalance, "ContainerBalance", QStringLiteral("欠瓶金度")).numberBox(&txtContainerBalance)
                .comparedBy(6).rightAligned().column("(TotalContainer-InContainer)"),
            Criterion(&chkSenderID, "SenderID", QStringLiteral("送水员为："))
                .pickList(&cmbSenderID, Sql("Select * from Sender where Status='1' order by ID"))
                .column("Sale.SenderID"),
            Criterion(&chkStation, "Station", QStringLiteral("所辖供水站：")).stationList(&cmbStation).column("Sale.StationID"),
        },
        cmbOperator.data(), int(cmbOperator.size()));
    grid->setColumnMinimumWidth(2, 170);
    // Only the six boxes that have a comparison start at "0". The date box does not.
    for (QLineEdit* e : {txtAccount, txtID, txtTotalMoney, txtTotalAmount, txtMoneyBalance, txtContainerBalance})
        e->setText(QStringLiteral("0"));

    auto* frames = new QHBoxLayout;
    // optionFrame fills optSearchType and optFinish, whose positions BuildFilterSQL and
    // WriteFilter read.
    frames->addWidget(optionFrame("fraSearchType", QStringLiteral("查询类型："), "optSearchType",
                                  {QStringLiteral("查询现有结果"), QStringLiteral("全新查询")}, optSearchType.data(),
                                  Qt::Vertical));
    frames->addWidget(optionFrame("fraFinish", QStringLiteral("结转状态："), "optFinish",
                                  {QStringLiteral("所有单据"), QStringLiteral("已结转单据"), QStringLiteral("未结转单据")},
                                  optFinish.data(), Qt::Vertical));
    auto* pageLay = new QVBoxLayout;
    pageLay->addLayout(grid);
    pageLay->addLayout(frames);
    finish(pageLay);
    // LoadLists runs last, once every pick list built above exists.
    Form_Load();
}

void frmSaleFilter::Form_Load() { LoadLists(); }

Sql frmSaleFilter::BuildFilterSQL() const
{
    // A new search reads all orders: there the customer's address and account are asked of Customer first,
    // through its own indexes, and the orders found by their customer. A search within the current result
    // checks the customer of each order it keeps, which is quicker on the short lists it narrows.
    const bool allOrders = optSearchType[1]->isChecked();
    Sql sql;
    for (const RowCondition& r : RowConditions()) {
        // Under a new search, a ticked address becomes " AND Sale.CustomerID IN (SELECT ID FROM
        // Customer WHERE" plus its condition plus ")".
        if (allOrders && (r.row->box == &txtAddress || r.row->box == &txtAccount))
            sql += Sql(" AND Sale.CustomerID IN (SELECT ID FROM Customer WHERE") + r.condition + ")";
        else   // the amounts are joined by " And", the rest by " AND"
            sql += Sql(r.row->input == Input::Number ? " And" : " AND") + r.condition;
    }
    // "所有单据" (optFinish[0]) adds nothing. Only the booked test names the table Sale.
    if (optFinish[1]->isChecked()) sql += " AND Sale.FinishFlag='1'";
    if (optFinish[2]->isChecked()) sql += " AND FinishFlag='0'";
    const Sql station = StationCondition();
    // An empty station condition adds nothing, not even " AND".
    if (!station.isEmpty()) sql += Sql(" AND") + station;
    return sql;
}

void frmSaleFilter::WriteFilter(ListWindow* target, const Sql& condition)
{
    // A new search replaces the filter even with an empty condition, which clears it. A search
    // within the result appends only a non-empty condition.
    if (optSearchType[1]->isChecked())
        target->curFilterSQL = condition;
    else if (!condition.isEmpty())
        target->curFilterSQL += condition;
}

void ShowSaleFilter(ListWindow* target)
{
    // The dialog lives on the stack. Its parent is the target's window, or none when target is
    // null.
    frmSaleFilter dlg(target, target ? target->window() : nullptr);
    Modal::Exec(&dlg);
}
