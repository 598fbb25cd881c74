/*
 * Holds a report layout (page set-up, named sections with heights in twips, and positioned labels)
 * and moves it between XML files, a painter and a printer. load reads a size-capped file into
 * fromXml. fromXml applies only entries that name existing sections and labels and whose values
 * are in range; it lists the refused ones in *error and still succeeds. toXml and save write the
 * same format back. keepLabelsOnPage clamps sections and labels into the printable area, and paint
 * places each label below its section's top, with the page footer measured up from the bottom.
 * ReportRun builds a printer or PDF target with the layout's page and renders into it, either to
 * print or inside a preview dialog.
 */
#include "Report.h"
#include "Fonts.h"
#include "GridPrinter.h"
#include "MsgBox.h"
#include <QFile>
#include <cmath>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>
#include <memory>

QFont ReportFont::toFont() const
{
    // The size is in points; paint replaces it with a pixel size for the device.
    QFont f = CjkFont(name, size);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

bool ReportFont::operator==(const ReportFont& o) const
{
    // Sizes are compared with qFuzzyCompare, so a size that went through text and back still
    // counts as equal.
    return name == o.name && qFuzzyCompare(size, o.size) && bold == o.bold && italic == o.italic &&
           underline == o.underline;
}

// A4 portrait with 12.7 mm margins on every side, until a file or the caller changes it.
ReportLayout::ReportLayout()
    : page(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter)
{
}

// Returns the first label with the name, as a pointer into labels; the pointer holds only until
// labels is resized.
ReportLabel* ReportLayout::label(const QString& name)
{
    for (ReportLabel& l : labels)
        if (l.name == name) return &l;
    return nullptr;
}

const ReportLabel* ReportLayout::label(const QString& name) const
{
    // Shares the search with the non-const overload and returns the result as const.
    return const_cast<ReportLayout*>(this)->label(name);
}

ReportSection* ReportLayout::section(const QString& name)
{
    for (ReportSection& s : sections)
        if (s.name == name) return &s;
    return nullptr;
}

const ReportSection* ReportLayout::section(const QString& name) const
{
    return const_cast<ReportLayout*>(this)->section(name);
}

// ---------------------------------------------------------------------------------------------------------
// File

namespace {

// Root element name, used both by the reader and the writer.
const QString kRoot = QStringLiteral("Report");

// Leaves *out untouched when the attribute is missing or is not an integer, so the caller's
// default stays.
bool readInt(const QXmlStreamAttributes& a, const char* name, int* out)
{
    bool ok = false;
    const int v = a.value(QLatin1String(name)).toInt(&ok);
    if (ok) *out = v;
    return ok;
}

// A finite number within [lo, hi]; NaN, infinities and numbers out of range are refused.
bool readDouble(const QXmlStreamAttributes& a, const char* name, double* out, double lo, double hi)
{
    bool ok = false;
    const double v = a.value(QLatin1String(name)).toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Accepts only 1, 0, true or false. Anything else, a missing attribute included, fails and leaves
// *out as it was.
bool readBool(const QXmlStreamAttributes& a, const char* name, bool* out)
{
    const auto v = a.value(QLatin1String(name));
    if (v == QLatin1String("1") || v == QLatin1String("true")) *out = true;
    else if (v == QLatin1String("0") || v == QLatin1String("false")) *out = false;
    else return false;
    return true;
}

// Ten significant digits, in whichever of fixed or exponent form 'g' picks.
QString number(double v) { return QString::number(v, 'g', 10); }

}  // namespace

bool ReportLayout::load(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    // Read no more than a layout can be: a huge file (or one that grows while read) is refused unread.
    const QByteArray xml = f.size() > kMaxFileBytes ? QByteArray() : f.read(kMaxFileBytes + 1);
    // The size is tested again after the read, and the read takes one byte past the limit, so a
    // file that grew past the cap while being read is caught.
    if (f.size() > kMaxFileBytes || xml.size() > kMaxFileBytes) {
        if (error) *error = QStringLiteral("文件太大，不是报表格式文件");
        return false;
    }
    return fromXml(xml, error);
}

bool ReportLayout::fromXml(const QByteArray& xml, QString* error)
{
    // Works on a copy that is assigned only at the end, so a parse error leaves this layout as it
    // was. Entries overwrite the current values; they are not applied to an empty layout.
    ReportLayout read = *this;
    QStringList refused;
    QXmlStreamReader r(xml);
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // The root element must be Report; its version attribute is not checked.
    if (!r.readNextStartElement() || r.name() != kRoot) return fail(QStringLiteral("不是报表格式文件"));
    while (r.readNextStartElement()) {
        const QXmlStreamAttributes a = r.attributes();
        if (r.name() == QLatin1String("Page")) {
            double w = 0, h = 0, ml = 0, mt = 0, mr = 0, mb = 0;
            // Half a millimetre of slack: sizes kept in points come back from millimetres a hair off.
            constexpr double slack = 0.5;
            // All six numbers must be in range, and the margins must leave more than a millimetre
            // of paper each way. Otherwise the whole Page element is refused and the current page
            // is kept.
            if (readDouble(a, "width", &w, kMinPaper - slack, kMaxPaper + slack) &&
                readDouble(a, "height", &h, kMinPaper - slack, kMaxPaper + slack) &&
                readDouble(a, "left", &ml, 0, kMaxMargin + slack) && readDouble(a, "top", &mt, 0, kMaxMargin + slack) &&
                readDouble(a, "right", &mr, 0, kMaxMargin + slack) && readDouble(a, "bottom", &mb, 0, kMaxMargin + slack) &&
                ReportLayout::marginsFit(w, h, a.value(QLatin1String("orientation")) == QLatin1String("landscape"),
                                         QMarginsF(ml, mt, mr, mb))) {
                const auto o = a.value(QLatin1String("orientation")) == QLatin1String("landscape") ? QPageLayout::Landscape
                                                                                                 : QPageLayout::Portrait;
                // FuzzyMatch lets a size close to a standard paper become that paper.
                QPageLayout page(QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch), o,
                                 QMarginsF(ml, mt, mr, mb), QPageLayout::Millimeter);
                // Qt may still reject the page or leave it no paint area; such a page is refused
                // too.
                if (page.isValid() && page.paintRect(QPageLayout::Millimeter).isValid()) read.page = page;
                else refused << QStringLiteral("页面设置");
            } else {
                refused << QStringLiteral("页面设置");
            }
            r.skipCurrentElement();
        } else if (r.name() == QLatin1String("Section")) {
            int height = 0;
            const QString name = a.value(QLatin1String("name")).toString();
            if (!name.isEmpty() && readInt(a, "height", &height) && height >= 0 && height <= kMaxTwips) {
                // Only sections the layout already has are updated. A valid entry with an unknown
                // name is ignored and is not listed as refused.
                if (ReportSection* s = read.section(name)) s->height = height;
            } else {
                // A refused section is listed even when its name is empty.
                refused << QStringLiteral("节“%1”").arg(name);
            }
            r.skipCurrentElement();
        } else if (r.name() == QLatin1String("Label")) {
            ReportLabel l;
            l.name = a.value(QLatin1String("name")).toString();
            l.section = a.value(QLatin1String("section")).toString();
            l.caption = a.value(QLatin1String("caption")).toString();
            int x = 0, y = 0, w = 0, h = 0;
            // Coordinates may be negative. Width and height must lie in 0..kMaxTwips, and the
            // visible attribute must be present.
            bool good = !l.name.isEmpty() && readInt(a, "left", &x) && readInt(a, "top", &y) && readInt(a, "width", &w) &&
                        readInt(a, "height", &h) && w >= 0 && h >= 0 && w <= kMaxTwips && h <= kMaxTwips &&
                        readBool(a, "visible", &l.visible);
            // Far off the page is brought back by keepLabelsOnPage; these bounds only keep the sums in range.
            x = qBound(-kMaxTwips, x, kMaxTwips);
            y = qBound(-kMaxTwips, y, kMaxTwips);
            l.rect = QRect(x, y, w, h);
            bool font = false;
            // Only Font children count, and each child is skipped to its end; a later Font
            // overwrites an earlier one.
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("Font")) {
                    const QXmlStreamAttributes fa = r.attributes();
                    l.font.name = fa.value(QLatin1String("name")).toString();
                    if (l.font.name.isEmpty() || !readDouble(fa, "size", &l.font.size, kMinFontSize, kMaxFontSize) ||
                        !readBool(fa, "bold", &l.font.bold) || !readBool(fa, "italic", &l.font.italic) ||
                        !readBool(fa, "underline", &l.font.underline))
                        good = false;
                    font = true;
                }
                r.skipCurrentElement();
            }
            // A malformed child ends the whole read, and the error is reported after the loop.
            if (r.hasError()) break;
            // A label with any bad value, or without a Font element, is refused whole and keeps
            // its current settings.
            if (!good || !font) {
                refused << QStringLiteral("标签“%1”").arg(l.name);
                continue;
            }
            // Only labels the layout already defines are replaced. A label naming an unknown
            // section keeps the section it had.
            if (ReportLabel* mine = read.label(l.name)) {
                if (!read.section(l.section)) l.section = mine->section;
                *mine = l;
            }
        } else {
            r.skipCurrentElement();
        }
    }
    if (r.hasError()) return fail(r.errorString());
    // Clamping runs once every entry is in, since the page and the section heights read later
    // change where a label fits.
    read.keepLabelsOnPage();
    *this = read;
    // Success with a non-empty *error means some entries were refused and the rest applied; an
    // empty string means every entry was taken.
    if (error) *error = refused.isEmpty() ? QString() : QStringLiteral("以下设置不正确，未采用：") + refused.join(QStringLiteral("、"));
    return true;
}

