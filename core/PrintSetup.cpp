/*
 * Gives a grid's PrintInfo the common print layout: footer with page codes and print time, a
 * larger bold header font, repeated headings and preview settings. The no-argument form finds the
 * grid named dbgMain in the main window's active child, and does nothing when the main window,
 * child or grid is missing.
 */
#include "PrintSetup.h"
#include "MainWindow.h"
#include "platform/DataGrid.h"
#include "platform/Fonts.h"

#include <QDateTime>
#include <QLocale>

void SetPrintInfo(DataGrid* grid)
{
    if (!grid) return;
    GridPrintInfo& p = grid->PrintInfo;
    // The print time in the workstation's general date format: its short date and the time of day.
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = ProgramLocale();
    const QString printed = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                            locale.toString(now.time(), QStringLiteral("HH:mm:ss"));
    // The backslash codes are left for the grid printer to replace with the page number and page
    // count. The time is fixed when this runs, not when each page prints.
    p.PageFooter = QStringLiteral("\\t 第\\p页 共\\P页(") + printed + QStringLiteral("打印) ");
    // The existing header font is copied, so its family is kept and only the size and weight
    // change.
    QFont header = p.PageHeaderFont;
    header.setPointSize(16);
    header.setBold(true);
    p.PageHeaderFont = header;
    p.RepeatColumnHeaders = true;
    p.PreviewCaption = QStringLiteral("打印预览");
    p.PreviewMaximize = true;
    p.PreviewInitZoom = 100;
}

void SetPrintInfo()
{
    IMainWindow* main = MainWindow();
    QWidget* child = main ? main->activeChild() : nullptr;
    SetPrintInfo(child ? child->findChild<DataGrid*>(QStringLiteral("dbgMain")) : nullptr);
}
