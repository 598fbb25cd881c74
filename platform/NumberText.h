#pragma once
// Numbers written as text: the grid's number formats, and thousands grouped (amounts in any window).
#include <QString>

// Digits with a comma before every third from the right ("-1234567" gives "-1,234,567").
QString groupThousands(const QString& digits);

// A number written as a format such as "0", "0.00", "#,##0.00" or "0.##" asks: decimals after the point ('0'
// always shown, '#' when not zero), thousands grouped when the format has a comma before its point.
QString formatNumber(double value, const QString& format);
