#include "calc/mathhelper.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// 2^63: the first double above every signed 64-bit integer.
constexpr double kInt64Limit = 9223372036854775808.0;

double notANumber()
{
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace

bool truncateToInt64(double x, qint64* truncated)
{
    // Written so that NaN fails both comparisons.
    if (!(x >= -kInt64Limit && x < kInt64Limit))
        return false;
    *truncated = static_cast<qint64>(x);
    return true;
}

void MathHelper::setPrecision(int n)
{
    tolerance = std::pow(10.0, -double(n));
}

bool MathHelper::isWhole(double x) const
{
    // std::trunc equals the 64-bit truncation wherever that exists, and keeps
    // huge values (all of them whole) free of overflow.
    return std::isfinite(x) && std::fabs(x - std::trunc(x)) <= tolerance;
}

double MathHelper::factorial(double x) const
{
    if (x < 0 || !isWhole(x))
        throw std::runtime_error("FACTORIAL_ERROR");
    if (x > 170)
        return std::numeric_limits<double>::infinity();
    if (x == 0 || x == 1)
        return 1;
    double result = x;
    for (double k = x - 1; k > 0; k -= 1)
        result *= k;
    return result;
}

double MathHelper::modulus(double a, double b) const
{
    if (!isWhole(a) || !isWhole(b) || std::trunc(b) < 1)
        return notANumber();
    // fmod is exact and keeps the sign of a, so it matches the 64-bit remainder
    // wherever that exists and stays defined beyond it.
    const double remainder = std::fmod(std::trunc(a), std::trunc(b));
    return remainder == 0 ? 0.0 : remainder;
}

double MathHelper::root(double a, double b)
{
    return std::pow(b, 1.0 / a);
}

bool MathHelper::wholeInt64Pair(double a, double b, qint64* left, qint64* right) const
{
    return isWhole(a) && isWhole(b) && truncateToInt64(a, left) && truncateToInt64(b, right);
}

double MathHelper::bitAnd(double a, double b) const
{
    qint64 left = 0;
    qint64 right = 0;
    return wholeInt64Pair(a, b, &left, &right) ? double(left & right) : notANumber();
}

double MathHelper::bitOr(double a, double b) const
{
    qint64 left = 0;
    qint64 right = 0;
    return wholeInt64Pair(a, b, &left, &right) ? double(left | right) : notANumber();
}

double MathHelper::toRadians(double degrees)
{
    return degrees * 3.141592653589793 / 180;
}

double MathHelper::percent(double x)
{
    return x / 100;
}

double MathHelper::squareRoot(double x)
{
    return std::sqrt(x);
}
