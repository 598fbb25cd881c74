#pragma once
// The customer picker: lists the rows of a query over Customer; OK hands the chosen ID back in gSelCustomerID.
#include "Sql.h"
#include <QDialog>

class QPushButton;
class QTableWidget;

class frmSelCustomer : public QDialog {
    Q_OBJECT
public:
    explicit frmSelCustomer(QWidget* parent = nullptr);

    Sql mCurSQL;   // the query whose rows are listed; set before the picker is shown

    QTableWidget* dbgMain = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    void Form_Load();
    void btnOk_Click();
    void btnCancel_Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool mLoaded = false;
};

// Shows the picker over the query; the chosen customer's ID, or 0 when none was chosen.
long SelectCustomer(const Sql& sql);
