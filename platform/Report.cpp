#include "Report.h"
#include "Fonts.h"
#include "GridPrinter.h"
#include "MsgBox.h"
#include <QFile>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <memory>

QFont ReportFont::toFont() const
{
    QFont f = CjkFont(name, size);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

bool ReportFont::operator==(const ReportFont& o) const
{
    return name == o.name && qFuzzyCompare(size, o.size) && bold == o.bold && italic == o.italic &&
           underline == o.underline;
}

ReportLayout::ReportLayout()
    : page(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter)
{
}

ReportLabel* ReportLayout::label(const QString& name)
{
    for (ReportLabel& l : labels)
        if (l.name == name) return &l;
    return nullptr;
}

const ReportLabel* ReportLayout::label(const QString& name) const
{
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

const QString kRoot = QStringLiteral("Report");

bool readInt(const QXmlStreamAttributes& a, const char* name, int* out)
{
    bool ok = false;
    const int v = a.value(QLatin1String(name)).toInt(&ok);
    if (ok) *out = v;
    return ok;
}

bool readDouble(const QXmlStreamAttributes& a, const char* name, double* out)
{
    bool ok = false;
    const double v = a.value(QLatin1String(name)).toDouble(&ok);
    if (ok) *out = v;
    return ok;
}

bool readBool(const QXmlStreamAttributes& a, const char* name, bool* out)
{
    const auto v = a.value(QLatin1String(name));
    if (v == QLatin1String("1") || v == QLatin1String("true")) *out = true;
    else if (v == QLatin1String("0") || v == QLatin1String("false")) *out = false;
    else return false;
    return true;
}

QString number(double v) { return QString::number(v, 'g', 10); }

}  // namespace

bool ReportLayout::load(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    return fromXml(f.readAll(), error);
}

bool ReportLayout::fromXml(const QByteArray& xml, QString* error)
{
    ReportLayout read = *this;
    QXmlStreamReader r(xml);
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (!r.readNextStartElement() || r.name() != kRoot) return fail(QStringLiteral("不是报表格式文件"));
    while (r.readNextStartElement()) {
        const QXmlStreamAttributes a = r.attributes();
        if (r.name() == QLatin1String("Page")) {
            double w = 0, h = 0, ml = 0, mt = 0, mr = 0, mb = 0;
            if (!readDouble(a, "width", &w) || !readDouble(a, "height", &h) || w <= 0 || h <= 0 ||
                !readDouble(a, "left", &ml) || !readDouble(a, "top", &mt) || !readDouble(a, "right", &mr) ||
                !readDouble(a, "bottom", &mb))
                return fail(QStringLiteral("页面设置不正确"));
            const auto o = a.value(QLatin1String("orientation")) == QLatin1String("landscape") ? QPageLayout::Landscape
                                                                                             : QPageLayout::Portrait;
            read.page = QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch), o,
                                    QMarginsF(ml, mt, mr, mb), QPageLayout::Millimeter);
            r.skipCurrentElement();
        } else if (r.name() == QLatin1String("Section")) {
            int height = 0;
            const QString name = a.value(QLatin1String("name")).toString();
            if (name.isEmpty() || !readInt(a, "height", &height) || height < 0)
                return fail(QStringLiteral("节“%1”不正确").arg(name));
            if (ReportSection* s = read.section(name)) s->height = height;
            r.skipCurrentElement();
        } else if (r.name() == QLatin1String("Label")) {
            ReportLabel l;
            l.name = a.value(QLatin1String("name")).toString();
            l.section = a.value(QLatin1String("section")).toString();
            l.caption = a.value(QLatin1String("caption")).toString();
            int x = 0, y = 0, w = 0, h = 0;
            if (l.name.isEmpty() || !readInt(a, "left", &x) || !readInt(a, "top", &y) || !readInt(a, "width", &w) ||
                !readInt(a, "height", &h) || w < 0 || h < 0 || !readBool(a, "visible", &l.visible))
                return fail(QStringLiteral("标签“%1”不正确").arg(l.name));
            l.rect = QRect(x, y, w, h);
            bool font = false;
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("Font")) {
                    const QXmlStreamAttributes fa = r.attributes();
                    l.font.name = fa.value(QLatin1String("name")).toString();
                    if (l.font.name.isEmpty() || !readDouble(fa, "size", &l.font.size) || l.font.size <= 0 ||
                        !readBool(fa, "bold", &l.font.bold) || !readBool(fa, "italic", &l.font.italic) ||
                        !readBool(fa, "underline", &l.font.underline))
                        return fail(QStringLiteral("标签“%1”的字体不正确").arg(l.name));
                    font = true;
                }
                r.skipCurrentElement();
            }
            if (!font) return fail(QStringLiteral("标签“%1”没有字体").arg(l.name));
            if (ReportLabel* mine = read.label(l.name)) {
                if (!read.section(l.section)) l.section = mine->section;
                *mine = l;
            }
        } else {
            r.skipCurrentElement();
        }
    }
    if (r.hasError()) return fail(r.errorString());
    *this = read;
    return true;
}

