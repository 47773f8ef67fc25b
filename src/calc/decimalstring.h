#pragma once

#include <QString>

// Arithmetic on non-negative whole numbers written as plain digit texts of any
// length, for scripts whose numbers outgrow a double. Leading zeros are
// accepted; results carry none. A text holding anything but its digits (a
// sign, a blank, a letter that is no digit), a multiplier beyond the signed
// 32-bit range or a base outside 2..36 gives the empty text.
namespace DecimalString {

// var1 + var2; zero is the empty text.
QString add(const QString& var1, const QString& var2);
// var1 times the integer written in var2String (0 to 2^31 - 1); zero is the
// empty text.
QString multiply(const QString& var1, const QString& var2String);
QString multiply(const QString& var1, int var2);
// The decimal valueStr in base hexStr (a decimal text, 2..36), digits above 9
// in upper case; zero (also the empty text) is "0".
QString toHex(const QString& valueStr, const QString& hexStr);
// The base-hexStr text valueStr (digits 0-9, A-Z or a-z, whose values count
// even at or above the base) in decimal; zero is the empty text, the empty
// text gives "0", and a decimal text in base 10 comes back unchanged.
QString toHex10(const QString& valueStr, const QString& hexStr);

} // namespace DecimalString
