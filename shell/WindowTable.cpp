/*
 * Maps each window command of the command bar to a function that opens its window, and wires the
 * hooks through which the sale form and the ledger window reach printing, print set-up and the
 * sale filter. FindWindowCommand scans the fixed table for an exact name. The main window calls it
 * for every tool it does not handle itself. InstallHooks runs from the main window's constructor,
 * before any sales window is shown from it.
 */
#include "WindowTable.h"
#include "frmMain.h"
#include "frmSystemSetup.h"
#include "core/CommandState.h"
#include "core/Globals.h"
#include "core/ResetSystem.h"
#include "core/frmAbout.h"
#include "core/frmChangePwd.h"
#include "masterdata/MasterListDialog.h"
#include "masterdata/frmCustomerAdmin.h"
#include "telephony/frmHistoryCall.h"
#include "platform/MsgBox.h"
#include "reports/frmChart.h"
#include "reports/frmReport.h"
#include "reports/frmSetReport.h"
#include "reports/frmTodayReport.h"
#include "sales/DailyLedgers.h"
#include "sales/LedgerWindow.h"
#include "sales/SaleTicket.h"
#include "sales/frmSale.h"
#include "sales/frmSaleFilter.h"
#include "sales/frmSalePrintSetup.h"
#include "sales/frmStoreAdmin.h"

namespace {

// Captureless lambdas convert to the plain function pointer each row holds. The names in the table
// are distinct, so a command matches at most one row.
const WindowCommand kWindowCommands[] = {
    {"tlChangePwd",
     [](frmMain& main) {
         // The dialog lives on the stack for the modal run and is destroyed when the lambda
         // returns, so each opening constructs a new one.
         frmChangePwd dlg(&main);
         Modal::Exec(&dlg);
     }},
    {"tlSysConfigure", [](frmMain& main) { Modal::Exec(main.SystemSetup()); }},
    // The period reports, types 0 to 5.
    {"mnuDayReport", [](frmMain&) { RunPeriodReport(0); }},
    {"mnuCustDayReport", [](frmMain&) { RunPeriodReport(1); }},
    {"mnuSenderDayReport", [](frmMain&) { RunPeriodReport(2); }},
    {"mnuMonthReport", [](frmMain&) { RunPeriodReport(3); }},
    {"mnuCustMonthReport", [](frmMain&) { RunPeriodReport(4); }},
    {"mnuSenderMonthReport", [](frmMain&) { RunPeriodReport(5); }},
    {"tlChart",
     [](frmMain& main) {
         // The chart opens only while the report window is the active child; with any other window
         // in front, the tool does nothing.
         if (main.activeChild() == frmReport::instance()) ShowReportChart();
     }},
    {"tlMoneyAdmin", [](frmMain& main) { main.ShowChild(frmMoneyAdmin::instance(), true); }},
    {"tlAmountAdmin", [](frmMain& main) { main.ShowChild(frmAmountAdmin::instance(), true); }},
    {"tlContainerAdmin", [](frmMain& main) { main.ShowChild(frmContainerAdmin::instance(), true); }},
    {"tlProductAdmin",
     [](frmMain& main) {
         frmProductAdmin dlg(&main);
         Modal::Exec(&dlg);
     }},
    {"tlSenderAdmin",
     [](frmMain& main) {
         frmSenderAdmin dlg(&main);
         Modal::Exec(&dlg);
     }},
    {"tlUserAdmin",
     [](frmMain& main) {
         {
             // The inner braces destroy the dialog before the rights are applied again, so
             // ApplyUserRights runs after the dialog has closed and gone.
             frmUserAdmin dlg(&main);
             Modal::Exec(&dlg);
         }
         // Rights taken from the operator in the list act at once; rights given wait for the next start.
         ApplyUserRights(gCurrentUserID);
     }},
    {"tlCustomerAdmin", [](frmMain& main) { main.ShowChild(frmCustomerAdmin::instance(), true); }},
    {"tlStoreAdmin", [](frmMain& main) { main.ShowChild(frmStoreAdmin::instance(), true); }},
    {"mnuHistoryCall", [](frmMain& main) { main.ShowChild(frmHistoryCall::instance(), true); }},
    {"tlSysReset", [](frmMain&) { ResetSystem(); }},
    {"tlAbout", [](frmMain&) { ShowAbout(); }},
    {"tlTodayReport", [](frmMain& main) { main.ShowChild(frmTodayReport::instance()); }},
    {"tlSalePrintSetup", [](frmMain&) { ShowSalePrintSetup(); }},
};

}  // namespace

// A linear search with an exact, case-sensitive comparison of the whole name; the pointer returned
// points into the static table, so it stays valid for the life of the program.
const WindowCommand* FindWindowCommand(const QString& command)
{
    for (const WindowCommand& row : kWindowCommands)
        if (command == QLatin1String(row.command)) return &row;
    return nullptr;
}

void InstallHooks()
{
    // Each assignment overwrites the previous value, so a second call leaves the same hooks in
    // place.
    frmSale::PrintSaleReportHook = PrintSaleReport;
    frmSale::PreviewSaleReportHook = PreviewSaleReport;
    frmSale::PrintSetupHook = ShowSalePrintSetup;
    LedgerWindow::PrintSaleReportHook = PrintSaleReport;
    LedgerWindow::ShowSaleFilterHook = ShowSaleFilter;
}
