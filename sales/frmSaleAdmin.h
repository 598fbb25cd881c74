#pragma once
// The sales ledger "销售开票": the central list of orders, open for the whole run. It offers every ledger
// operation, all twelve balance operations, and the deletion of one open order or of every open order.
#include "LedgerWindow.h"

class frmSaleAdmin : public LedgerWindow {
    Q_OBJECT
public:
    // The one sales ledger of the run, created on first use.
    static frmSaleAdmin* instance();
    // The ledger's settings (columns, totals, owed text, colours, rules).
    static Settings SaleAdminSettings();

public slots:
    void DeleteData() override;
    void DeleteAll() override;

protected:
    explicit frmSaleAdmin(QWidget* parent = nullptr);
    // Closing is refused unless the main window is closing or the operator lacks the sales right.
    void closeEvent(QCloseEvent* e) override;
};
