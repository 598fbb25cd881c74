#include "frmCustFilter.h"

#include "core/InputCheck.h"
#include "core/ListWindow.h"
#include "core/SqlLike.h"
#include "core/mDatabase.h"
#include "platform/MsgBox.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <limits>

frmCustFilter::frmCustFilter(ListWindow* target, const QString& columnPrefix, QWidget* parent)
    : CriteriaDialog(QStringLiteral("frmCustFilter"), QStringLiteral("客户资料过滤器"), target, parent), mPrefix(columnPrefix)
{
    using I = Input;
    QGridLayout* grid = buildRows(
        {
            {&chkAccount, "Account", QStringLiteral("顾客帐户"), I::Key, &txtAccount, 0},
            {&chkName, "Name", QStringLiteral("顾客姓名字符串包含："), I::Text, &txtName},
            {&chkPhone, "Phone", QStringLiteral("联系电话字符串包含："), I::Text, &txtPhone},
            {&chkCustType, "CustType", QStringLiteral("用户类型为："), I::List, &cmbCustType, -1, 1},
            {&chkCreateDate, "CreateDate", QStringLiteral("开户日期"), I::Date, &txtCreateDate, 1},
            {&chkAddress, "Address", QStringLiteral("联系地址字符串包含："), I::Text, &txtAddress},
            {&chkTotalBuyMoney, "TotalBuyMoney", QStringLiteral("购水总额"), I::Number, &txtTotalBuyMoney, 2},
            {&chkTotalDebt, "TotalDebt", QStringLiteral("欠款总额"), I::Number, &txtTotalDebt, 3},
            {&chkStation, "Station", QStringLiteral("所属供水站为："), I::List, &cmbStation},
        },
        cmbOperator, 4);
    cmbCustType->addItems({QStringLiteral("未开户客户"), QStringLiteral("已开户客户"), QStringLiteral("开户大客户"),
                           QStringLiteral("托管户"), QStringLiteral("其它")});
    cmbCustType->setCurrentIndex(-1);
    // The two totals take no part: their boxes can never be ticked.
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
    Form_Load();
}

void frmCustFilter::Form_Load()
{
    cmbStation->clear();
    if (RecordSetPtr rs = OpenRecordset(Sql("select * from Station WHERE Status='1' order by ID"))) {
        for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext())
            cmbStation->addItem(rs->text(QStringLiteral("Name")), rs->toInt(QStringLiteral("ID")));
    }
    cmbStation->setCurrentIndex(cmbStation->findData(qint64(1)));
    // The station criterion is not offered.
    chkStation->hide();
    cmbStation->hide();
    RefreshControl();
}

Sql frmCustFilter::BuildFilterSQL() const
{
    Sql c;
    const auto add = [&c](const Sql& part) {
        if (!c.isEmpty()) c += " AND ";
        c += part;
    };
    if (chkAccount->isChecked()) {
        qint64 account = 0;
        ParseKey(txtAccount->text(), std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), &account);
        add(Sql(QLatin1Char(' ') + column("Account") + comparison(cmbOperator[0]) + QLatin1Char('?'), {account}));
    }
    // Names, telephone numbers and addresses are found whatever the letter case, on every engine.
    if (chkName->isChecked()) add(ContainsText(column("Name"), txtName->text().trimmed(), LetterCase::Ignored));
    if (chkPhone->isChecked()) add(ContainsText(column("Phone"), txtPhone->text().trimmed(), LetterCase::Ignored));
    if (chkCustType->isChecked())
        add(Sql(QLatin1Char(' ') + column("CustType") + QStringLiteral("=?"), {cmbCustType->currentIndex()}));
    if (chkCreateDate->isChecked())
        add(Sql(QLatin1Char(' ') + column("CreateDate") + comparison(cmbOperator[1]) + QLatin1Char('?'),
                {ParseInputDate(txtCreateDate->text())}));
    if (chkAddress->isChecked()) add(ContainsText(column("Address"), txtAddress->text().trimmed(), LetterCase::Ignored));
    if (optStatus[1]->isChecked()) add(Sql(QLatin1Char(' ') + column("Status") + QStringLiteral("='1'")));
    if (optStatus[2]->isChecked()) add(Sql(QLatin1Char(' ') + column("Status") + QStringLiteral("='0'")));
    return c;
}

void frmCustFilter::WriteFilter(ListWindow* target, const Sql& condition)
{
    WriteWhereFilter(target->curFilterSQL, condition, optSearchType[1]->isChecked());
}

void ShowCustFilter(ListWindow* target, const QString& columnPrefix)
{
    frmCustFilter dlg(target, columnPrefix);
    Modal::Exec(&dlg);
}
