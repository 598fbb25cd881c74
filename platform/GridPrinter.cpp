/*
 * Lays a DataGrid out in units of 1/96 inch and paints it page by page onto a QPrinter, behind
 * print, preview and page set-up entry points. layout() measures the page, fonts, visible columns
 * and rows into a Layout, from which pageCount and paint take the number of pages; paint then
 * calls paintPage for each page in the printer's range, scaling units to device pixels.
 * makePrinter builds the printer each entry point works with from the settings, either a PDF file
 * or an installed printer, and leaves an error text when it cannot. A replaceable probe decides
 * whether a printer counts as installed.
 */
#include "GridPrinter.h"
#include "BusyCursor.h"
#include "DataGrid.h"
#include "MsgBox.h"
#include <QAbstractItemModel>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QGuiApplication>
#include <cmath>
#include <memory>

// Everything is laid out in units of 1/96 inch (the screen's pixels), so the printout matches the
// column widths and row heights on screen.
namespace {
constexpr double kUnitDpi = 96.0;

QFont unitFont(QFont f)
{
    // A point size becomes a pixel size at 96 per inch, so text keeps its screen size once the
    // painter is scaled: 9 pt gives 12 px. A font sized only in pixels has no point size and is
    // kept as it is.
    if (f.pointSizeF() > 0) f.setPixelSize(qMax(1, qRound(f.pointSizeF() * kUnitDpi / 72.0)));
    return f;
}

std::function<bool()>& probe()
{
    // A function-local static: empty until a test sets it, and while empty printerAvailable asks
    // for the real printer list.
    static std::function<bool()> p;
    return p;
}

const QColor kHeadingBack(230, 230, 230);
const QColor kFooterBack(255, 255, 225);
const QColor kLine(128, 128, 128);
}  // namespace

struct GridPrinter::Layout {
    // A 600 dpi printer gives 600 / 96 = 6.25.
    double scale = 1;                  // device pixels per unit
    QSizeF page;                       // paintable area, units
    QFont headerFont, footerFont, gridFont, boldFont, struckFont;
    double headerH = 0, footerH = 0;   // page header / footer bands, units
    double gridScale = 1;              // columns shrunk to the page width
    double captionH = 0, headingH = 0, rowH = 0;
    std::vector<int> cols;             // logical columns in visual order, visible only
    std::vector<double> widths;        // grid units
    int rows = 0;                      // data rows
    bool footerRow = false;
    // firstRows lines fit on the first page below caption and headings, otherRows on every later
    // page; each is at least 1.
    int firstRows = 1, otherRows = 1, pages = 1;
    QString caption;
    bool repeat = true;
};

QStringList GridPrinter::sections(const QString& text, int page, int pages)
{
    // There are always three sections; tabs past the second stay in the right-hand one, as sec
    // stops at 2.
    QStringList out{QString(), QString(), QString()};
    int sec = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\t')) { sec = qMin(sec + 1, 2); continue; }
        // A backslash before any other character, or at the very end, is kept as text, and the
        // next character is handled on its own.
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar n = text[i + 1];
            if (n == QLatin1Char('t')) { sec = qMin(sec + 1, 2); ++i; continue; }
            if (n == QLatin1Char('p')) { out[sec] += QString::number(page); ++i; continue; }
            // "Page \p of \P\tTotal" on page 2 of 5 gives "Page 2 of 5" on the left, "Total" in
            // the centre and an empty right section.
            if (n == QLatin1Char('P')) { out[sec] += QString::number(pages); ++i; continue; }
        }
        out[sec] += c;
    }
    return out;
}

