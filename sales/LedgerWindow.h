#pragma once
// The design the order ledgers share (the sales, payment, delivery and bottle-return ledgers): the query
// over Sale joined with Customer, the default filter of open and today's orders, the footer of totals with
// the owed text, the row colours, the sale form for new and stored orders, the ticket of the current order,
// and the twelve balance operations, each of which a ledger offers or not.
#include "core/ListWindow.h"
#include <functional>
#include <set>

class LedgerWindow : public ListWindow {
    Q_OBJECT
public:
    // The twelve balance operations.
    enum class BalanceOp {
        InMoney, InAllMoney, OutMoney, OutAllMoney,
        OutAmount, OutAllAmount, InAmount, InAllAmount,
        InContainer, InAllContainer, OutContainer, OutAllContainer
    };

    // A piece of the owed text: prefix, then (footer of dueCol - footer of doneCol).
    struct OwedPart {
        QString prefix;
        int dueCol;
        int doneCol;
    };

    struct Settings {
        QString windowName;          // object name, SetToolBar name
        QString title;               // window caption
        QString gridCaption;         // ":::...:::"
        int headingLines = 1;
        std::vector<ListWindow::Column> columns;
        std::vector<int> totalColumns;
        std::vector<OwedPart> owed;  // written into the last column's footer
        QString owedSuffix;
        std::vector<std::pair<QString, QString>> colourPairs;   // (due, done) fields that make a row blue
        bool editByState = false;    // EditData: edit an open order (mode 2), view a booked one; else view only
        bool refreshAlwaysAfterForm = true;   // else only when AutoDataRefresh is "1"
        bool staysOpen = false;
        std::set<BalanceOp> offered;
    };

    explicit LedgerWindow(const Settings& settings, QWidget* parent = nullptr);

    // A column of a ledger grid; a heading click sorts by the field, with the table named for the fields
    // that both Sale and Customer have.
    static ListWindow::Column column(const QString& field, const QString& caption, int width,
                                     Qt::Alignment alignment = Qt::AlignLeft);

    // The list query's parts.
    static QString ledgerSelect();                 // curShortSQL's text
    static Sql defaultFilter();                    // open orders and today's orders (today bound as a date)
    static QString defaultSort() { return QStringLiteral(" ORDER BY Sale.ID Desc"); }

    // Ticket printing and the sale-ledger filter attach here until they exist. PrintSaleReportHook prints
    // the ticket of one order; ShowSaleFilterHook shows the filter dialog modally for this window (which then
    // refreshes). Unset, PrintSale and ShowFilter do nothing.
    static std::function<void(long saleId)> PrintSaleReportHook;
    static std::function<void(ListWindow* window)> ShowSaleFilterHook;

    bool offers(BalanceOp op) const { return mSettings.offered.count(op) > 0; }

public slots:
    void AddNew() override;
    void EditData() override;
    void ShowFilter() override;
    void PrintSale() override;

    void InMoney() override { RunBalanceOperation(BalanceOp::InMoney); }
    void InAllMoney() override { RunBalanceOperation(BalanceOp::InAllMoney); }
    void OutMoney() override { RunBalanceOperation(BalanceOp::OutMoney); }
    void OutAllMoney() override { RunBalanceOperation(BalanceOp::OutAllMoney); }
    void OutAmount() override { RunBalanceOperation(BalanceOp::OutAmount); }
    void OutAllAmount() override { RunBalanceOperation(BalanceOp::OutAllAmount); }
    void InAmount() override { RunBalanceOperation(BalanceOp::InAmount); }
    void InAllAmount() override { RunBalanceOperation(BalanceOp::InAllAmount); }
    void InContainer() override { RunBalanceOperation(BalanceOp::InContainer); }
    void InAllContainer() override { RunBalanceOperation(BalanceOp::InAllContainer); }
    void OutContainer() override { RunBalanceOperation(BalanceOp::OutContainer); }
    void OutAllContainer() override { RunBalanceOperation(BalanceOp::OutAllContainer); }

    // Runs one balance operation when the window offers it; true when it changed the database.
    bool RunBalanceOperation(BalanceOp op);

protected:
    void SetQueryParts() override;
    void ShowTotal() override;
    void dbgMain_FetchRowStyle(int bookmark, DataGrid::RowStyle& style) override;

    // The stored state of an order, read again before it is changed.
    struct StoredOrder {
        bool found = false;
        bool readFailed = false;
        QString finishFlag;
        Currency totalMoney, inMoney;
    };
    static StoredOrder ReadStoredOrder(long id);
    // The notice for an order that the database no longer holds open: deleted, or booked (bookedText).
    static void NoticeNotOpen(const StoredOrder& s, const QString& bookedText, const QString& title);

    // Opens the sale form modally in a mode, then refreshes by the window's rule.
    void OpenSaleForm(int actionType, long id);

    const Settings& settings() const { return mSettings; }

private:
    Settings mSettings;
    std::vector<int> mPairCols;   // rsClone field indexes of colourPairs, as (due, done) one after the other
    int mFinishCol = -1;
};
