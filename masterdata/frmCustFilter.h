#pragma once
// The customer filter: the operator ticks conditions on customers, and "确认" writes them as a WHERE part into
// curFilterSQL of the list window it was opened for, replacing that filter or narrowing it. The caller
// refreshes its list afterwards; "取消" writes nothing.
//
// The columns are qualified with columnPrefix (empty for the customer list, "b." where the customer table is
// joined under that alias), so a criterion names the customer's column even when another table has one of
// the same name.
#include "core/CriteriaDialog.h"
#include <QString>

class ListWindow;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class frmCustFilter : public CriteriaDialog {
    Q_OBJECT
public:
    explicit frmCustFilter(ListWindow* target, const QString& columnPrefix = QString(), QWidget* parent = nullptr);

    QCheckBox* chkAccount = nullptr;
    QCheckBox* chkName = nullptr;
    QCheckBox* chkPhone = nullptr;
    QCheckBox* chkCustType = nullptr;
    QCheckBox* chkCreateDate = nullptr;
    QCheckBox* chkAddress = nullptr;
    QCheckBox* chkTotalBuyMoney = nullptr;
    QCheckBox* chkTotalDebt = nullptr;
    QCheckBox* chkStation = nullptr;
    // 0 account, 1 opening date, 2 purchases total, 3 debt total.
    QComboBox* cmbOperator[4] = {};
    QLineEdit* txtAccount = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtPhone = nullptr;
    QComboBox* cmbCustType = nullptr;
    QLineEdit* txtCreateDate = nullptr;
    QLineEdit* txtAddress = nullptr;
    QLineEdit* txtTotalBuyMoney = nullptr;
    QLineEdit* txtTotalDebt = nullptr;
    QComboBox* cmbStation = nullptr;
    // 0 所有帐户, 1 有效帐户, 2 无效帐户.
    QRadioButton* optStatus[3] = {};
    // 0 查询现有结果 (narrow the current filter), 1 全新查询 (replace it).
    QRadioButton* optSearchType[2] = {};

    // The condition of the ticked criteria and the account state (empty when none applies). Assumes the
    // account and date boxes hold valid texts.
    Sql BuildFilterSQL() const override;

protected:
    void WriteFilter(ListWindow* target, const Sql& condition) override;

private:
    void Form_Load();
    QString column(const char* name) const { return mPrefix + QLatin1String(name); }

    QString mPrefix;
};

// Shows the customer filter modally for target; on "确认" it writes target->curFilterSQL. The caller refreshes.
void ShowCustFilter(ListWindow* target, const QString& columnPrefix = QString());
