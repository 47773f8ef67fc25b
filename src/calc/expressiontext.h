#pragma once

#include <QString>

// What a user types into a calculator, as the calculator reads it.

// Lower case, without blanks, with the typed signs replaced by the
// calculator's tokens: "×" "*", "÷" "/", "√" "#", "°" "`", the square,
// lenticular and full-width brackets round ones, "！" "!". Tabs and any
// other character stay.
QString formatExpression(const QString& expression);

// The value of a typed expression as result text: formatted as above, "pi"
// and the constant e (not the e of "ceil", "erf" and "exp") written out,
// evaluated with `decimals` decimals (6 when negative), trailing zeros of the
// fraction, a trailing "." and the sign of "-0" dropped. Any error gives
// "Illegal Expression" and *ok false. Safe on any thread.
QString evalExpression(const QString& expression, int decimals = -1, bool* ok = nullptr);
