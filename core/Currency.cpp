/*
 * Implements the out-of-line parts of a fixed-point amount kept as a 64-bit count of
 * ten-thousandths: reading decimal text, converting doubles and variants, rounding, writing text,
 * and multiplying. divRoundAway does the 128-bit division with halves away from zero that parsing,
 * rounded() and operator* share, and fitsRaw holds each intermediate to the int64 range.
 * parseDecimal is the one text reader: parse strips the outer sign and currency sign before
 * calling it, and fromDoubleText feeds it the double's 15-digit text.
 */
#include "Currency.h"
#include "platform/NumberText.h"

#include <cmath>
#include <limits>

namespace {

using int128 = __int128;

// Divides n by d (d > 0), rounding halves away from zero.
int128 divRoundAway(int128 n, int128 d)
{
    int128 q = n / d, r = n % d;
    if (r < 0) r = -r;
    // Truncating division plus a correction by the remainder's size: n = -15, d = 10 gives q = -1,
    // |r| = 5, 2*5 >= 10, so q = -2 (-1.5 becomes -2).
    if (2 * r >= d) q += (n < 0 ? -1 : 1);
    return q;
}

bool fitsRaw(int128 v)
{
    return v >= int128(std::numeric_limits<int64_t>::min()) && v <= int128(std::numeric_limits<int64_t>::max());
}

// Plain decimal number: optional sign, digits with optional group commas in the whole part, optional
// fraction, optional exponent. Rounds to four decimals, halves away from zero.
bool parseDecimal(const QString& s, bool allowGroups, int64_t* out)
{
    int i = 0;
    const int n = s.size();
    bool neg = false;
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        neg = s[i] == QLatin1Char('-');
        ++i;
    }
    int128 mant = 0;
    int digits = 0, fracDigits = 0;
    bool anyDigit = false, inFrac = false;
    int lastGroup = -1;
    for (; i < n; ++i) {
        const QChar c = s[i];
        if (c.isDigit() && c.unicode() < 128) {
            anyDigit = true;
            // Leading zeros do not count, so the mantissa stays below 10^30 and fits in 128 bits;
            // past 30 significant digits a whole-part digit refuses the text while fraction digits
            // are skipped.
            if (digits < 30) {
                mant = mant * 10 + (c.unicode() - '0');
                if (mant != 0) ++digits;
                if (inFrac) ++fracDigits;
            } else if (!inFrac) {
                return false;   // far too large
            }
        } else if (c == QLatin1Char(',') && allowGroups && !inFrac && anyDigit) {
            // Consecutive group commas must be exactly four positions apart (three digits
            // between); the first may follow any number of digits.
            if (lastGroup >= 0 && i - lastGroup != 4) return false;
            lastGroup = i;
        } else if (c == QLatin1Char('.') && !inFrac) {
            // The point must also sit three digits after the last comma: "1,234.5" has the comma
            // at 1 and the point at 5.
            if (lastGroup >= 0 && i - lastGroup != 4) return false;
            inFrac = true;
        } else {
            break;
        }
    }
    if (!anyDigit) return false;
    // Without a point, the text must end three digits after the last comma.
    if (lastGroup >= 0 && !inFrac && i - lastGroup != 4) return false;
    int exp = 0;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        bool eneg = false;
        if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) { eneg = s[i] == QLatin1Char('-'); ++i; }
        if (i >= n) return false;
        for (; i < n && s[i].isDigit() && s[i].unicode() < 128; ++i) {
            exp = exp * 10 + (s[i].unicode() - '0');
            // Caps the exponent so the scaling loops below stay short.
            if (exp > 400) return false;
        }
        if (eneg) exp = -exp;
    }
    if (i != n) return false;
    // value = mant * 10^(exp - fracDigits); raw = value * 10^4
    int shift = exp - fracDigits + 4;
    int128 raw = mant;
    if (shift >= 0) {
        for (int k = 0; k < shift; ++k) {
            raw *= 10;
            // Checked at each step, so the value is refused before the 128-bit product could
            // overflow.
            if (!fitsRaw(raw)) return false;
        }
    } else {
        int128 div = 1;
        // The loop stops once div passes 2^100 (at 10^31), already above twice any mantissa, so
        // the result is 0 exactly as with the full divisor and div cannot overflow.
        for (int k = 0; k < -shift && div < int128(1) << 100; ++k) div *= 10;
        raw = divRoundAway(raw, div);
    }
    if (neg) raw = -raw;
    if (!fitsRaw(raw)) return false;
    *out = int64_t(raw);
    return true;
}

}  // namespace

Currency Currency::fromDoubleText(double d)
{
    // NaN and infinities give zero.
    if (!std::isfinite(d)) return Currency();
    // Through the shortest decimal text of the double, so that 0.15 (stored as 0.1499999...) gives 0.15.
    int64_t raw = 0;
    // The 'g' text may carry an exponent ("1e+20"), which parseDecimal reads; group commas are not
    // allowed here.
    if (parseDecimal(QString::number(d, 'g', 15), false, &raw)) return fromRaw(raw);
    // The text fails to parse when its value lies beyond the raw range; the amount then saturates
    // to the end on the double's side.
    return fromRaw(d > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min());
}

