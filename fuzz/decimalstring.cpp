// Digit-text arithmetic of scripts: sums, products and bases of numbers of any
// length, checked against 64-bit arithmetic where the numbers fit it.

#include "fuzzsupport.h"

#include "calc/decimalstring.h"

#include <algorithm>
#include <limits>

namespace {

bool isDecimal(const QString& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// The digit text without leading zeros; zero is the empty text.
QString normalized(const QString& digits)
{
    int first = 0;
    while (first < digits.size() && digits.at(first) == QLatin1Char('0'))
        ++first;
    return digits.mid(first);
}

// The value of a decimal text that fits 60 bits, else -1.
qint64 smallValue(const QString& digits)
{
    const QString n = normalized(digits);
    if (n.size() > 18)
        return -1;
    return n.isEmpty() ? 0 : n.toLongLong();
}

QString zeroIsEmpty(quint64 value)
{
    return value == 0 ? QString() : QString::number(value);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const int base = 2 + input.byte() % 35;
    const QString baseText = QString::number(base);
    const QString a = input.text();
    const QString b = input.text();

    // Any texts at all: nothing but the documented answers.
    const QString sum = DecimalString::add(a, b);
    FUZZ_CHECK(sum == DecimalString::add(b, a), a + " + " + b);
    DecimalString::multiply(a, b);
    DecimalString::toHex(a, b);
    DecimalString::toHex10(a, b);
    DecimalString::toHex10(a, baseText);

    if (!isDecimal(a) || !isDecimal(b)) {
        FUZZ_CHECK(sum.isEmpty(), a + " + " + b + " = " + sum);
        return 0;
    }
    const qint64 x = smallValue(a);
    const qint64 y = smallValue(b);
    if (x >= 0 && y >= 0)
        FUZZ_CHECK(sum == zeroIsEmpty(quint64(x) + quint64(y)), a + " + " + b + " = " + sum);
    if (x >= 0 && x < (qint64(1) << 32) && y >= 0 && y <= std::numeric_limits<qint32>::max()) {
        const QString product = DecimalString::multiply(a, b);
        FUZZ_CHECK(product == zeroIsEmpty(quint64(x) * quint64(y)),
                   a + " * " + b + " = " + product);
        FUZZ_CHECK(DecimalString::multiply(a, int(y)) == product, a + " * " + b);
    }
    if (y < 0 || y > std::numeric_limits<qint32>::max())
        FUZZ_CHECK(DecimalString::multiply(a, b).isEmpty(), a + " * " + b);
    if (x >= 0)
        FUZZ_CHECK(DecimalString::multiply(a, 1) == zeroIsEmpty(quint64(x)), a);

    const QString inBase = DecimalString::toHex(a, baseText);
    if (x >= 0)
        FUZZ_CHECK(inBase == QString::number(x, base).toUpper(),
                   a + " in base " + baseText + " = " + inBase);
    const QString back = DecimalString::toHex10(inBase, baseText);
    FUZZ_CHECK(back == normalized(a) || (base == 10 && back == inBase),
               a + " in base " + baseText + " = " + inBase + " and back " + back);
    FUZZ_CHECK(DecimalString::toHex10(inBase.toLower(), baseText) == back, inBase);
    return 0;
}
