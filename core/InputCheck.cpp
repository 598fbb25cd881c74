/*
 * Implements the input-field checks on top of Currency. ParseNumber is the gate: it allows only
 * digits, separators and signs, then hands the text to Currency::parse; NumberValue,
 * NumberQueryValue, ParseWhole and ParseKey build on it, and CheckInput and CheckKey add the error
 * box through ShowFormatError. ParseInputDate tries fixed forms before the locale's, and
 * DateToText writes the same four-digit-year form, so a written date reads back.
 */
#include "InputCheck.h"

#include "platform/Fonts.h"
#include "platform/MsgBox.h"
#include <QLocale>
#include <limits>

bool ParseNumber(const QString& text, Currency* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // Only plain numbers: no currency sign, no exponent.
    for (const QChar c : t)
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char(',')
            && c != QLatin1Char('-') && c != QLatin1Char('+'))
            return false;
    Currency v;
    if (!Currency::parse(t, &v)) return false;
    if (out) *out = v;
    return true;
}

Currency NumberValue(const QString& text)
{
    Currency v;
    return ParseNumber(text, &v) ? v : Currency();
}

QVariant NumberQueryValue(const QString& text)
{
    Currency c;
    if (!ParseNumber(text, &c)) {
        // The number the text begins with: an optional sign, digits and an optional fraction.
        const QString t = text.trimmed();
        int i = 0;
        if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) ++i;
        const int digitsFrom = i;
        const auto digits = [&] {
            while (i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) ++i;
        };
        digits();
        if (i < t.size() && t[i] == QLatin1Char('.')) {
            ++i;
            digits();
        }
        // Examples: "12ab" scans to "12" and gives 12; "1,234x" stops at the comma and gives 1;
        // "ab" or a lone "-" read no digits and give 0.
        if (i == digitsFrom || !Currency::parse(t.left(i), &c)) c = Currency();
    }
    // Example: raw 120000 is bound as the integer 12; raw 125000 as the amount 12.5.
    return c.isWhole() ? QVariant(qint64(c.raw() / Currency::Scale)) : c.toVariant();
}

bool ParseWhole(const QString& text, qint64 lo, qint64 hi, qint64* out)
{
    Currency v;
    if (!ParseNumber(text, &v)) return false;
    // Rounded before the range test: "2.5" gives 2, "3.5" gives 4.
    const qint64 whole = v.roundHalfEven();
    if (whole < lo || whole > hi) return false;
    if (out) *out = whole;
    return true;
}

bool ParseKey(const QString& text, qint64 lo, qint64 hi, qint64* out)
{
    Currency v;
    // Example: "1001.00001" parses to exactly 1001.0000, but the scan below finds the 1 in the
    // fifth decimal and refuses it.
    if (!ParseNumber(text, &v) || !v.isWhole()) return false;
    // Digits past the fourth decimal place are rounded by the parse: those must be zeros too.
    const QString t = text.trimmed();
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    if (point >= 0)
        for (qsizetype i = point + 1; i < t.size(); ++i)
            if (t[i] != QLatin1Char('0')) return false;
    // Exact, since isWhole holds.
    const qint64 whole = v.raw() / Currency::Scale;
    if (whole < lo || whole > hi) return false;
    if (out) *out = whole;
    return true;
}

namespace {
void ShowFormatError(const QString& text, const QString& ending)
{
    MsgBox::Show(QStringLiteral("数据输入格式不正确， ") + text + ending, MsgBox::Critical, QStringLiteral("错误"));
}
}  // namespace

bool CheckKey(const QString& text, qint64 lo, qint64 hi)
{
    if (ParseKey(text, lo, hi, nullptr)) return true;
    ShowFormatError(text, QStringLiteral(" 不是有效的整数！"));
    return false;
}

namespace {
// The short date form with the year widened to four digits, so that dates written and read back agree.
QString shortFormat4()
{
    QString f = ProgramLocale().dateFormat(QLocale::ShortFormat);
    // Example: "dd/MM/yy" becomes "dd/MM/yyyy"; a form already holding "yyyy" is kept.
    if (!f.contains(QLatin1String("yyyy"))) f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}
}  // namespace

QDate ParseInputDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (d.isValid()) return d;
    // Tried before the locale's forms, so "03-05-2026" is always read month first.
    d = QDate::fromString(t, QStringLiteral("MM-dd-yyyy"));
    if (d.isValid()) return d;
    d = QDate::fromString(t, QStringLiteral("M-d-yyyy"));
    if (d.isValid()) return d;
    const QLocale loc = ProgramLocale();
    d = loc.toDate(t, shortFormat4());
    if (d.isValid()) return d;
    // Last resort: the locale's own short form, whose year may have two digits.
    return loc.toDate(t, QLocale::ShortFormat);
}

QString DateToText(const QDate& date)
{
    return date.isValid() ? ProgramLocale().toString(date, shortFormat4()) : QString();
}

QString DateToMdyText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("MM-dd-yyyy")) : QString();
}

bool CheckInput(const QString& text, int kind)
{
    bool ok = true;
    QString ending;
    switch (kind) {
    case 1:
        ok = ParseWhole(text, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), nullptr);
        ending = QStringLiteral(" 不是有效的数字！");
        break;
    case 2:
        ok = ParseInputDate(text).isValid();
        ending = QStringLiteral(" 不是有效的日期！");
        break;
    case 3:
        ok = ParseWhole(text, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max(), nullptr);
        ending = QStringLiteral(" 不是有效的整数！");
        break;
    // Unknown kinds pass with no box.
    default: return true;
    }
    if (!ok) ShowFormatError(text, ending);
    return ok;
}
