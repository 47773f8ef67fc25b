#include "calc/calculator.h"

#include <algorithm>
#include <charconv>

QByteArray Calculator::formatResult(double value, unsigned decimals)
{
    // to_chars with a precision is printf's "%.15g" in the C locale, which is
    // what a default stream writes, independent of the process locale.
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    const QByteArray text(buffer, int(written.ptr - buffer));

    if (value > 1e12)
        decimals = unsigned(std::min(double(decimals) * 1.5, 14.0));
    const int point = text.indexOf('.');
    if (point < 0)
        return text;
    int exponent = text.indexOf('e');
    if (exponent < 0)
        exponent = text.size();
    const int mantissaDecimals = exponent - point - 1;
    if (unsigned(mantissaDecimals) <= decimals)
        return text;
    return text.left(point + 1 + int(decimals)) + text.mid(exponent);
}

QByteArray trimResultText(const QByteArray& text)
{
    int exponent = text.indexOf('e');
    if (exponent < 0)
        exponent = text.size();
    QByteArray mantissa = text.left(exponent);
    if (mantissa.contains('.')) {
        while (mantissa.endsWith('0'))
            mantissa.chop(1);
    }
    if (mantissa.endsWith('.'))
        mantissa.chop(1);
    if (mantissa == "-0" && exponent == text.size())
        return "0";
    return mantissa + text.mid(exponent);
}
