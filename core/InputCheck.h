#pragma once
// Entry checks of the input fields, and the conversions that go with them, so that a text accepted by a
// check is converted the same way where it is used.
#include "Currency.h"
#include <QDate>
#include <QString>
#include <QVariant>
#include <limits>

// Kind 1: 32-bit signed whole number, 2: date, 3: 16-bit signed whole number (a decimal fraction is rounded,
// halves to even). Any other kind passes. On failure shows "数据输入格式不正确， " + text + the kind's ending,
// titled "错误", and returns false.
bool CheckInput(const QString& text, int kind);

// A number as typed: optional sign, digits, optional group commas and decimal fraction, blanks around.
bool ParseNumber(const QString& text, Currency* out);
// The numeric value of a box or cell: 0 when empty or not a number.
Currency NumberValue(const QString& text);
// A typed number as a query value: the number the text reads as, else the number it begins with ("12ab" is 12),
// else 0; bound as a whole number when it has no fraction (as the engines compare keys and counts best), else as
// an amount.
QVariant NumberQueryValue(const QString& text);
// Whole number of the text (halves to even) within [lo, hi]; false when not a number or out of range.
bool ParseWhole(const QString& text, qint64 lo, qint64 hi, qint64* out);

// A key typed into a box (an account, an ID): a whole number within [lo, hi]. A fraction is refused, never
// rounded to another key's number ("1001.6" is no account); "1001.0" is 1001.
bool ParseKey(const QString& text, qint64 lo, qint64 hi, qint64* out);
// The leave check of a key box: ParseKey on the text, and on failure the whole-number message of kind 3
// ("数据输入格式不正确， " + text + " 不是有效的整数！", titled "错误").
bool CheckKey(const QString& text, qint64 lo = std::numeric_limits<qint32>::min(),
              qint64 hi = std::numeric_limits<qint32>::max());

// Dates as typed: the ISO form (2026-03-05), the month-day-year form with hyphens (03-05-2026) and the
// workstation's short date form. An invalid QDate when none fits.
QDate ParseInputDate(const QString& text);
// The text a date box shows: the workstation's short date form with a four-digit year.
QString DateToText(const QDate& date);
// Month-day-year with hyphens (03-05-2026), the sale form's order date.
QString DateToMdyText(const QDate& date);
