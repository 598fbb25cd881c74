#pragma once
// The period report "查询结果": the orders of a date range summed per day or per month, for all orders, one
// customer or one delivery man. There is one such window; the report command sets its members and shows it
// maximised, and it stays open while other child windows are active.
//
// Report types: 0 day / all orders, 1 day / one customer, 2 day / one delivery man, 3 to 5 the same by month.
#include "core/ListWindow.h"
#include <QDate>

class frmReport : public ListWindow {
    Q_OBJECT
public:
    static frmReport* instance();   // created on first use, lives for the whole run

    // Set by the report command before the window is shown.
    int curReportType = 0;
    QDate curReportStart;
    QDate curReportEnd;
    int curStationID = 1;           // 1: all stations
    int mCurID = 0;                 // customer ID (types 1, 4) or delivery man ID (types 2, 5)

    QString curReportCaption;       // grid caption, page header and chart header

    bool isMonthReport() const { return curReportType >= 3 && curReportType <= 5; }
    // The report's own filter: its WHERE clause with the range, the station and the subject.
    Sql baseFilter() const;

public slots:
    void Form_Load() override;
    void ShowFilter() override;
    void PrintSale() override { PrintReport(); }
    void dbgMain_DblClick() override {}

    void SetMyReportCaption();
    // The total of one column over the report's rows as text; "0" without rows.
    QString GetColTotalValue(int col) const;

protected:
    void SetQueryParts() override;
    void ShowTotal() override;
    void printFailed(bool preview) override;

private:
    explicit frmReport(QWidget* parent = nullptr);
    // The select list and FROM; the FROM joins Customer when the added filter names its columns.
    Sql shortSQL(bool withCustomer) const;
    void setColumnsForType();

    Sql mAddedFilter;   // what the sale filter's searches added to the report's own filter
};