// Writes every section and label, so a saved file restores the whole layout through fromXml.
QByteArray ReportLayout::toXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(kRoot);
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    // Sizes are written in millimetres, whatever unit the page holds, matching what fromXml reads.
    const QSizeF size = page.pageSize().size(QPageSize::Millimeter);
    const QMarginsF m = page.margins(QPageLayout::Millimeter);
    w.writeStartElement(QStringLiteral("Page"));
    w.writeAttribute(QStringLiteral("width"), number(size.width()));
    w.writeAttribute(QStringLiteral("height"), number(size.height()));
    w.writeAttribute(QStringLiteral("orientation"),
                     page.orientation() == QPageLayout::Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    w.writeAttribute(QStringLiteral("left"), number(m.left()));
    w.writeAttribute(QStringLiteral("top"), number(m.top()));
    w.writeAttribute(QStringLiteral("right"), number(m.right()));
    w.writeAttribute(QStringLiteral("bottom"), number(m.bottom()));
    w.writeEndElement();
    for (const ReportSection& s : sections) {
        w.writeStartElement(QStringLiteral("Section"));
        w.writeAttribute(QStringLiteral("name"), s.name);
        w.writeAttribute(QStringLiteral("height"), QString::number(s.height));
        w.writeEndElement();
    }
    for (const ReportLabel& l : labels) {
        w.writeStartElement(QStringLiteral("Label"));
        w.writeAttribute(QStringLiteral("name"), l.name);
        w.writeAttribute(QStringLiteral("section"), l.section);
        w.writeAttribute(QStringLiteral("left"), QString::number(l.rect.x()));
        w.writeAttribute(QStringLiteral("top"), QString::number(l.rect.y()));
        w.writeAttribute(QStringLiteral("width"), QString::number(l.rect.width()));
        w.writeAttribute(QStringLiteral("height"), QString::number(l.rect.height()));
        w.writeAttribute(QStringLiteral("visible"), l.visible ? QStringLiteral("1") : QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("caption"), l.caption);
        w.writeStartElement(QStringLiteral("Font"));
        w.writeAttribute(QStringLiteral("name"), l.font.name);
        w.writeAttribute(QStringLiteral("size"), number(l.font.size));
        w.writeAttribute(QStringLiteral("bold"), l.font.bold ? QStringLiteral("1") : QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("italic"), l.font.italic ? QStringLiteral("1") : QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("underline"), l.font.underline ? QStringLiteral("1") : QStringLiteral("0"));
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool ReportLayout::save(const QString& path, QString* error) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the existing file as it was.
    QSaveFile f(path);
    const QByteArray xml = toXml();
    QString why;
    // Unbuffered, so that a short write (a full disk) shows in write()'s count instead of being lost in a flush.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) why = f.errorString();
    else if (f.write(xml) != xml.size()) why = QStringLiteral("文件没有写完整（磁盘可能已满）");
    else if (!f.commit()) why = f.errorString();
    if (why.isEmpty()) return true;
    // Discards the temporary file.
    f.cancelWriting();
    if (error) *error = why;
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Rendering

double ReportLayout::sectionTop(const QString& name, double printableHeightTwips) const
{
    // The page footer sits at the bottom of the printable area: 15000 printable twips and a
    // 1000-twip footer give a top of 14000.
    if (name == QLatin1String("PageFooter")) {
        const ReportSection* s = section(name);
        return printableHeightTwips - (s ? s->height : 0);
    }
    // Every other section stacks in list order below those before it, with the footer left out. An
    // unknown name gets the total height of all sections other than the footer.
    double top = 0;
    for (const ReportSection& s : sections) {
        if (s.name == name) return top;
        if (s.name != QLatin1String("PageFooter")) top += s.height;
    }
    return top;
}

bool ReportLayout::marginsFit(double width, double height, bool landscape, const QMarginsF& m)
{
    // Margins apply to the page as oriented, so landscape swaps the paper's width and height
    // before comparing.
    if (landscape) std::swap(width, height);
    return m.left() + m.right() < width - 1 && m.top() + m.bottom() < height - 1;
}

// Points times 20 give twips.
double ReportLayout::printableWidthTwips() const { return page.paintRect(QPageLayout::Point).width() * 20.0; }

double ReportLayout::printableHeightTwips() const { return page.paintRect(QPageLayout::Point).height() * 20.0; }

bool ReportLayout::keepLabelsOnPage()
{
    // Floored, so a label clamped to this width never reaches past the actual paint area.
    const int width = qMax(0, int(std::floor(printableWidthTwips())));
    const int pageHeight = qMax(0, int(std::floor(printableHeightTwips())));
    bool moved = false;
    // No section reaches below the printable area: one page is all that prints.
    int top = 0;
    for (ReportSection& s : sections) {
        // The footer may take the whole page height; other sections get only what is left below
        // the sections above them. With 16000 twips and 10000 already used, an 8000-twip section
        // shrinks to 6000.
        const int room = s.name == QLatin1String("PageFooter") ? pageHeight : qMax(0, pageHeight - top);
        if (s.height > room) {
            s.height = room;
            moved = true;
        }
        if (s.name != QLatin1String("PageFooter")) top += s.height;
    }
    for (ReportLabel& l : labels) {
        const ReportSection* s = section(l.section);
        const int height = s ? s->height : 0;
        // The width is capped at the printable width. The height is capped at the section's
        // height, unless the section has no height.
        QRect r(l.rect.topLeft(), QSize(qMin(l.rect.width(), width), height > 0 ? qMin(l.rect.height(), height) : l.rect.height()));
        // The upper bound is never negative, because the width was capped just above.
        r.moveLeft(qBound(0, r.left(), width - r.width()));
        // Kept inside the section; qMax keeps the bound at least 0 when the section is lower than
        // the label.
        r.moveTop(qBound(0, r.top(), qMax(0, height - r.height())));
        // Within the printable height as well, even where its section (of no height, or below a section that
        // fills the page) would leave it off the page.
        const int sectionTop = int(std::lround(this->sectionTop(l.section, pageHeight)));
        r.setHeight(qMin(r.height(), pageHeight));
        // Bounds are relative to the section's top. With sectionTop 14000 and pageHeight 15000, a
        // 500-twip label may sit anywhere from -14000 to 500.
        r.moveTop(qBound(-sectionTop, r.top(), pageHeight - r.height() - sectionTop));
        if (r != l.rect) {
            l.rect = r;
            moved = true;
        }
    }
    return moved;
}

void ReportLayout::paint(QPainter& painter, double dpi, double printableHeightTwips) const
{
    // Device pixels per twip, the scale applied to every label rectangle.
    const double k = dpi / kTwipsPerInch;
    painter.save();
    painter.setPen(Qt::black);
    for (const ReportLabel& l : labels) {
        // Hidden labels and labels with no caption draw nothing.
        if (!l.visible || l.caption.isEmpty()) continue;
        QFont f = l.font.toFont();
        // The point size is turned into pixels for this resolution: 12 pt at 600 dpi is 100 px.
        f.setPixelSize(qMax(1, qRound(l.font.size * dpi / 72.0)));
        // A label's y is relative to its section's top.
        const double top = sectionTop(l.section, printableHeightTwips) + l.rect.y();
        DrawLabelText(painter, QRectF(l.rect.x() * k, top * k, l.rect.width() * k, l.rect.height() * k), f, l.caption);
    }
    painter.restore();
}

void DrawLabelText(QPainter& painter, const QRectF& box, QFont font, const QString& text)
{
    constexpr double kShrinkFloor = 0.75;
    QString shown = text;
    const double wide = QFontMetricsF(font).horizontalAdvance(text);
    // The glyphs stand about one em high: a font taller than its box is shrunk as a text too long is.
    const double em = font.pixelSize();
    // The smaller of the width and height ratios, never above 1. Text 200 px wide in a 150 px box,
    // with a 20 px font in a 30 px high box, gives 0.75.
    const double factor = qMin(1.0, qMin(wide > 0 ? box.width() / wide : 1.0, em > 0 ? box.height() / em : 1.0));
    if (factor < 1 && em > 0) {
        // Shrinks to three quarters of the size at most: a factor of 0.5 on 20 px still gives 15
        // px.
        font.setPixelSize(qMax(1, int(std::floor(em * qMax(kShrinkFloor, factor)))));
        const QFontMetricsF fm(font);
        // Text is elided only when it still does not fit after shrinking.
        if (fm.horizontalAdvance(text) > box.width()) shown = fm.elidedText(text, Qt::ElideRight, box.width());
    }
    painter.save();
    painter.setFont(font);
    painter.setClipRect(box, Qt::IntersectClip);   // what is still too tall is cut at the box
    // TextDontClip lets drawText spill past the box, so the clip rectangle set above is what cuts
    // it.
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, shown);
    painter.restore();
}

// ---------------------------------------------------------------------------------------------------------
// Print and preview

namespace ReportRun {

namespace {
// Function-local static, so one PDF target is shared by every print in the process.
QString& outputFile()
{
    static QString path;
    return path;
}

std::unique_ptr<QPrinter> makePrinter(const ReportLayout& layout, QString* error)
{
    if (!GridPrinter::printerAvailable()) {
        if (error) *error = QStringLiteral("系统中没有安装打印机。");
        return nullptr;
    }
    std::unique_ptr<QPrinter> printer;
    // A non-empty output file sends output to a PDF instead of a printer; the printerAvailable
    // check above still applies.
    if (!outputFile().isEmpty()) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(outputFile());
    } else {
        QPrinterInfo info = QPrinterInfo::defaultPrinter();
        // Falls back to the first listed printer when no default is set.
        if (info.isNull() && !QPrinterInfo::availablePrinters().isEmpty()) info = QPrinterInfo::availablePrinters().first();
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        if (!printer->isValid()) {
            if (error) *error = QStringLiteral("无法使用打印机“%1”。").arg(printer->printerName());
            return nullptr;
        }
    }
    // The layout's page set-up replaces the printer's own paper and margins.
    printer->setPageLayout(layout.page);
    return printer;
}
}  // namespace

void setOutputFileName(const QString& path) { outputFile() = path; }
QString outputFileName() { return outputFile(); }

bool Render(const ReportLayout& layout, QPrinter* printer, QString* error)
{
    // Set again here, because Render can be handed a printer that makePrinter did not set up, such
    // as the one a preview paints into.
    printer->setPageLayout(layout.page);
    QPainter p;
    if (!p.begin(printer)) {
        if (error) *error = QStringLiteral("无法打开打印机。");
        return false;
    }
    const double dpi = printer->resolution();
    // The paint height in twips at the printer's actual resolution; it places the page footer.
    const double height = printer->pageLayout().paintRectPixels(printer->resolution()).height() / dpi *
                          ReportLayout::kTwipsPerInch;
    layout.paint(p, dpi, height);
    // The result of end() is what Render returns.
    return p.end();
}

bool Print(const ReportLayout& layout, const QString& docName, QString* error)
{
    std::unique_ptr<QPrinter> printer = makePrinter(layout, error);
    if (!printer) return false;
    printer->setDocName(docName);
    return Render(layout, printer.get(), error);
}

bool Preview(const ReportLayout& layout, const QString& title, QWidget* parent, QString* error)
{
    std::unique_ptr<QPrinter> printer = makePrinter(layout, error);
    if (!printer) return false;
    QPrintPreviewDialog dlg(printer.get(), parent);
    dlg.setObjectName(QStringLiteral("dlgReportPreview"));
    dlg.setWindowTitle(title);
    dlg.setWindowModality(Qt::ApplicationModal);
    GridPrinter::setUpPreview(dlg, 100, true);   // readable at once, as the lists' previews open
    bool ok = true;
    // The dialog may ask for repaints many times; any failed render marks the whole preview
    // failed, with the last error in *error.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter* pr) {
        if (!Render(layout, pr, error)) ok = false;
    });
    // Goes through Modal::Exec, so tests can answer the preview without a real modal loop.
    Modal::Exec(&dlg);
    return ok;
}

}  // namespace ReportRun