GridPrinter::Layout GridPrinter::layout(QPrinter* printer) const
{
    Layout L;
    const GridPrintInfo& info = mGrid.PrintInfo;
    L.scale = printer->resolution() / kUnitDpi;
    const QRectF paint = printer->pageLayout().paintRectPixels(printer->resolution());
    // The paintable rectangle in device pixels, divided by the scale, gives the page in units.
    L.page = QSizeF(paint.width() / L.scale, paint.height() / L.scale);
    L.headerFont = unitFont(info.PageHeaderFont);
    L.footerFont = unitFont(info.PageFooterFont);
    // The grid's text is drawn in the one family the font resolves to: every text of a page keeps its font
    // with it in a preview, and a list of fallback families would be kept a million times over.
    L.gridFont = unitFont(mGrid.font());
    L.gridFont.setFamilies({QFontInfo(L.gridFont).family()});
    L.boldFont = L.gridFont;
    L.boldFont.setBold(true);
    L.struckFont = L.gridFont;
    L.struckFont.setStrikeOut(true);
    // A band is 1.6 lines of its font high, and only when it has a text; otherwise its height
    // stays 0 and paintPage draws no band.
    if (!info.PageHeader.isEmpty()) L.headerH = QFontMetricsF(L.headerFont).height() * 1.6;
    if (!info.PageFooter.isEmpty()) L.footerH = QFontMetricsF(L.footerFont).height() * 1.6;

    QHeaderView* hh = mGrid.heading();
    double total = 0;
    for (int v = 0; v < hh->count(); ++v) {
        int li = hh->logicalIndex(v);
        // Visual order keeps columns dragged on screen in their screen order; hidden sections are
        // left out of both the columns and the total width.
        if (li < 0 || hh->isSectionHidden(li)) continue;
        L.cols.push_back(li);
        L.widths.push_back(hh->sectionSize(li));
        total += hh->sectionSize(li);
    }
    // Columns are only ever shrunk: a total of 1200 units on a page 720 wide gives gridScale 0.6.
    if (total > L.page.width() && total > 0) L.gridScale = L.page.width() / total;

    const double lineH = QFontMetricsF(L.gridFont).height();
    // A row is at least one line of the grid font plus 2 units, however small the rows are on
    // screen.
    L.rowH = qMax<double>(mGrid.rowHeightPixels(), lineH + 2);
    L.headingH = qMax<double>(hh->height(), lineH + 8);
    L.caption = mGrid.caption();
    if (!L.caption.isEmpty()) L.captionH = lineH + 8;
    L.rows = mGrid.rowCount();
    L.footerRow = mGrid.footerVisible();
    L.repeat = info.RepeatColumnHeaders;

    // The room between the bands in grid units: paintPage scales the grid too, so shrinking wide
    // columns also fits more rows on a page.
    const double avail = (L.page.height() - L.headerH - L.footerH) / L.gridScale;
    // At least one row per page even when caption and headings take the whole height, so the page
    // count stays finite.
    L.firstRows = qMax(1, int(std::floor((avail - L.captionH - L.headingH) / L.rowH)));
    L.otherRows = qMax(1, int(std::floor((avail - (L.repeat ? L.headingH : 0)) / L.rowH)));
    const int lines = L.rows + (L.footerRow ? 1 : 0);
    // The footer row counts as one more line: 95 rows plus a footer with firstRows 40 and
    // otherRows 45 give 1 + (56 + 44) / 45 = 3 pages.
    L.pages = lines <= L.firstRows ? 1 : 1 + (lines - L.firstRows + L.otherRows - 1) / L.otherRows;
    return L;
}

int GridPrinter::pageCount(QPrinter* printer) const { return layout(printer).pages; }

bool GridPrinter::paint(QPrinter* printer, QString* error, bool* cancelled, bool abortOnCancel) const
{
    if (cancelled) *cancelled = false;
    const Layout L = layout(printer);
    QPainter p;
    if (!p.begin(printer)) {
        if (error) *error = QStringLiteral("无法打开打印机。");
        return false;
    }
    int from = 1, to = L.pages;
    // A fromPage of 0 means no range was chosen and every page is printed; a toPage of 0 means up
    // to the last page, and the range is cut to the pages there are.
    if (printer->fromPage() > 0) {
        from = qMax(1, printer->fromPage());
        to = qMin(L.pages, printer->toPage() > 0 ? printer->toPage() : L.pages);
    }
    // A long list takes seconds: the operator sees how far it is and may stop it.
    std::unique_ptr<QProgressDialog> progress;
    std::unique_ptr<BusyCursor> busy;
    // From kProgressPages pages on only: printing pages 1 to 19 shows no dialog.
    if (to - from + 1 >= kProgressPages) {
        progress = std::make_unique<QProgressDialog>(QString(), QStringLiteral("取消"), 0, to - from + 1, mGrid.window());
        progress->setObjectName(QStringLiteral("dlgPrintProgress"));
        progress->setWindowTitle(QStringLiteral("打印"));
        progress->setWindowModality(Qt::ApplicationModal);
        // The dialog appears only after 300 ms, and neither resets nor closes by itself; it goes
        // away when the unique_ptr is destroyed on return.
        progress->setMinimumDuration(300);
        progress->setAutoReset(false);
        progress->setAutoClose(false);
        busy = std::make_unique<BusyCursor>();
    }
    bool first = true;
    for (int page = from; page <= to; ++page) {
        if (progress) {
            progress->setLabelText(QStringLiteral("正在生成第%1页，共%2页……").arg(page).arg(to));
            progress->setValue(page - from);   // lets the window repaint and the button be pressed
            if (progress->wasCanceled()) {
                if (cancelled) *cancelled = true;
                if (abortOnCancel) printer->abort();
                break;
            }
        }
        // A new page only between pages, so the first page is not preceded by a blank one.
        if (!first) printer->newPage();
        first = false;
        p.save();
        // Scaling inside save and restore gives every page the same unscaled painter to start
        // from.
        p.scale(L.scale, L.scale);
        paintPage(p, L, page - 1);
        p.restore();
    }
    if (p.isActive()) p.end();
    // A cancelled run still returns true; callers learn of it through *cancelled.
    return true;
}

