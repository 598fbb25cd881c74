#include "Fonts.h"

QStringList CjkFamilies(const QString& family)
{
    QStringList out{family};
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
