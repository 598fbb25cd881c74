/*
 * Writes numbers as display text: groupThousands puts commas into a digit string, and formatNumber
 * rounds to a format's decimals, drops optional trailing zeros and groups the integer part.
 */
#include "NumberText.h"

QString groupThousands(const QString& digits)
{
    const int start = digits.startsWith(QLatin1Char('-')) ? 1 : 0;
    QString out = digits;
    // Steps leftward in threes and stops before the sign. For "-1234567" (size 8) it inserts at 5
    // and then at 2, giving "-1,234,567".
    for (int i = int(out.size()) - 3; i > start; i -= 3) out.insert(i, QLatin1Char(','));
    return out;
}

QString formatNumber(double value, const QString& format)
{
    const int point = int(format.indexOf(QLatin1Char('.')));
    int minDec = 0, maxDec = 0;
    if (point >= 0) {
        for (int i = point + 1; i < format.size(); ++i) {
            if (format[i] == QLatin1Char('0')) { ++minDec; ++maxDec; }
            else if (format[i] == QLatin1Char('#')) ++maxDec;
        }
    }
    QString s = QString::number(value, 'f', maxDec);
    if (maxDec > minDec) {
        const qsizetype keep = s.size() - (maxDec - minDec);
        while (s.size() > keep && s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    if (format.left(point < 0 ? format.size() : point).contains(QLatin1Char(','))) {
        const qsizetype dot = s.indexOf(QLatin1Char('.'));
        s = groupThousands(s.left(dot < 0 ? s.size() : dot)) + (dot < 0 ? QString() : s.mid(dot));
    }
    return s;
}