bool Currency::parse(const QString& text, Currency* out)
{
    QString s = text.trimmed();
    if (s.isEmpty()) return false;
    bool neg = false;
    // Both "-￥12" and "￥-12" are accepted: the first loses its sign here, the second keeps it for
    // parseDecimal.
    if (s.startsWith(QLatin1Char('-'))) { neg = true; s = s.mid(1).trimmed(); }
    static const QString signs = QStringLiteral("￥¥$");
    if (!s.isEmpty() && signs.contains(s[0])) s = s.mid(1).trimmed();
    // Refuses a second sign after a leading minus, such as "--12" or "-+12".
    if (s.isEmpty() || (neg && (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+')))) return false;
    int64_t raw = 0;
    if (!parseDecimal(s, true, &raw)) return false;
    if (out) *out = fromRaw(neg ? -raw : raw);
    return true;
}

Currency Currency::fromVariant(const QVariant& v, bool* ok)
{
    if (ok) *ok = true;
    // Null or invalid gives zero with ok left true.
    if (v.isNull() || !v.isValid()) return Currency();
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Short: case QMetaType::Long:
    case QMetaType::Char: case QMetaType::SChar:
        return fromInt(v.toLongLong());
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::UShort: case QMetaType::ULong:
    case QMetaType::UChar:
        return fromInt(int64_t(v.toULongLong()));
    case QMetaType::Bool:
        return fromInt(v.toBool() ? 1 : 0);
    case QMetaType::Double: case QMetaType::Float:
        return fromDouble(v.toDouble());
    default:
        break;
    }
    // Any other type, a stored Currency aside, is read through its text; text that fails gives
    // zero and ok = false.
    if (v.metaType() == QMetaType::fromType<Currency>()) return v.value<Currency>();
    Currency c;
    if (parse(v.toString(), &c)) return c;
    if (ok) *ok = false;
    return Currency();
}

int64_t Currency::roundHalfEven() const
{
    int64_t q = mRaw / Scale, r = mRaw % Scale;
    const int64_t half = Scale / 2;
    const int64_t ar = r < 0 ? -r : r;
    // Exact halves go to the even neighbour: 25000 (2.5) gives 2, 35000 gives 4, -35000 gives q =
    // -3, odd, so -4.
    if (ar > half || (ar == half && (q % 2 != 0))) q += (mRaw < 0 ? -1 : 1);
    return q;
}

Currency Currency::rounded(int decimals) const
{
    if (decimals >= 4) return *this;
    if (decimals < 0) decimals = 0;
    int64_t unit = 1;
    for (int k = decimals; k < 4; ++k) unit *= 10;
    // Example: decimals 2 gives unit 100; raw 12345 (1.2345) gives 123 rem 45, so 1.23; raw 12350
    // rounds up to 1.24.
    return fromRaw(int64_t(divRoundAway(mRaw, unit) * unit));
}

QString Currency::toString() const
{
    // Written from the end straight from the digits (a list shows thousands of amounts): the fraction without
    // its trailing zeros, the point when there is a fraction, the whole part, the sign.
    char16_t text[32];
    int n = 32;
    // Negating in unsigned arithmetic also gives the magnitude of the int64 minimum.
    const uint64_t v = mRaw < 0 ? 0 - uint64_t(mRaw) : uint64_t(mRaw);
    uint64_t whole = v / Scale, fraction = v % Scale;
    int decimals = 4;
    while (decimals > 0 && fraction % 10 == 0) {
        fraction /= 10;
        --decimals;
    }
    for (int i = 0; i < decimals; ++i, fraction /= 10) text[--n] = char16_t(u'0' + fraction % 10);
    if (decimals > 0) text[--n] = u'.';
    // do/while writes at least one digit, so raw 2500 becomes "0.25".
    do {
        text[--n] = char16_t(u'0' + whole % 10);
        whole /= 10;
    } while (whole);
    // Example: raw -12500 gives fraction 2500 trimmed to "25", then ".", "1", "-": "-1.25".
    if (mRaw < 0) text[--n] = u'-';
    return QString(reinterpret_cast<const QChar*>(text + n), 32 - n);
}

QString Currency::toFixed(int decimals, bool groups) const
{
    if (decimals < 0) decimals = 0;
    const int kept = decimals > 4 ? 4 : decimals;
    // Held in 128 bits so negating the int64 minimum cannot overflow.
    int128 r = rounded(kept).mRaw;
    const bool neg = r < 0;
    if (neg) r = -r;
    int64_t whole = int64_t(r / Scale), frac = int64_t(r % Scale);
    QString w = QString::number(qulonglong(whole));
    if (groups) w = groupThousands(w);
    // An amount that rounds to zero gets no minus: -0.004 at two decimals is "0.00".
    QString out = (neg && r != 0) ? QStringLiteral("-") + w : w;
    if (decimals > 0) {
        // The fraction is padded to four digits and cut to the kept ones: frac 5000, kept 2 gives
        // "50"; decimals beyond four are filled with zeros below.
        QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0')).left(kept);
        f += QString(decimals - kept, QLatin1Char('0'));
        out += QLatin1Char('.') + f;
    }
    return out;
}

Currency operator*(Currency a, Currency b)
{
    const int128 p = int128(a.mRaw) * int128(b.mRaw);
    // The product of two raws is in units of 10^-8; dividing by Scale brings it back: 15000 *
    // 22500 = 337500000, / 10000 = 33750 (1.5 * 2.25 = 3.375).
    return Currency::fromRaw(int64_t(divRoundAway(p, Currency::Scale)));
}
