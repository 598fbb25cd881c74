#include "frmSaleFilter.h"

#include "core/Focus.h"
#include "core/InputCheck.h"
#include "core/SqlLike.h"
#include "core/ListWindow.h"
#include "core/frmPickDate.h"
#include "core/mDatabase.h"
#include "platform/MsgBox.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The number a text begins with (blanks, an optional sign, digits and an optional fraction); 0 when it
// begins with none. "12abc" gives 12.
Currency LeadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) ++i;
    const int digitsFrom = i;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) ++i;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) ++i;
    }
    Currency c;
    if (i == digitsFrom || !Currency::parse(t.left(i), &c)) return Currency();
    return c;
}

// A number bound as the engines compare it best: a whole number as an integer, else as a decimal.
QVariant NumberValueOf(Currency c)
{
    return c.isWhole() ? QVariant(qint64(c.raw() / Currency::Scale)) : c.toVariant();
}

// A typed amount bound as a decimal; a text that is no number (the box's check refuses it) as typed.
QVariant TypedNumber(const QString& text)
{
    Currency c;
    return ParseNumber(text, &c) ? NumberValueOf(c) : QVariant(text.trimmed());
}

// The bound ID of a pick list's chosen entry; 0 when none is chosen.
qint64 ChosenID(const QComboBox* list)
{
    return list->currentIndex() < 0 ? 0 : list->currentData().toLongLong();
}

void FillList(QComboBox* list, const Sql& sql)
{
    list->clear();
    if (RecordSetPtr rs = OpenRecordset(sql))
        for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext())
            list->addItem(rs->text(QStringLiteral("Name")), rs->toInt(QStringLiteral("ID")));
    list->setCurrentIndex(-1);
}

}  // namespace

frmSaleFilter::frmSaleFilter(ListWindow* target, QWidget* parent)
    : CriteriaDialog(QStringLiteral("frmSaleFilter"), QStringLiteral("销售单据过滤器"), target, parent)
{
    SSTab1 = tabMain;
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    using I = Input;
    QGridLayout* grid = buildRows(
        {
            {&chkAddress, "Address", QStringLiteral("客户地址包括字符串："), I::Text, &txtAddress},
            {&chkAccount, "Account", QStringLiteral("客户帐号："), I::Key, &txtAccount, 0},
            {&chkUserID, "UserID", QStringLiteral("操作员为："), I::List, &cmbUserID},
            {&chkCreateDate, "CreateDate", QStringLiteral("单据日期"), I::Date, &txtCreateDate, 1},
            {&chkID, "ID", QStringLiteral("单据编号"), I::Key, &txtID, 2, -1, true},
            {&chkTotalMoney, "TotalMoney", QStringLiteral("单据金额"), I::Number, &txtTotalMoney, 3, -1, true},
            {&chkTotalAmount, "TotalAmount", QStringLiteral("单据数量"), I::Number, &txtTotalAmount, 4, -1, true},
            {&chkMoneyBalance, "MoneyBalance", QStringLiteral("欠钱金额"), I::Number, &txtMoneyBalance, 5, -1, true},
            {&chkContainerBalance, "ContainerBalance", QStringLiteral("欠瓶金度"), I::Number, &txtContainerBalance, 6,
             -1, true},
            {&chkSenderID, "SenderID", QStringLiteral("送水员为："), I::List, &cmbSenderID},
            {&chkStation, "Station", QStringLiteral("所辖供水站："), I::List, &cmbStation},
        },
        cmbOperator.data(), int(cmbOperator.size()));
    grid->setColumnMinimumWidth(2, 170);
    for (QLineEdit* e : {txtAccount, txtID, txtTotalMoney, txtTotalAmount, txtMoneyBalance, txtContainerBalance})
        e->setText(QStringLiteral("0"));

    auto* frames = new QHBoxLayout;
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
    Form_Load();
}

