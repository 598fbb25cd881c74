#pragma once
// Font families for Chinese texts. The machines run without the Windows fonts the layouts name ("宋体",
// "SimSun"); the Noto CJK families stand in, so screens and printed PDFs carry the Chinese glyphs.
#include <QFont>
#include <QStringList>

// The named family first, then the CJK fallbacks (without repeating the named one).
QStringList CjkFamilies(const QString& family);
// A font of the named family and point size with the CJK fallbacks.
QFont CjkFont(const QString& family, double pointSize);
