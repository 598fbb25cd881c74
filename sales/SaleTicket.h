#pragma once
// The sale ticket: the printed form of one stored order. Its layout is the file "sale.rpx" in the program
// folder, read anew before every print and preview; the layout editor (frmSalePrintSetup) writes it.
#include "platform/Report.h"
#include <QString>

// The layout file's path: "sale.rpx" in the program folder. Tests redirect it (an empty path restores it).
QString SaleTicketPath();
void SetSaleTicketPath(const QString& path);

// The ticket's 31 labels in their built-in places; hidden: the customer's telephone and type.
ReportLayout SaleTicketBuiltInLayout();
// The built-in layout overlaid by the layout file; a missing, unreadable or malformed file gives the
// built-in layout, and a label the file lacks keeps its built-in entry.
ReportLayout LoadSaleTicketLayout();

// Fills the labels of a ticket layout from the stored order: every label is set in 宋体 bold (size, italic
// and underline as the layout gives them), then receives its value or is blanked. False with the reason
// when the order cannot be read (deleted, failed query); null columns print blank and are no failure.
bool FillSaleTicket(ReportLayout& layout, long saleId, QString* error);

// Print the stored order's ticket on the default printer without a dialog, or show it in a modal preview.
// Without an installed printer both do nothing. An order that cannot be read shows "出现系统故障：" and
// the reason once ("失败") and prints nothing; a failing printer is not reported.
void PrintSaleReport(long saleId);
void PreviewSaleReport(long saleId);
