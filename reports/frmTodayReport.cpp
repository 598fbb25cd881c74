#include "frmTodayReport.h"
#include "DayClosing.h"
#include "DayReport.h"
#include "frmSetTodayReport.h"
#include "core/InputCheck.h"
#include "core/PrintSetup.h"
#include "core/mDatabase.h"
#include "platform/MsgBox.h"
#include <QMdiSubWindow>
#include <QTimer>

frmTodayReport::frmTodayReport(QWidget* parent)
    : ListWindow(QStringLiteral("frmTodayReport"), QStringLiteral("实时盘点"), parent)
{
    setColumns({
        {QStringLiteral("Item"), QStringLiteral("         项           目"), 4000, Qt::AlignLeft, QString()},
        {QStringLiteral("Amount"), QStringLiteral("  数     量   "), 3000, Qt::AlignHCenter, QString()},
        {QStringLiteral("Money"), QStringLiteral(" 金    额  "), 3000, Qt::AlignHCenter, QString()},
    });
    mDialog = new frmSetTodayReport(this, this);
    ReportDate = QDate::currentDate();
    dbgMain->setModel(mDialog->xayReport);
}

frmTodayReport* frmTodayReport::instance()
{
    static frmTodayReport* w = new frmTodayReport;
    return w;
}

QString frmTodayReport::stationName() const { return GetFieldByID(curStationID, QStringLiteral("Station"), QStringLiteral("Name")); }

QString frmTodayReport::reportCaption() const
{
    return stationName() + DateToText(ReportDate) + QStringLiteral("日盘点表");
}

void frmTodayReport::Form_Load()
{
    // Each opening starts at today and station 1 with an empty report, then asks for the date.
    markLoaded();
    ReportDate = QDate::currentDate();
    curStationID = 1;
    mDialog->xayReport->table().rows.clear();
    mDialog->xayReport->reload();
    dbgMain->setModel(mDialog->xayReport);
    SetMyDBGrid();
    // In the main window the dialog opens once the window is on the screen and the active child, so that
    // its closing hands the focus back to this window (not to the one behind, which would close it).
    if (subWindow())
        QTimer::singleShot(0, this, &frmTodayReport::AskDate);
    else
        AskDate();
}

void frmTodayReport::AskDate()
{
    Modal::Exec(mDialog);
    SetMyDBGrid();
}

void frmTodayReport::SetMyDBGrid()
{
    // The list style without its row height (this grid keeps its own), no footer, no sorting.
    dbgMain->setGridFont(ListGridStyle::font());
    dbgMain->setHighlightColors(ListGridStyle::highlightBackground(), ListGridStyle::highlightText());
    dbgMain->clearColumns();
    dbgMain->clearHeadingPictures();
    dbgMain->setHeadingLines(1);
    dbgMain->setCaption(reportCaption());
    dbgMain->setFooterVisible(false);
    dbgMain->clearFooterTexts();
    dbgMain->setEmptyRowsShown(false);
    for (const Column& c : columns()) dbgMain->addColumn(c.field, c.caption, c.width, c.alignment);
}

void frmTodayReport::DataRefresh() { SetMyDBGrid(); }

void frmTodayReport::ShowFilter()
{
    Modal::Exec(mDialog);
    DataRefresh();
}

void frmTodayReport::PrintPreview() { printReport(true); }

void frmTodayReport::PrintReport() { printReport(false); }

void frmTodayReport::PrintSale() { PrintReport(); }

void frmTodayReport::printReport(bool preview)
{
    SetPrintInfo(dbgMain);
    const QString date = DateToText(ReportDate);
    dbgMain->PrintInfo.PageHeader = QStringLiteral("\\t") + (preview ? date + stationName() : stationName() + date) +
                                    QStringLiteral("日盘点表");
    const bool ok = preview ? dbgMain->PrintInfo.PrintPreview() : dbgMain->PrintInfo.PrintData();
    if (!ok) printFailed(preview);
}

void frmTodayReport::FinishToday() { RunDayClosing(); }
