#pragma once
// Amounts in Chinese capital numerals, as the sale ticket writes its total ("壹佰零壹元伍角").
#include "Currency.h"
#include <QString>

// The numeral of one digit 0..9 ("零" .. "玖"); any other value gives "".
QString DigitToCapital(int digit);

// The amount in capital numerals: " " for 0, "负" before a negative amount, the whole part with 万 (and 亿
// from nine digits on) groups and "元", then the first decimal with "角" (silent when 0) and the second with
// "分" (written also when 0). Further decimals are dropped, never rounded; nothing follows the last word.
QString MoneyToCapital(const Currency& amount);
