#pragma once
// Fixed-point amount: a 64-bit count of ten-thousandths, as money and quantities are kept (four decimals).
// All arithmetic on amounts is done here, never in binary floating point.
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>

class Currency {
public:
    static constexpr int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(int64_t raw) { Currency c; c.mRaw = raw; return c; }
    static constexpr Currency fromInt(int64_t whole) { return fromRaw(whole * Scale); }
    // The amount of the double's decimal text (QString::number(d, 'g', 15)): its nearest ten-thousandth, halves
    // away from zero.
    static Currency fromDouble(double d)
    {
        // Below 10^9 that text and the double itself, times 10^4, differ by less than 0.01: a product within a
        // quarter of a whole number (every stored amount, of at most four decimals) rounds to that number either
        // way, so the text is not made. A list sums its amount columns while it reads them: for a million orders'
        // amounts the texts would add seconds to opening the list (2,000,000 amounts: 0.7 s through their texts,
        // 6 ms this way).
        if (d < 1e9 && d > -1e9) {
            const double scaled = d * double(Scale);
            const double whole = double(int64_t(scaled < 0 ? scaled - 0.5 : scaled + 0.5));   // exact below 2^52
            const double off = scaled - whole;
            if (off < 0.25 && off > -0.25) return fromRaw(int64_t(whole));
        }
        return fromDoubleText(d);
    }
    // Parses "12", "-3.5", "1,234.56", "￥12.00" (currency sign and group separators allowed).
    // More than four decimals are rounded half away from zero. Returns false on anything else.
    static bool parse(const QString& text, Currency* out);
    // Text, double, integer, Currency or null (null gives 0; text that does not parse gives 0 and ok=false).
    static Currency fromVariant(const QVariant& v, bool* ok = nullptr);

    constexpr int64_t raw() const { return mRaw; }
    double toDouble() const { return double(mRaw) / Scale; }
    bool isZero() const { return mRaw == 0; }
    bool isWhole() const { return mRaw % Scale == 0; }

    // Rounding to a whole number: banker's rounding (half to even), as the lookups convert sums.
    int64_t roundHalfEven() const;
    // Rounding to n decimals (0..4), halves away from zero.
    Currency rounded(int decimals) const;

    // Plain decimal text with as many decimals as needed ("12", "12.5", "-0.25").
    QString toString() const;
    // Fixed number of decimals, optional thousands separators: toFixed(2, true) gives "1,234.50".
    QString toFixed(int decimals, bool groups = false) const;

    QVariant toVariant() const { return QVariant::fromValue(*this); }

    Currency operator-() const { return fromRaw(-mRaw); }
    Currency& operator+=(Currency o) { mRaw += o.mRaw; return *this; }
    Currency& operator-=(Currency o) { mRaw -= o.mRaw; return *this; }
    friend Currency operator+(Currency a, Currency b) { return fromRaw(a.mRaw + b.mRaw); }
    friend Currency operator-(Currency a, Currency b) { return fromRaw(a.mRaw - b.mRaw); }
    // Product of two amounts rounded to four decimals, halves away from zero.
    friend Currency operator*(Currency a, Currency b);
    friend Currency operator*(Currency a, int64_t n) { return fromRaw(a.mRaw * n); }
    friend bool operator==(Currency a, Currency b) { return a.mRaw == b.mRaw; }
    friend bool operator!=(Currency a, Currency b) { return a.mRaw != b.mRaw; }
    friend bool operator<(Currency a, Currency b) { return a.mRaw < b.mRaw; }
    friend bool operator<=(Currency a, Currency b) { return a.mRaw <= b.mRaw; }
    friend bool operator>(Currency a, Currency b) { return a.mRaw > b.mRaw; }
    friend bool operator>=(Currency a, Currency b) { return a.mRaw >= b.mRaw; }

private:
    static Currency fromDoubleText(double d);
    int64_t mRaw = 0;
};
Q_DECLARE_METATYPE(Currency)
