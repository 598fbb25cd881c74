#include "WindowTable.h"
#include "frmMain.h"
#include "frmSystemSetup.h"
#include "core/frmChangePwd.h"
#include "platform/MsgBox.h"
#include "reports/frmChart.h"
#include "reports/frmReport.h"
#include "reports/frmSetReport.h"
#include "reports/frmTodayReport.h"
#include "sales/LedgerWindow.h"
#include "sales/SaleTicket.h"
#include "sales/frmSale.h"
#include "sales/frmSalePrintSetup.h"

namespace {

const WindowCommand kWindowCommands[] = {
    {"tlChangePwd",
     [](frmMain& main) {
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
         if (main.activeChild() == frmReport::instance()) ShowReportChart();
     }},
    {"tlTodayReport", [](frmMain& main) { main.ShowChild(frmTodayReport::instance()); }},
    {"tlSalePrintSetup", [](frmMain&) { ShowSalePrintSetup(); }},
};

}  // namespace

const WindowCommand* FindWindowCommand(const QString& command)
{
    for (const WindowCommand& row : kWindowCommands)
        if (command == QLatin1String(row.command)) return &row;
    return nullptr;
}

void InstallHooks()
{
    frmSale::PrintSaleReportHook = PrintSaleReport;
    frmSale::PreviewSaleReportHook = PreviewSaleReport;
    frmSale::PrintSetupHook = ShowSalePrintSetup;
    LedgerWindow::PrintSaleReportHook = PrintSaleReport;
}
