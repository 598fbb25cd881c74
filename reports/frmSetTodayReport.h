#pragma once
// "帐目盘点": the day report's date dialog. OK reads the date (and the station, hidden and always 1) into
// the dialog and its window, and builds the report into xayReport, which the window's grid shows.
#include <QDate>
#include <QDialog>

class DayReportModel;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class frmTodayReport;

class frmSetTodayReport : public QDialog {
    Q_OBJECT
public:
    explicit frmSetTodayReport(frmTodayReport* window, QWidget* parent = nullptr);

    QDate ReportDate;
    qint64 curStationID = 1;
    DayReportModel* xayReport = nullptr;   // kept by the dialog, shown by the window's grid

    // Builds the report of ReportDate and curStationID into xayReport and shows it in the window's grid.
    // False when a query failed (its box has been shown; the table is then empty).
    bool GetTodayReport();

    QLabel* Image2 = nullptr;
    QLabel* Label2 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtDate = nullptr;
    QLabel* lblStation = nullptr;
    QComboBox* cmbStation = nullptr;
    QProgressBar* pgbMain = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    // Each showing starts again at today's date, inputs enabled.
    void Form_Load();
    void txtDate_Change();
    void btnOk_Click();
    void btnCancel_Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    frmTodayReport* mWindow;
};
