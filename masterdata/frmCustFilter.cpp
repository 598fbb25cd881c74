/*
 * Builds the customer filter dialog on CriteriaDialog. The constructor describes each criterion
 * (its checkbox, input box, optional comparison combo and qualified column) and hands them to
 * buildRows, then adds the account-state and search-type radio groups beside the grid.
 * BuildFilterSQL joins the base class's standard conditions with the account-state condition, and
 * WriteFilter hands the result to the target window's curFilterSQL. ShowCustFilter runs the dialog
 * modally.
 */
#include "frmCustFilter.h"

#include "core/ListWindow.h"
#include "platform/MsgBox.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

frmCustFilter::frmCustFilter(ListWindow* target, const QString& columnPrefix, QWidget* parent)
    : CriteriaDialog(QStringLiteral("frmCustFilter"), QStringLiteral("客户资料过滤器"), target, parent), mPrefix(columnPrefix)
{
    // comparedBy(n) picks cmbOperator[n], and the four comparisons use the 4 combos passed below.
    // column() puts mPrefix before the name: "b." gives "b.Account".
    QGridLayout* grid = buildRows(
        {
            Criterion(&chkAccount, "Account", QStringLiteral("顾客帐户")).keyBox(&txtAccount).comparedBy(0).column(column("Account")),
            Criterion(&chkName, "Name", QStringLiteral("顾客姓名字符串包含：")).textBox(&txtName).column(column("Name")),
            Criterion(&chkPhone, "Phone", QStringLiteral("联系电话字符串包含：")).textBox(&txtPhone).column(column("Phone")),
            Criterion(&chkCustType, "CustType", QStringLiteral("用户类型为：")).pickList(&cmbCustType, Sql(), 1)
                .column(column("CustType")),
            Criterion(&chkCreateDate, "CreateDate", QStringLiteral("开户日期")).dateBox(&txtCreateDate).comparedBy(1)
                .column(column("CreateDate")),
            Criterion(&chkAddress, "Address", QStringLiteral("联系地址字符串包含：")).textBox(&txtAddress).column(column("Address")),
            // The two totals take no part: their boxes can never be ticked.
            Criterion(&chkTotalBuyMoney, "TotalBuyMoney", QStringLiteral("购水总额")).numberBox(&txtTotalBuyMoney).comparedBy(2),
            Criterion(&chkTotalDebt, "TotalDebt", QStringLiteral("欠款总额")).numberBox(&txtTotalDebt).comparedBy(3),
            // The station criterion is not offered.
            Criterion(&chkStation, "Station", QStringLiteral("所属供水站为：")).stationList(&cmbStation),
        },
        cmbOperator, 4);
    // The type's index is its value.
    const QStringList types{QStringLiteral("未开户客户"), QStringLiteral("已开户客户"), QStringLiteral("开户大客户"),
                            QStringLiteral("托管户"), QStringLiteral("其它")};
    // Each type's data is its index, 0 to 4, matching the CustType values. Index -1 leaves no type
    // chosen.
    for (int i = 0; i < types.size(); ++i) cmbCustType->addItem(types[i], i);
    cmbCustType->setCurrentIndex(-1);
    // Disabled, so these two stay unticked.
    chkTotalBuyMoney->setEnabled(false);
    chkTotalDebt->setEnabled(false);
    auto* side = new QVBoxLayout;
    side->addWidget(optionFrame("fraStatus", QStringLiteral("帐户状态："), "optStatus",
                                {QStringLiteral("所有帐户"), QStringLiteral("有效帐户"), QStringLiteral("无效帐户")}, optStatus,
                                Qt::Vertical));
    side->addWidget(optionFrame("fraSearchType", QStringLiteral("查询类型："), "optSearchType",
                                {QStringLiteral("查询现有结果"), QStringLiteral("全新查询")}, optSearchType, Qt::Vertical));
    side->addStretch();
    auto* pageLay = new QHBoxLayout;
    pageLay->addLayout(grid);
    pageLay->addSpacing(12);
    pageLay->addLayout(side);
    finish(pageLay);
    // Runs only after finish(), so every control it fills already exists.
    Form_Load();
}

void frmCustFilter::Form_Load()
{
    // The lists are filled before RefreshControl sets the controls' state.
    LoadLists();
    RefreshControl();
}

Sql frmCustFilter::BuildFilterSQL() const
{
    QList<Sql> parts = StandardConditions();
    // 有效帐户 adds Status='1', 无效帐户 adds Status='0', and 所有帐户 adds nothing. Each part starts with a
    // space so it can follow another clause.
    if (optStatus[1]->isChecked()) parts << Sql(QLatin1Char(' ') + column("Status") + QStringLiteral("='1'"));
    if (optStatus[2]->isChecked()) parts << Sql(QLatin1Char(' ') + column("Status") + QStringLiteral("='0'"));
    return JoinedByAnd(parts);
}

void frmCustFilter::WriteFilter(ListWindow* target, const Sql& condition)
{
    // The third argument is true when 全新查询 is checked, the choice that replaces the current
    // filter.
    WriteWhereFilter(target->curFilterSQL, condition, optSearchType[1]->isChecked());
}

void ShowCustFilter(ListWindow* target, const QString& columnPrefix)
{
    // The dialog lives on the stack and is gone once Exec returns.
    frmCustFilter dlg(target, columnPrefix);
    Modal::Exec(&dlg);
}
