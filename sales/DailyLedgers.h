#pragma once
// The ledgers of the day's work, each a ledger window set up by its settings table alone:
//   frmMoneyAdmin      "销售收款"  payments: the money columns and the four money operations;
//   frmAmountAdmin     "销售发货"  deliveries: quantities and bottles, the four delivery operations;
//   frmContainerAdmin  "空瓶回收"  bottle returns: the delivery ledger's columns, the four bottle operations.
// All three open an order view-only, refresh after the sale form whatever AutoDataRefresh says, and close
// themselves when another child window becomes active.
#include "LedgerWindow.h"

class frmMoneyAdmin : public LedgerWindow {
    Q_OBJECT
public:
    static frmMoneyAdmin* instance();
    static Settings MoneyAdminSettings();

protected:
    explicit frmMoneyAdmin(QWidget* parent = nullptr);
};

class frmAmountAdmin : public LedgerWindow {
    Q_OBJECT
public:
    static frmAmountAdmin* instance();
    static Settings AmountAdminSettings();

protected:
    explicit frmAmountAdmin(QWidget* parent = nullptr);
};

class frmContainerAdmin : public LedgerWindow {
    Q_OBJECT
public:
    static frmContainerAdmin* instance();
    static Settings ContainerAdminSettings();

protected:
    explicit frmContainerAdmin(QWidget* parent = nullptr);
};