QByteArray ReportLayout::toXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(kRoot);
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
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
    QSaveFile f(path);
    const QByteArray xml = toXml();
    QString why;
    // Unbuffered, so that a short write (a full disk) shows in write()'s count instead of being lost in a flush.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) why = f.errorString();
    else if (f.write(xml) != xml.size()) why = QStringLiteral("文件没有写完整（磁盘可能已满）");
    else if (!f.commit()) why = f.errorString();
    if (why.isEmpty()) return true;
    f.cancelWriting();
    if (error) *error = why;
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Rendering

double ReportLayout::sectionTop(const QString& name, double printableHeightTwips) const
{
    if (name == QLatin1String("PageFooter")) {
        const ReportSection* s = section(name);
        return printableHeightTwips - (s ? s->height : 0);
    }
    double top = 0;
    for (const ReportSection& s : sections) {
        if (s.name == name) return top;
        if (s.name != QLatin1String("PageFooter")) top += s.height;
    }
    return top;
}

void ReportLayout::paint(QPainter& painter, double dpi, double printableHeightTwips) const
{
    const double k = dpi / kTwipsPerInch;
    painter.save();
    painter.setPen(Qt::black);
    for (const ReportLabel& l : labels) {
        if (!l.visible || l.caption.isEmpty()) continue;
        QFont f = l.font.toFont();
        f.setPixelSize(qMax(1, qRound(l.font.size * dpi / 72.0)));
        painter.setFont(f);
        const double top = sectionTop(l.section, printableHeightTwips) + l.rect.y();
        const QRectF r(l.rect.x() * k, top * k, l.rect.width() * k, l.rect.height() * k);
        painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, l.caption);
    }
    painter.restore();
}

// ---------------------------------------------------------------------------------------------------------
// Print and preview

namespace ReportRun {

namespace {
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
    if (!outputFile().isEmpty()) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(outputFile());
    } else {
        QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull() && !QPrinterInfo::availablePrinters().isEmpty()) info = QPrinterInfo::availablePrinters().first();
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        if (!printer->isValid()) {
            if (error) *error = QStringLiteral("无法使用打印机“%1”。").arg(printer->printerName());
            return nullptr;
        }
    }
    printer->setPageLayout(layout.page);
    return printer;
}
}  // namespace

void setOutputFileName(const QString& path) { outputFile() = path; }
QString outputFileName() { return outputFile(); }

bool Render(const ReportLayout& layout, QPrinter* printer, QString* error)
{
    printer->setPageLayout(layout.page);
    QPainter p;
    if (!p.begin(printer)) {
        if (error) *error = QStringLiteral("无法打开打印机。");
        return false;
    }
    const double dpi = printer->resolution();
    const double height = printer->pageLayout().paintRectPixels(printer->resolution()).height() / dpi *
                          ReportLayout::kTwipsPerInch;
    layout.paint(p, dpi, height);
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
    bool ok = true;
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter* pr) {
        if (!Render(layout, pr, error)) ok = false;
    });
    Modal::Exec(&dlg);
    return ok;
}

}  // namespace ReportRun
