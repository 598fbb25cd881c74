#pragma once
// The report parameter dialog "报表参数设置": the date range and, by report type, the customer's account or
// the delivery man. OK leaves it hidden with mResult set, so that the report command reads its entries.
#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class frmReport;

class frmSetReport : public QDialog {
    Q_OBJECT
public:
    explicit frmSetReport(QWidget* parent = nullptr);

    int curReportType = 0;          // set before Form_Load
    bool mResult = false;

    QGroupBox* fraParam = nullptr;
    QLineEdit* txtStartDate = nullptr;
    QPushButton* btnPickStart = nullptr;
    QLineEdit* txtEndDate = nullptr;
    QPushButton* btnPickEnd = nullptr;
    QLineEdit* txtAccount = nullptr;
    QComboBox* cmbSender = nullptr;
    QLabel* lblStation = nullptr;
    QComboBox* cmbStation = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // Hands the entries to the report window (after OK): type, subject, range and station.
    void HandOver(frmReport* report) const;

public slots:
    void Form_Load();
    void RefreshControl();
    void btnOk_Click();
    void btnCancel_Click();
    void btnPickStart_Click();
    void btnPickEnd_Click();
    bool txtStartDate_Validate();
    bool txtEndDate_Validate();
    bool txtAccount_Validate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool validateDate(QLineEdit* box);
};

// The report command of a type (0 to 5): the parameter dialog, then, after OK, the report window shown
// maximised as a child of the main window.
void RunPeriodReport(int type);
