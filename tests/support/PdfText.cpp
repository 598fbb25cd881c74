/*
 * Reads a PDF's text back page by page through the pdftotext tool, then turns CJK radicals back
 * into the ideographs the Noto fonts draw them with. The radical table is built once, on the first
 * call, and PdfPages splits the tool's output at form feeds.
 */
#include "PdfText.h"

#include <QFont>
#include <QHash>
#include <QProcess>
#include <QRawFont>

namespace {

QString unifyRadicals(QString s)
{
    // Built once per process. For each font, the first ideograph in U+4E00..U+9FFF to use a glyph
    // claims it. Each radical in U+2E80..U+2FDF that shares a claimed glyph then maps to that
    // ideograph, and the first font to map a radical keeps it.
    static const QHash<char16_t, char16_t> back = [] {
        QHash<char16_t, char16_t> out;
        for (const char* family : {"Noto Sans CJK SC", "Noto Serif CJK SC"}) {
            QFont f(QString::fromLatin1(family));
            f.setPixelSize(12);
            const QRawFont raw = QRawFont::fromFont(f);
            QHash<quint32, char16_t> byGlyph;
            for (char16_t c = 0x4E00; c <= 0x9FFF; ++c) {
                const auto g = raw.glyphIndexesForString(QString(QChar(c)));
                if (!g.isEmpty() && g[0] && !byGlyph.contains(g[0])) byGlyph.insert(g[0], c);
            }
            for (char16_t r = 0x2E80; r <= 0x2FDF; ++r) {
                const auto g = raw.glyphIndexesForString(QString(QChar(r)));
                if (!g.isEmpty() && g[0] && byGlyph.contains(g[0]) && !out.contains(r)) out.insert(r, byGlyph[g[0]]);
            }
        }
        return out;
    }();
    // Characters that are not in the table, including everything outside the radical range, stay
    // as they are.
    for (QChar& c : s) c = QChar(back.value(c.unicode(), c.unicode()));
    return s;
}

}  // namespace

QStringList PdfPages(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(300000)) return {};   // only a give-up: a loaded machine may be slow
    // pdftotext ends every page with a form feed, so the split leaves an empty last entry, which
    // the loop below removes.
    QStringList pages = unifyRadicals(QString::fromUtf8(p.readAllStandardOutput())).split(QLatin1Char('\f'));
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}