void frmSaleFilter::Form_Load()
{
    FillList(cmbStation, Sql("select * from Station WHERE Status='1' order by ID"));
    cmbStation->setCurrentIndex(cmbStation->findData(1));
    cmbStation->hide();
    chkStation->hide();
    FillList(cmbUserID, Sql("select * from SysUser where Status='1' order by ID"));
    FillList(cmbSenderID, Sql("Select * from Sender where Status='1' order by ID"));
}

Sql frmSaleFilter::BuildFilterSQL() const
{
    Sql sql;
    const auto comparison = [this](int n) { return CriteriaDialog::comparison(cmbOperator[size_t(n)]); };
    // A new search reads all orders: there the customer's address and account are asked of Customer first,
    // through its own indexes, and the orders found by their customer. A search within the current result
    // checks the customer of each order it keeps, which is quicker on the short lists it narrows.
    const bool allOrders = optSearchType[1]->isChecked();
    const auto customer = [allOrders](const Sql& condition) {
        return allOrders ? Sql(" AND Sale.CustomerID IN (SELECT ID FROM Customer WHERE") + condition + ")"
                         : Sql(" AND") + condition;
    };
    if (chkAddress->isChecked()) sql += customer(ContainsText(QStringLiteral("Address"), txtAddress->text().trimmed()));
    if (chkAccount->isChecked())
        sql += customer(Sql(QStringLiteral(" Account") + comparison(0) + QStringLiteral("?"), {TypedNumber(txtAccount->text())}));
    if (chkUserID->isChecked()) sql += Sql(" AND Sale.UserID=?", {ChosenID(cmbUserID)});
    if (chkCreateDate->isChecked()) {
        const QDate d = ParseInputDate(txtCreateDate->text());
        sql += Sql(QStringLiteral(" AND Sale.CreateDate") + comparison(1) + QStringLiteral("?"),
                   {d.isValid() ? QVariant(d) : QVariant(txtCreateDate->text())});
    }
    if (chkID->isChecked())
        sql += Sql(QStringLiteral(" AND Sale.ID") + comparison(2) + QStringLiteral("?"),
                   {NumberValueOf(LeadingNumber(txtID->text()))});
    const struct {
        QCheckBox* chk;
        const char* expression;
        int op;
        QLineEdit* box;
    } amounts[] = {
        {chkTotalMoney, " And TotalMoney", 3, txtTotalMoney},
        {chkTotalAmount, " And TotalAmount", 4, txtTotalAmount},
        {chkMoneyBalance, " And (TotalMoney-InMoney)", 5, txtMoneyBalance},
        {chkContainerBalance, " And (TotalContainer-InContainer)", 6, txtContainerBalance},
    };
    for (const auto& a : amounts)
        if (a.chk->isChecked())
            sql += Sql(QString::fromLatin1(a.expression) + comparison(a.op) + QStringLiteral("?"), {TypedNumber(a.box->text())});
    if (chkSenderID->isChecked()) sql += Sql(" AND Sale.SenderID=?", {ChosenID(cmbSenderID)});
    if (optFinish[1]->isChecked()) sql += " AND Sale.FinishFlag='1'";
    if (optFinish[2]->isChecked()) sql += " AND FinishFlag='0'";
    if (chkStation->isChecked()) {
        const qint64 station = ChosenID(cmbStation);
        if (station != GetMinValue(QStringLiteral("Station"), QStringLiteral("ID")))
            sql += Sql(" AND Sale.StationID=?", {station});
    }
    return sql;
}

void frmSaleFilter::WriteFilter(ListWindow* target, const Sql& condition)
{
    if (optSearchType[1]->isChecked())
        target->curFilterSQL = condition;
    else if (!condition.isEmpty())
        target->curFilterSQL += condition;
}

void ShowSaleFilter(ListWindow* target)
{
    frmSaleFilter dlg(target, target ? target->window() : nullptr);
    Modal::Exec(&dlg);
}
