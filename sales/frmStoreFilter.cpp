/*
 * Lets the operator filter the stock document list. The constructor builds one row per criterion
 * with buildRows, plus option frames for direction, posting state and search type. BuildFilterSQL
 * adds the direction, posting and station conditions to the standard ones and joins them with AND.
 * WriteFilter stores the result in the target list's curFilterSQL, and passes along whether 全新查询
 * is chosen.
 */
#include "frmStoreFilter.h"

#include "core/ListWindow.h"
#include "platform/MsgBox.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

frmStoreFilter::frmStoreFilter(ListWindow* target, QWidget* parent)
    : CriteriaDialog(QStringLiteral("frmStoreFilter"), QStringLiteral("库存资料过滤器"), target, parent)
{
    QGridLayout* grid = buildRows(
        {
            Criterion(&chkPaperID, "PaperID", QStringLiteral("原始单据号包括字符：")).textBox(&txtPaperID).column("PaperID"),
            Criterion(&chkDetail, "Detail", QStringLiteral("备注中含字符串：")).textBox(&txtDetail).column("Detail"),
            Criterion(&chkUserID, "UserID", QStringLiteral("操作员为："))
                .pickList(&cmbUserID, Sql("select * from SysUser where Status='1' order by ID"))
                .column("UserID"),
            Criterion(&chkCreateDate, "CreateDate", QStringLiteral("单据日期")).dateBox(&txtCreateDate).comparedBy(0)
                .column("CreateDate"),
            Criterion(&chkTotalMoney, "TotalMoney", QStringLiteral("总金额")).numberBox(&txtTotalMoney).comparedBy(1)
                .column("TotalMoney"),
            Criterion(&chkTotalAmount, "TotalAmount", QStringLiteral("总数量")).numberBox(&txtTotalAmount).comparedBy(2)
                .column("TotalAmount"),
            Criterion(&chkStation, "Station", QStringLiteral("所属供水站为：")).stationList(&cmbStation).column("StationID"),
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
    // The dialog is fixed at its natural size, but never narrower than 460 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
}

void frmStoreFilter::ShowForm()
{
    // Lists are loaded and controls refreshed before the dialog is shown.
    Form_Load();
    Modal::Exec(this);
}

void frmStoreFilter::Form_Load()
{
    LoadLists();
    RefreshControl();
}

Sql frmStoreFilter::BuildFilterSQL() const
{
    QList<Sql> parts = StandardConditions();
    // Index 0 (所有单据) adds no condition. Index 1 (出货单据) matches Direction '1', the same code
    // DirectionText shows as an issue.
    if (optDirection[1]->isChecked()) parts << Sql(" Direction='1'");
    if (optDirection[2]->isChecked()) parts << Sql(" Direction='0'");
    // 已结转 matches FinishFlag '1' and 未结转 matches '0'; 所有单据 adds nothing.
    if (optFinish[1]->isChecked()) parts << Sql(" FinishFlag='1'");
    if (optFinish[2]->isChecked()) parts << Sql(" FinishFlag='0'");
    const Sql station = StationCondition();
    // An empty station condition is left out, so it never adds a bare AND.
    if (!station.isEmpty()) parts << station;
    return JoinedByAnd(parts);
}

void frmStoreFilter::WriteFilter(ListWindow* target, const Sql& condition)
{
    WriteWhereFilter(target->curFilterSQL, condition, optSearchType[1]->isChecked());
}