void GridPrinter::paintPage(QPainter& p, const Layout& L, int page) const
{
    const GridPrintInfo& info = mGrid.PrintInfo;
    auto band = [&](const QString& text, const QFont& font, const QRectF& r) {
        // Page numbers in the band texts count from 1, while page counts from 0 here.
        const QStringList s = sections(text, page + 1, L.pages);
        p.setFont(font);
        p.setPen(Qt::black);
        // All three sections go into the same band rectangle, each with its own alignment.
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, s[0]);
        p.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter, s[1]);
        p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, s[2]);
    };
    if (L.headerH > 0) band(info.PageHeader, L.headerFont, QRectF(0, 0, L.page.width(), L.headerH));
    if (L.footerH > 0)
        band(info.PageFooter, L.footerFont, QRectF(0, L.page.height() - L.footerH, L.page.width(), L.footerH));

    // Which lines of the grid this page holds; line L.rows is the footer row.
    const int start = page == 0 ? 0 : L.firstRows + (page - 1) * L.otherRows;
    const int count = page == 0 ? L.firstRows : L.otherRows;
    const int lines = L.rows + (L.footerRow ? 1 : 0);
    const int end = qMin(lines, start + count);

    p.save();
    p.translate(0, L.headerH);
    // The grid starts below the header band and is scaled by gridScale, so totalW times gridScale
    // fits the page width.
    p.scale(L.gridScale, L.gridScale);
    double totalW = 0;
    for (double w : L.widths) totalW += w;
    // Width 0 is a cosmetic pen: one device pixel wide whatever the scaling.
    const QPen line(kLine, 0);
    double y = 0;

    // Each cell is filled by the callback first, then framed, so the fill never covers the frame.
    auto cells = [&](double top, double h, const std::function<void(int col, const QRectF&)>& cell) {
        double x = 0;
        for (size_t i = 0; i < L.cols.size(); ++i) {
            QRectF r(x, top, L.widths[i], h);
            cell(L.cols[i], r);
            p.setPen(line);
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            x += L.widths[i];
        }
    };
    auto text = [&](const QRectF& r, int align, const QString& s, const QColor& color) {
        p.setPen(color);
        const QRectF inner = r.adjusted(3, 0, -3, 0);
        // Text keeps 3 units off the frame on either side and is elided on the right to that
        // width.
        p.drawText(inner, align, QFontMetricsF(p.font()).elidedText(s, Qt::ElideRight, inner.width()));
    };

    if (page == 0 && L.captionH > 0) {
        QRectF r(0, y, totalW, L.captionH);
        p.fillRect(r, kHeadingBack);
        p.setPen(line);
        p.drawRect(r);
        p.setFont(L.boldFont);
        text(r, Qt::AlignCenter, L.caption, Qt::black);
        y += L.captionH;
    }
    // Headings come on the first page always and on later pages only when repeated, just as
    // layout() left room for them in otherRows.
    if (page == 0 || L.repeat) {
        p.setFont(L.boldFont);
        QAbstractItemModel* m = mGrid.displayModel();
        cells(y, L.headingH, [&](int col, const QRectF& r) {
            p.fillRect(r, kHeadingBack);
            p.setPen(Qt::black);
            // Headings wrap inside a 2-unit margin to fit headingH.
            p.drawText(r.adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap,
                       m->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString());
        });
        y += L.headingH;
    }
    // The rows: one background per row, texts placed without the layout engine, and the rules of all rows
    // drawn at once, so a page of a long list stays cheap to lay out and small to keep in a preview.
    QAbstractItemModel* m = mGrid.displayModel();
    const QFontMetricsF gridMetrics(L.gridFont), boldMetrics(L.boldFont);
    QVector<QLineF> rules;
    const double rowsTop = y;
    // The font last set is tracked so setFont runs only when a row's style differs from the row
    // before.
    enum { None, Plain, Struck, Bold } current = None;
    auto cellText = [&](const QFontMetricsF& fm, double left, double top, double width, int align, const QString& s,
                        const QColor& color) {
        if (s.isEmpty()) return;
        const double room = width - 6;
        QString shown = s;
        double advance = fm.horizontalAdvance(shown);
        // Elided only when too wide; the width is then measured again, as the elided text is
        // narrower.
        if (advance > room) {
            shown = fm.elidedText(s, Qt::ElideRight, room);
            advance = fm.horizontalAdvance(shown);
        }
        double x = left + 3;
        // Right alignment wins over centring; the default is 3 units from the left. Width 100 and
        // text 40 wide, right-aligned, give x = left + 57.
        if (align & Qt::AlignRight) x = left + width - 3 - advance;
        else if (align & Qt::AlignHCenter) x = left + (width - advance) / 2;
        // Centres one line in the row: rowH 20, line height 14 and ascent 11 give a baseline at
        // top + 3 + 11 = top + 14.
        const double baseline = top + (L.rowH - fm.height()) / 2 + fm.ascent();
        p.setPen(color);
        p.drawText(QPointF(x, baseline), shown);
    };
    for (int row = start; row < end; ++row) {
        // Line index L.rows is the footer row, so it only comes on the page holding the last line.
        const bool footerLine = row >= L.rows;
        DataGrid::RowStyle st;
        if (!footerLine) st = mGrid.rowStyle(row);
        const QColor back = footerLine ? kFooterBack : st.background;
        // A row without a valid background leaves the page unfilled.
        if (back.isValid()) p.fillRect(QRectF(0, y, totalW, L.rowH), back);
        const auto want = footerLine ? Bold : st.strikeOut ? Struck : Plain;
        if (want != current) {
            p.setFont(want == Bold ? L.boldFont : want == Struck ? L.struckFont : L.gridFont);
            current = want;
        }
        const QFontMetricsF& fm = footerLine ? boldMetrics : gridMetrics;
        // The footer row is always black; other rows take their style's colour when it is valid.
        const QColor color = !footerLine && st.foreground.isValid() ? st.foreground : QColor(Qt::black);
        double x = 0;
        for (size_t i = 0; i < L.cols.size(); ++i) {
            const int col = L.cols[i];
            if (footerLine) {
                cellText(fm, x, y, L.widths[i], int(mGrid.column(col).alignment), mGrid.footerText(col), color);
            } else {
                const QModelIndex idx = m->index(row, col);
                // Alignment comes from the display model; with no value, toInt gives 0 and
                // cellText places the text on the left.
                cellText(fm, x, y, L.widths[i], m->data(idx, Qt::TextAlignmentRole).toInt(),
                         m->data(idx, Qt::DisplayRole).toString(), color);
            }
            x += L.widths[i];
        }
        y += L.rowH;
        // The rule under each row is collected, then drawn with all verticals in one drawLines
        // call.
        rules.append(QLineF(0, y, totalW, y));
    }
    // A page without rows draws no rules at all.
    if (end > start) {
        rules.append(QLineF(0, rowsTop, totalW, rowsTop));
        double x = 0;
        rules.append(QLineF(0, rowsTop, 0, y));
        for (double w : L.widths) {
            x += w;
            rules.append(QLineF(x, rowsTop, x, y));
        }
        p.setPen(line);
        p.drawLines(rules);
    }
    p.restore();
}

