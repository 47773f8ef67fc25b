#include "calc/decimalstring.h"

#include <algorithm>
#include <vector>

namespace {

// Numbers are held as limbs of nine decimal digits, least significant first,
// without zero limbs at the top (zero has none). Nine digits keep every
// product of a limb and a 32-bit factor, plus its carry, inside 64 bits.
constexpr quint32 kLimbBase = 1000000000;
constexpr int kLimbDigits = 9;
using Limbs = std::vector<quint32>;

bool isDecimal(const QString& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// 0-35 for 0-9, A-Z and a-z; -1 for anything else.
int digitValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'Z')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 10;
    return -1;
}

// A decimal text that is known to hold digits only, as a value up to `limit`;
// -1 beyond it. Leading zeros do not count against the length.
qint64 smallValue(const QString& digits, qint64 limit)
{
    qint64 value = 0;
    for (QChar c : digits) {
        value = value * 10 + (c.unicode() - '0');
        if (value > limit)
            return -1;
    }
    return value;
}

// The base written in `text`, or 0 when it is no decimal number from 2 to 36.
int parseBase(const QString& text)
{
    if (text.isEmpty() || !isDecimal(text))
        return 0;
    const qint64 base = smallValue(text, 36);
    return base >= 2 ? int(base) : 0;
}

void dropTopZeros(Limbs& limbs)
{
    while (!limbs.empty() && limbs.back() == 0)
        limbs.pop_back();
}

Limbs parseDecimal(const QString& digits)
{
    Limbs limbs;
    limbs.reserve(std::size_t(digits.size() / kLimbDigits + 1));
    const QChar* const begin = digits.constData();
    for (int end = digits.size(); end > 0; end -= kLimbDigits) {
        const int start = std::max(0, end - kLimbDigits);
        quint32 limb = 0;
        for (int i = start; i < end; ++i)
            limb = limb * 10 + quint32(begin[i].unicode() - '0');
        limbs.push_back(limb);
    }
    dropTopZeros(limbs);
    return limbs;
}

// Zero is the empty text.
QString decimalText(const Limbs& limbs)
{
    if (limbs.empty())
        return QString();
    QString text = QString::number(limbs.back());
    text.reserve(text.size() + int(limbs.size() - 1) * kLimbDigits);
    for (auto limb = limbs.rbegin() + 1; limb != limbs.rend(); ++limb)
        text += QStringLiteral("%1").arg(*limb, kLimbDigits, 10, QLatin1Char('0'));
    return text;
}

// limbs = limbs * factor + addend.
void multiplyAdd(Limbs& limbs, quint32 factor, quint64 addend)
{
    quint64 carry = addend;
    for (quint32& limb : limbs) {
        const quint64 value = quint64(limb) * factor + carry;
        limb = quint32(value % kLimbBase);
        carry = value / kLimbBase;
    }
    for (; carry > 0; carry /= kLimbBase)
        limbs.push_back(quint32(carry % kLimbBase));
    dropTopZeros(limbs);
}

// limbs = limbs / divisor; returns the remainder.
quint32 divide(Limbs& limbs, quint32 divisor)
{
    quint64 remainder = 0;
    for (auto limb = limbs.rbegin(); limb != limbs.rend(); ++limb) {
        const quint64 value = remainder * kLimbBase + *limb;
        *limb = quint32(value / divisor);
        remainder = value % divisor;
    }
    dropTopZeros(limbs);
    return quint32(remainder);
}

// The largest power of `base` below 2^32, and its exponent: one division or
// multiplication by it handles that many base-N digits at once.
quint32 digitGroup(int base, int* digits)
{
    quint64 power = quint64(base);
    *digits = 1;
    while (power * quint64(base) <= 0xFFFFFFFFu) {
        power *= quint64(base);
        ++*digits;
    }
    return quint32(power);
}

QString multiplyBy(const QString& var1, qint64 factor)
{
    if (factor < 0 || !isDecimal(var1))
        return QString();
    Limbs limbs = parseDecimal(var1);
    multiplyAdd(limbs, quint32(factor), 0);
    return decimalText(limbs);
}

} // namespace

namespace DecimalString {

QString add(const QString& var1, const QString& var2)
{
    if (!isDecimal(var1) || !isDecimal(var2))
        return QString();
    Limbs sum = parseDecimal(var1);
    const Limbs other = parseDecimal(var2);
    sum.resize(std::max(sum.size(), other.size()) + 1, 0);
    quint32 carry = 0;
    for (std::size_t i = 0; i < sum.size(); ++i) {
        const quint32 value = sum[i] + (i < other.size() ? other[i] : 0) + carry;
        carry = value >= kLimbBase ? 1 : 0;
        sum[i] = value - carry * kLimbBase;
    }
    dropTopZeros(sum);
    return decimalText(sum);
}

QString multiply(const QString& var1, const QString& var2String)
{
    if (!isDecimal(var2String))
        return QString();
    return multiplyBy(var1, smallValue(var2String, 0x7FFFFFFF));
}

QString multiply(const QString& var1, int var2)
{
    return multiplyBy(var1, var2);
}

QString toHex(const QString& valueStr, const QString& hexStr)
{
    const int base = parseBase(hexStr);
    if (base == 0 || !isDecimal(valueStr))
        return QString();
    int groupDigits = 0;
    const quint32 group = digitGroup(base, &groupDigits);
    Limbs limbs = parseDecimal(valueStr);
    // Digits come out least significant first.
    QString reversed;
    while (!limbs.empty()) {
        quint32 remainder = divide(limbs, group);
        for (int i = 0; i < groupDigits && (remainder > 0 || !limbs.empty()); ++i) {
            const int digit = int(remainder % quint32(base));
            remainder /= quint32(base);
            reversed += QLatin1Char(char(digit < 10 ? '0' + digit : 'A' + digit - 10));
        }
    }
    if (reversed.isEmpty())
        return QStringLiteral("0");
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

QString toHex10(const QString& valueStr, const QString& hexStr)
{
    if (valueStr.isEmpty())
        return QStringLiteral("0");
    const int base = parseBase(hexStr);
    if (base == 0 ||
        !std::all_of(valueStr.begin(), valueStr.end(), [](QChar c) { return digitValue(c) >= 0; }))
        return QString();
    if (base == 10)
        return valueStr;
    int groupDigits = 0;
    digitGroup(base, &groupDigits);
    Limbs limbs;
    const int size = valueStr.size();
    // The first group takes the odd digits, so every later one is full.
    for (int start = 0, length = (size - 1) % groupDigits + 1; start < size;
         start += length, length = groupDigits) {
        quint64 factor = 1;
        quint64 value = 0;
        for (int i = start; i < start + length; ++i) {
            value = value * quint64(base) + quint64(digitValue(valueStr.at(i)));
            factor *= quint64(base);
        }
        multiplyAdd(limbs, quint32(factor), value);
    }
    return decimalText(limbs);
}

} // namespace DecimalString
