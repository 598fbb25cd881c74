/*
 * Builds font family lists that put CJK fallbacks after a named family, and chooses the locale the
 * program shows dates in: the system's own, or Chinese for China when the system reports the C or
 * POSIX locale.
 */
#include "Fonts.h"

QStringList CjkFamilies(const QString& family)
{
    QStringList out{family};
    // Case is ignored, so a named "simsun" is not repeated as "SimSun"; the named family always
    // stays first.
    for (const QString& f : {QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"),
                             QStringLiteral("Noto Sans CJK SC")})
        if (!out.contains(f, Qt::CaseInsensitive)) out << f;
    return out;
}

QFont CjkFont(const QString& family, double pointSize)
{
    QFont f(family);
    f.setFamilies(CjkFamilies(family));
    if (pointSize > 0) f.setPointSizeF(pointSize);
    return f;
}

QLocale ProgramLocale() { return ProgramLocale(QLocale::system()); }

QLocale ProgramLocale(const QLocale& system)
{
    if (system.language() == QLocale::C || system.name() == QLatin1String("C") ||
        system.name() == QLatin1String("POSIX"))
        return QLocale(QLocale::Chinese, QLocale::China);
    return system;
}

void ApplyProgramLocale() { QLocale::setDefault(ProgramLocale()); }
