#pragma once
// Prints a DataGrid page by page: the page header, the grid caption (first page), the column headings
// (on every page when RepeatColumnHeaders is on), the rows with their styles, the footer row after the
// last row, and the page footer. Columns are shrunk to the page width when they do not fit.
// A grid with OutputFileName in its PrintInfo prints to that PDF file; otherwise it needs an installed
// printer, and without one every print, preview and page set-up fails with an error text.
#include <QString>
#include <QStringList>
#include <functional>

class DataGrid;
class GridPrintInfo;
class QPainter;
class QPrintPreviewDialog;
class QPrinter;

class GridPrinter {
public:
    explicit GridPrinter(const DataGrid& grid) : mGrid(grid) {}

    // Pages the grid takes on this printer's page.
    int pageCount(QPrinter* printer) const;
    // Renders every page (or the printer's from/to range) onto the printer. False when the printer cannot
    // be opened for painting. A long run shows its progress with "取消" (from kProgressPages pages on): a
    // cancelled run stops after the page under way and sets *cancelled; the pages done stay on the printer
    // (what a preview then shows) unless abortOnCancel, which aborts the print job.
    bool paint(QPrinter* printer, QString* error = nullptr, bool* cancelled = nullptr, bool abortOnCancel = false) const;
    static constexpr int kProgressPages = 20;

    // A page text split into its left, centre and right sections, with "\p" and "\P" replaced.
    static QStringList sections(const QString& text, int page, int pages);

    // Whether a printer is installed. Tests may replace the probe (nullptr restores the real one).
    static bool printerAvailable();
    static void setPrinterProbe(std::function<bool()> probe);

    // The operations behind GridPrintInfo's PrintPreview, PrintData and PageSetup.
    static bool preview(GridPrintInfo& info);
    static bool print(GridPrintInfo& info);
    static bool pageSetup(GridPrintInfo& info);
    // Opens a preview window at that zoom (per cent), maximised when asked.
    static void setUpPreview(QPrintPreviewDialog& dlg, int zoomPercent, bool maximize);

private:
    struct Layout;
    Layout layout(QPrinter* printer) const;
    void paintPage(QPainter& p, const Layout& L, int page) const;

    const DataGrid& mGrid;
};
