#pragma once
// The stock document filter "库存资料过滤器": builds a condition from the ticked criteria and the two option
// frames and writes it into the stock document list's filter, either refining the filter in force
// ("查询现有结果") or replacing it ("全新查询"). Cancel and the close box write nothing. Every opening starts
// with nothing ticked.
#include "core/CriteriaDialog.h"

class ListWindow;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class frmStoreFilter : public CriteriaDialog {
    Q_OBJECT
public:
    // target: the list window whose curFilterSQL the dialog writes (the active child window that opened it).
    frmStoreFilter(ListWindow* target, QWidget* parent = nullptr);

    // Loads the dialog and shows it modally; returns when it has closed.
    void ShowForm();

    QCheckBox* chkPaperID = nullptr;
    QLineEdit* txtPaperID = nullptr;
    QCheckBox* chkDetail = nullptr;
    QLineEdit* txtDetail = nullptr;
    QCheckBox* chkUserID = nullptr;
    QComboBox* cmbUserID = nullptr;
    QCheckBox* chkCreateDate = nullptr;
    QLineEdit* txtCreateDate = nullptr;
    QCheckBox* chkTotalMoney = nullptr;
    QLineEdit* txtTotalMoney = nullptr;
    QCheckBox* chkTotalAmount = nullptr;
    QLineEdit* txtTotalAmount = nullptr;
    QComboBox* cmbOperator[3] = {nullptr, nullptr, nullptr};   // date, money, quantity
    QRadioButton* optDirection[3] = {nullptr, nullptr, nullptr};
    QRadioButton* optFinish[3] = {nullptr, nullptr, nullptr};
    QCheckBox* chkStation = nullptr;
    QComboBox* cmbStation = nullptr;
    QRadioButton* optSearchType[2] = {nullptr, nullptr};

    // The condition of the ticked criteria joined by " AND "; empty when nothing applies.
    Sql BuildFilterSQL() const override;

public slots:
    void Form_Load();

protected:
    void WriteFilter(ListWindow* target, const Sql& condition) override;
};
