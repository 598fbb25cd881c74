#include "Capital.h"

namespace {

const QString kZero = QStringLiteral("零");

QString numeral(QChar digit)
{
    return DigitToCapital(digit.isDigit() ? digit.digitValue() : 0);
}

// One group of up to four digits (the rightmost four of digits, already cut to the group), built from the
// right: the lowest digit as its numeral, then each higher digit in front, a zero as one "零" unless the text
// already begins with one. With silentTop, a zero in the group's fourth place adds nothing (the 万 group).
QString groupWords(const QString& digits, bool silentTop)
{
    static const QString kUnits[] = {QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
    QString out;
    const int n = int(digits.size());
    for (int place = 0; place < n && place < 4; ++place) {
        const QChar d = digits[n - 1 - place];
        const bool zero = numeral(d) == kZero;
        if (place == 0) {
            out = numeral(d);
        } else if (!zero) {
            out = numeral(d) + kUnits[place] + out;
        } else if (!(place == 3 && silentTop) && !out.startsWith(kZero)) {
            out = kZero + out;
        }
    }
    return out;
}

// Words of a whole number of up to eight digits: the 万 group W, then the low group L. An all-zero W group
// (possible only under a 亿 group) writes nothing.
QString wholeWords(const QString& digits, bool underYi = false)
{
    const int n = int(digits.size());
    QString low = groupWords(digits.right(qMin(n, 4)), false);
    if (low.endsWith(kZero)) low.chop(1);
    QString tenThousands;
    if (n > 4) {
        const QString w = digits.mid(qMax(0, n - 8), qMin(4, n - 4));
        tenThousands = groupWords(w, true);
        if (tenThousands.endsWith(kZero)) tenThousands.chop(1);
        const bool allZero = w.count(QLatin1Char('0')) == w.size();
        if (!allZero || !underYi) tenThousands += QStringLiteral("万");
    }
    return tenThousands + low;
}

}  // namespace

QString DigitToCapital(int digit)
{
    static const char16_t* const kDigits[] = {u"零", u"壹", u"贰", u"叁", u"肆", u"伍", u"陆", u"柒", u"捌", u"玖"};
    if (digit < 0 || digit > 9) return QString();
    return QString::fromUtf16(kDigits[digit]);
}

QString MoneyToCapital(const Currency& amount)
{
    if (amount.isZero()) return QStringLiteral(" ");
    if (amount < Currency()) return QStringLiteral("负") + MoneyToCapital(-amount);

    const QString text = amount.toString();
    const int point = int(text.indexOf(QLatin1Char('.')));
    const QString whole = point < 0 ? text : text.left(point);
    const QString decimals = point < 0 ? QString() : text.mid(point + 1);

    QString fraction;
    if (!decimals.isEmpty() && numeral(decimals[0]) != kZero) fraction += numeral(decimals[0]) + QStringLiteral("角");
    if (decimals.size() > 1) fraction += numeral(decimals[1]) + QStringLiteral("分");

    // Nine digits and more: the digits above the 万 group form a 亿 group, itself written as a whole number.
    QString words;
    const int n = int(whole.size());
    if (n > 8) words = wholeWords(whole.left(n - 8)) + QStringLiteral("亿") + wholeWords(whole.right(8), true);
    else words = wholeWords(whole);
    return words + QStringLiteral("元") + fraction;
}