bool GridPrinter::printerAvailable()
{
    // A probe set by a test answers in place of the installed printer list.
    if (probe()) return probe()();
    return !QPrinterInfo::availablePrinters().isEmpty();
}

void GridPrinter::setPrinterProbe(std::function<bool()> p) { probe() = std::move(p); }

namespace {
std::unique_ptr<QPrinter> makePrinter(const GridPrintSettings& s, QString* error)
{
    std::unique_ptr<QPrinter> printer;
    // A non-empty OutputFileName prints to that PDF file and needs no installed printer.
    if (!s.OutputFileName.isEmpty()) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(s.OutputFileName);
    } else {
        if (!GridPrinter::printerAvailable()) {
            *error = QStringLiteral("系统中没有安装打印机。");
            return nullptr;
        }
        // The named printer, or the default when no name is given; an unknown name gives null
        // info, which yields a plain QPrinter whose validity is then checked.
        QPrinterInfo pi = s.PrinterName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                  : QPrinterInfo::printerInfo(s.PrinterName);
        printer = pi.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                              : std::make_unique<QPrinter>(pi, QPrinter::HighResolution);
        if (!printer->isValid()) {
            *error = QStringLiteral("无法使用打印机“%1”。").arg(printer->printerName());
            return nullptr;
        }
    }
    // The saved page layout applies to file and printer alike.
    printer->setPageLayout(s.PageLayout);
    return printer;
}
}  // namespace

