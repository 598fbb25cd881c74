#include "frmStoreFilter.h"

#include "core/InputCheck.h"
#include "core/ListWindow.h"
#include "core/SqlLike.h"
#include "core/mDatabase.h"
#include "platform/MsgBox.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

frmStoreFilter::frmStoreFilter(ListWindow* target, QWidget* parent)
    : CriteriaDialog(QStringLiteral("frmStoreFilter"), QStringLiteral("库存资料过滤器"), target, parent)
{
    using I = Input;
    QGridLayout* grid = buildRows(
        {
            {&chkPaperID, "PaperID", QStringLiteral("原始单据号包括字符："), I::Text, &txtPaperID},
            {&chkDetail, "Detail", QStringLiteral("备注中含字符串："), I::Text, &txtDetail},
            {&chkUserID, "UserID", QStringLiteral("操作员为："), I::List, &cmbUserID},
            {&chkCreateDate, "CreateDate", QStringLiteral("单据日期"), I::Date, &txtCreateDate, 0},
            {&chkTotalMoney, "TotalMoney", QStringLiteral("总金额"), I::Number, &txtTotalMoney, 1},
            {&chkTotalAmount, "TotalAmount", QStringLiteral("总数量"), I::Number, &txtTotalAmount, 2},
            {&chkStation, "Station", QStringLiteral("所属供水站为："), I::List, &cmbStation},
        },
        cmbOperator, 3);
    auto* pageLay = new QVBoxLayout;
    pageLay->addLayout(grid);
    pageLay->addWidget(optionFrame("fraDirection", QStringLiteral("单据类别："), "optDirection",
                                   {QStringLiteral("所有单据"), QStringLiteral("出货单据"), QStringLiteral("进货单据")},
                                   optDirection, Qt::Horizontal));
    pageLay->addWidget(optionFrame("fraFinish", QStringLiteral("结转状态："), "optFinish",
                                   {QStringLiteral("所有单据"), QStringLiteral("已结转单据"), QStringLiteral("未结转单据")},
                                   optFinish, Qt::Horizontal));
    pageLay->addWidget(optionFrame("fraSearchType", QStringLiteral("查询类型："), "optSearchType",
                                   {QStringLiteral("查询现有结果"), QStringLiteral("全新查询")}, optSearchType,
                                   Qt::Horizontal));
    finish(pageLay);
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
}

void frmStoreFilter::ShowForm()
{
    Form_Load();
    Modal::Exec(this);
}

void frmStoreFilter::Form_Load()
{
    cmbStation->clear();
    if (RecordSetPtr rs = OpenRecordset(Sql("select * from Station WHERE Status='1' order by ID")))
        for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext())
            cmbStation->addItem(rs->text(QStringLiteral("Name")), rs->toInt(QStringLiteral("ID")));
    cmbStation->setCurrentIndex(cmbStation->findData(1));
    cmbStation->hide();
    chkStation->hide();
    RefreshControl();
    cmbUserID->clear();
    if (RecordSetPtr rs = OpenRecordset(Sql("select * from SysUser where Status='1' order by ID")))
        for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext())
            cmbUserID->addItem(rs->text(QStringLiteral("Name")), rs->toInt(QStringLiteral("ID")));
    cmbUserID->setCurrentIndex(-1);
}

Sql frmStoreFilter::BuildFilterSQL() const
{
    QList<Sql> parts;
    if (chkPaperID->isChecked()) parts << ContainsText(QStringLiteral("PaperID"), txtPaperID->text().trimmed());
    if (chkDetail->isChecked()) parts << ContainsText(QStringLiteral("Detail"), txtDetail->text().trimmed());
    if (chkUserID->isChecked())
        parts << Sql(" UserID=?", {cmbUserID->currentIndex() >= 0 ? cmbUserID->currentData().toLongLong() : qint64(0)});
    if (chkCreateDate->isChecked())
        parts << Sql(QStringLiteral(" CreateDate") + comparison(cmbOperator[0]) + QStringLiteral("?"),
                     {ParseInputDate(txtCreateDate->text())});
    if (chkTotalMoney->isChecked())
        parts << Sql(QStringLiteral(" TotalMoney") + comparison(cmbOperator[1]) + QStringLiteral("?"),
                     {NumberValue(txtTotalMoney->text()).toVariant()});
    if (chkTotalAmount->isChecked())
        parts << Sql(QStringLiteral(" TotalAmount") + comparison(cmbOperator[2]) + QStringLiteral("?"),
                     {NumberValue(txtTotalAmount->text()).toVariant()});
    if (optDirection[1]->isChecked()) parts << Sql(" Direction='1'");
    if (optDirection[2]->isChecked()) parts << Sql(" Direction='0'");
    if (optFinish[1]->isChecked()) parts << Sql(" FinishFlag='1'");
    if (optFinish[2]->isChecked()) parts << Sql(" FinishFlag='0'");
    if (chkStation->isChecked() && cmbStation->currentIndex() >= 0) {
        const qint64 station = cmbStation->currentData().toLongLong();
        if (station != GetMinValue(QStringLiteral("Station"), QStringLiteral("ID")))
            parts << Sql(" StationID=?", {station});
    }
    Sql out;
    for (const Sql& p : parts) {
        if (!out.text().isEmpty()) out += " AND ";
        out += p;
    }
    return out;
}

void frmStoreFilter::WriteFilter(ListWindow* target, const Sql& condition)
{
    WriteWhereFilter(target->curFilterSQL, condition, optSearchType[1]->isChecked());
}
