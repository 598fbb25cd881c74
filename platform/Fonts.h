#pragma once
// Font families for Chinese texts. The machines run without the Windows fonts the layouts name ("宋体",
// "SimSun"); the Noto CJK families stand in, so screens and printed PDFs carry the Chinese glyphs.
#include <QFont>
#include <QStringList>

// The named family first, then the CJK fallbacks (without repeating the named one).
QStringList CjkFamilies(const QString& family);
// A font of the named family and point size with the CJK fallbacks.
QFont CjkFont(const QString& family, double pointSize);

#include <QLocale>

// The locale dates and calendars are shown in: the workstation's own, except that a workstation without a
// configured locale ("C" or "POSIX") gets the Chinese one, the language of the program.
QLocale ProgramLocale();
QLocale ProgramLocale(const QLocale& system);   // the rule, for a given workstation locale
// Makes ProgramLocale() the default of every widget (calendars, date edits); called once at start-up.
void ApplyProgramLocale();
