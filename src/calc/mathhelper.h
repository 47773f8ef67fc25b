#pragma once

#include <QtGlobal>

// x truncated toward zero, when that fits a signed 64-bit integer. False for
// NaN, infinities and values at or beyond +-2^63, which have no such value
// (a plain cast of them is undefined behaviour).
bool truncateToInt64(double x, qint64* truncated);

// The arithmetic under the expression evaluator. Operations without a finite
// value give infinity or NaN as the C math functions do; only the factorial
// throws.
class MathHelper
{
public:
    MathHelper() = default;

    // Values within 10^-n of their truncation count as whole.
    void setPrecision(int n);
    bool isWhole(double x) const;

    // x!; throws std::runtime_error("FACTORIAL_ERROR") for a negative,
    // infinite, NaN or fractional x. Above 170 the product is +inf, given at once.
    double factorial(double x) const;
    // The remainder of truncated a by truncated b with the sign of a; NaN
    // unless both are finite and whole and b is at least 1.
    double modulus(double a, double b) const;
    // The a-th root of b.
    static double root(double a, double b);
    // Bitwise AND / OR as signed 64-bit integers; NaN unless both are whole
    // and within the 64-bit range.
    double bitAnd(double a, double b) const;
    double bitOr(double a, double b) const;
    static double toRadians(double degrees);
    static double percent(double x);
    static double squareRoot(double x);

protected:
    double tolerance = 1e-300;

private:
    bool wholeInt64Pair(double a, double b, qint64* left, qint64* right) const;
};
