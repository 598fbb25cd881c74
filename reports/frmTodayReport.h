#pragma once
// "实时盘点": the day report window. It shows the report that its date dialog builds, prints it, lets the
// operator choose another day ("设定日期") and carries the day closing (FinishToday). It runs no list query of
// its own: refreshing only lays the grid out again.
#include "core/ListWindow.h"
#include <QDate>

class frmSetTodayReport;

class frmTodayReport : public ListWindow {
    Q_OBJECT
public:
    explicit frmTodayReport(QWidget* parent = nullptr);
    static frmTodayReport* instance();

    QDate ReportDate;
    qint64 curStationID = 1;

    frmSetTodayReport* dialog() const { return mDialog; }
    // The grid caption: station name + date + "日盘点表".
    QString reportCaption() const;

public slots:
    void Form_Load() override;
    void DataRefresh() override;
    void ShowFilter() override;
    void PrintPreview() override;
    void PrintReport() override;
    void PrintSale() override;
    void FinishToday() override;

protected:
    void SetQueryParts() override {}
    void SetMyDBGrid() override;

private:
    // The date dialog, then the grid laid out for what it set.
    void AskDate();
    void printReport(bool preview);
    QString stationName() const;

    frmSetTodayReport* mDialog = nullptr;
};
