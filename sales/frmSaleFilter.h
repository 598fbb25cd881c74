#pragma once
// The sale-ledger filter "销售单据过滤器": criteria over the orders, turned into a condition that is written
// into curFilterSQL of the window that opened it, replacing its filter (a new search) or appended to it (a
// search within the current result). The ledgers and the period report show it from their ShowFilter and
// refresh themselves afterwards, whatever button closed it.
//
// The condition's conditions each begin with " AND " or " And " and name the columns bare (Address, Account,
// TotalMoney, ...) or with the table Sale, so the caller's query must join Sale with Customer and already be
// inside its WHERE clause (a new search asks Customer for the address and account in a subquery). Every value
// is bound; only a comparison from the fixed list enters the text.
#include "core/CriteriaDialog.h"
#include <array>

class ListWindow;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

class frmSaleFilter : public CriteriaDialog {
    Q_OBJECT
public:
    // target: the window whose curFilterSQL OK writes (nullptr: OK writes nothing).
    explicit frmSaleFilter(ListWindow* target, QWidget* parent = nullptr);

    QTabWidget* SSTab1 = nullptr;
    QCheckBox* chkAddress = nullptr;
    QCheckBox* chkAccount = nullptr;
    QCheckBox* chkUserID = nullptr;
    QCheckBox* chkCreateDate = nullptr;
    QCheckBox* chkID = nullptr;
    QCheckBox* chkTotalMoney = nullptr;
    QCheckBox* chkTotalAmount = nullptr;
    QCheckBox* chkMoneyBalance = nullptr;
    QCheckBox* chkContainerBalance = nullptr;
    QCheckBox* chkSenderID = nullptr;
    QCheckBox* chkStation = nullptr;
    // 0 account, 1 date, 2 order number, 3 order total, 4 quantity, 5 money owed, 6 bottles owed.
    std::array<QComboBox*, 7> cmbOperator{};
    QLineEdit* txtAddress = nullptr;
    QLineEdit* txtAccount = nullptr;
    QLineEdit* txtCreateDate = nullptr;
    QLineEdit* txtID = nullptr;
    QLineEdit* txtTotalMoney = nullptr;
    QLineEdit* txtTotalAmount = nullptr;
    QLineEdit* txtMoneyBalance = nullptr;
    QLineEdit* txtContainerBalance = nullptr;
    QComboBox* cmbUserID = nullptr;
    QComboBox* cmbSenderID = nullptr;
    QComboBox* cmbStation = nullptr;
    std::array<QRadioButton*, 2> optSearchType{};   // 0 "查询现有结果", 1 "全新查询"
    std::array<QRadioButton*, 3> optFinish{};       // 0 "所有单据", 1 "已结转单据", 2 "未结转单据"

    // The condition of the ticked criteria, in their fixed order; empty when none applies.
    Sql BuildFilterSQL() const override;

protected:
    void WriteFilter(ListWindow* target, const Sql& condition) override;

private:
    void Form_Load();
};

// Shows the filter for a window modally; OK leaves the window's curFilterSQL written (the caller refreshes).
void ShowSaleFilter(ListWindow* target);