bool GridPrinter::print(GridPrintInfo& info)
{
    // The error is cleared first, so a failure text from an earlier call does not outlive a later
    // success.
    info.mError.clear();
    std::unique_ptr<QPrinter> printer = makePrinter(info, &info.mError);
    if (!printer) return false;
    printer->setDocName(info.mGrid->caption());
    // abortOnCancel is true here, so cancelling aborts the job rather than printing the pages
    // done.
    return GridPrinter(*info.mGrid).paint(printer.get(), &info.mError, nullptr, true);
}

bool GridPrinter::preview(GridPrintInfo& info)
{
    info.mError.clear();
    std::unique_ptr<QPrinter> printer = makePrinter(info, &info.mError);
    if (!printer) return false;
    DataGrid* grid = info.mGrid;
    QPrintPreviewDialog dlg(printer.get(), grid->window());
    dlg.setObjectName(QStringLiteral("dlgPrintPreview"));
    dlg.setWindowTitle(info.PreviewCaption.isEmpty() ? QStringLiteral("打印预览") : info.PreviewCaption);
    bool ok = true;
    // The dialog asks for its pages whenever it needs them drawn again; one failed paint turns ok
    // false for the rest of the dialog.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter* pr) {
        if (!GridPrinter(*grid).paint(pr, &info.mError)) ok = false;
    });
    setUpPreview(dlg, info.PreviewInitZoom, info.PreviewMaximize);
    Modal::Exec(&dlg);
    return ok;
}

void GridPrinter::setUpPreview(QPrintPreviewDialog& dlg, int zoomPercent, bool maximize)
{
    // The preview widget is found among the dialog's children; without one the zoom stays the
    // dialog's own.
    if (auto* w = dlg.findChild<QPrintPreviewWidget*>()) {
        w->setZoomMode(QPrintPreviewWidget::CustomZoom);
        // The zoom is at least 1 per cent: 75 gives a factor of 0.75.
        w->setZoomFactor(qMax(1, zoomPercent) / 100.0);
    }
    if (maximize) dlg.setWindowState(dlg.windowState() | Qt::WindowMaximized);
}

bool GridPrinter::pageSetup(GridPrintInfo& info)
{
    info.mError.clear();
    std::unique_ptr<QPrinter> printer = makePrinter(info, &info.mError);
    if (!printer) return false;
    QPageSetupDialog dlg(printer.get(), info.mGrid->window());
    dlg.setObjectName(QStringLiteral("dlgPageSetup"));
    // The page layout is stored only when the dialog is accepted; a cancelled dialog still returns
    // true.
    if (Modal::Exec(&dlg) == QDialog::Accepted) info.PageLayout = printer->pageLayout();
    return true;
}

// Each of the three PrintInfo operations forwards to the matching GridPrinter static with this
// info.
bool GridPrintInfo::PrintPreview() { return GridPrinter::preview(*this); }
bool GridPrintInfo::PrintData() { return GridPrinter::print(*this); }
bool GridPrintInfo::PageSetup() { return GridPrinter::pageSetup(*this); }
