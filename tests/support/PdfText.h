#pragma once
#include <QStringList>

// The text of each page of a PDF file, read with pdftotext -layout (empty when it cannot be read).
// Qt's PDF writer names each glyph by the lowest code point that the font maps to it, and the Noto CJK fonts
// draw the radicals (⻚, ⼀, ⼾) with the glyph of the ideograph (页, 一, 户), so the text read back would hold
// the radical where the page shows the ideograph: each radical is mapped back through the font.
QStringList PdfPages(const QString& file);
