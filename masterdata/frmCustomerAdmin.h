#pragma once
// The customer list "客户管理": every customer, active and disabled (struck through on the tool-tip colour).
// New and edit open the customer editor; "delete" switches a customer off or on again; the filter writes
// curFilterSQL, which stays for the whole run while the sort goes back to ID order at each opening.
#include "core/ListWindow.h"

class frmCustomerAdmin : public ListWindow {
    Q_OBJECT
public:
    // The one customer list of the run, created on first use.
    static frmCustomerAdmin* instance();
    explicit frmCustomerAdmin(QWidget* parent = nullptr);

public slots:
    void AddNew() override;
    void EditData() override;
    void DeleteData() override;
    void ShowFilter() override;

protected:
    void SetQueryParts() override;
    void SetMyDBGrid() override;
    void dbgMain_FetchRowStyle(int bookmark, DataGrid::RowStyle& style) override;
    void printFailed(bool preview) override;

private:
    const RecordSet* mStatusOf = nullptr;   // the result mStatusCol belongs to
    int mStatusCol = -1;
};
