#include "evaluation.h"
#include "support/owntime.h"
#include "support/testenvironment.h"

#include "calc/calculator.h"
#include "calc/mathhelper.h"

#include <cmath>
#include <limits>

using calctest::evaluation;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kTwoTo63 = 9223372036854775808.0;

} // namespace

class TestCalculator : public QObject
{
    Q_OBJECT

private slots:
    void evaluate_data();
    void evaluate();
    void decimals_data();
    void decimals();
    void formatResult_data();
    void formatResult();
    void trimResultText_data();
    void trimResultText();
    void hugeOperands_data();
    void hugeOperands();
    void truncateToInt64_data();
    void truncateToInt64();
    void deepNesting_data();
    void deepNesting();
};

void TestCalculator::evaluate_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QByteArray>("expected");

    // Precedence, associativity and implicit multiplication.
    QTest::newRow("product first") << QByteArray("1+2*3") << QByteArray("7");
    QTest::newRow("brackets") << QByteArray("(1+2)*3") << QByteArray("9");
    QTest::newRow("power left to right") << QByteArray("2^3^2") << QByteArray("64");
    QTest::newRow("division left to right") << QByteArray("8/2/2") << QByteArray("2");
    QTest::newRow("leading minus") << QByteArray("-2^2") << QByteArray("-4");
    QTest::newRow("minus after bracket") << QByteArray("3*(-2)") << QByteArray("-6");
    QTest::newRow("number before bracket") << QByteArray("2(3)") << QByteArray("6");
    QTest::newRow("bracket before bracket") << QByteArray("(2)(3)") << QByteArray("6");
    QTest::newRow("bracket before number") << QByteArray("(2)3") << QByteArray("6");
    QTest::newRow("number before function") << QByteArray("2sin(0)+1") << QByteArray("1");
    QTest::newRow("square and curly brackets") << QByteArray("{[1+2]*3}") << QByteArray("9");
    QTest::newRow("bracket kinds not matched") << QByteArray("[1+2)") << QByteArray("3");
    QTest::newRow("trailing point") << QByteArray("12.") << QByteArray("12");

    // Factorial, roots, percent and degrees.
    QTest::newRow("factorial then sum") << QByteArray("3!+1") << QByteArray("7");
    QTest::newRow("factorial before power") << QByteArray("2^3!") << QByteArray("64");
    QTest::newRow("5!") << QByteArray("5!") << QByteArray("120");
    QTest::newRow("0!") << QByteArray("0!") << QByteArray("1");
    QTest::newRow("1!") << QByteArray("1!") << QByteArray("1");
    QTest::newRow("170! is the largest finite")
        << QByteArray("170!") << QByteArray("7.257415615e+306");
    QTest::newRow("171! overflows") << QByteArray("171!") << QByteArray("inf");
    QTest::newRow("factorial of 10^20 at once") << QByteArray("(10^20)!") << QByteArray("inf");
    QTest::newRow("fractional factorial") << QByteArray("3.5!") << QByteArray("FACTORIAL_ERROR");
    QTest::newRow("negative factorial") << QByteArray("(-1)!") << QByteArray("FACTORIAL_ERROR");
    QTest::newRow("infinite factorial") << QByteArray("(1/0)!") << QByteArray("FACTORIAL_ERROR");
    QTest::newRow("leading root") << QByteArray("#9") << QByteArray("3");
    QTest::newRow("cube root") << QByteArray("3#27") << QByteArray("3");
    QTest::newRow("3#8") << QByteArray("3#8") << QByteArray("2");
    QTest::newRow("root after operator") << QByteArray("2*#16") << QByteArray("8");
    QTest::newRow("root after bracket") << QByteArray("(#16)") << QByteArray("4");
    QTest::newRow("root after function") << QByteArray("sin#4") << QByteArray("SQUARE_ROOT_ERROR");
    QTest::newRow("root after root") << QByteArray("<#4") << QByteArray("SQUARE_ROOT_ERROR");
    QTest::newRow("percent") << QByteArray("50%") << QByteArray("0.5");
    QTest::newRow("percent before sum") << QByteArray("50%+1") << QByteArray("1.5");
    QTest::newRow("remainder") << QByteArray("7%3") << QByteArray("1");
    QTest::newRow("remainder of bracket") << QByteArray("50%(3)") << QByteArray("2");
    QTest::newRow("remainder keeps the sign") << QByteArray("(-7)%3") << QByteArray("-1");
    QTest::newRow("minus before remainder") << QByteArray("-7%3") << QByteArray("-1");
    QTest::newRow("remainder by zero") << QByteArray("7%0") << QByteArray("nan");
    QTest::newRow("fractional remainder") << QByteArray("7.5%2") << QByteArray("nan");
    QTest::newRow("percent minus") << QByteArray("7%-2") << QByteArray("-1.93");
    QTest::newRow("percent alone") << QByteArray("%") << QByteArray("PERCENT_OPERATOR_ERROR");
    QTest::newRow("percent after operator")
        << QByteArray("2+%") << QByteArray("PERCENT_OPERATOR_ERROR");
    QTest::newRow("remainder without left operand")
        << QByteArray("%5") << QByteArray("MISSING_OPERAND_ERROR");
    QTest::newRow("sine of degrees") << QByteArray("(sin30`)") << QByteArray("0.5");
    QTest::newRow("sine of 180 degrees") << QByteArray("sin180`") << QByteArray("0");
    QTest::newRow("tangent of 45 degrees") << QByteArray("tan45`") << QByteArray("1");
    QTest::newRow("degree first") << QByteArray("`30") << QByteArray("DEGREE_OPERATOR_ERROR");
    QTest::newRow("degree after operator")
        << QByteArray("2+`") << QByteArray("DEGREE_OPERATOR_ERROR");

    // Bitwise operators and other functions.
    QTest::newRow("and") << QByteArray("6&3") << QByteArray("2");
    QTest::newRow("or") << QByteArray("6|3") << QByteArray("7");
    QTest::newRow("fractional and") << QByteArray("6.5&3") << QByteArray("nan");
    QTest::newRow("power") << QByteArray("2^10") << QByteArray("1024");
    QTest::newRow("division by zero") << QByteArray("1/0") << QByteArray("inf");
    QTest::newRow("round halves away") << QByteArray("round(2.5)+round(0-2.5)") << QByteArray("0");
    QTest::newRow("rint halves to even") << QByteArray("rint2.5") << QByteArray("2");
    QTest::newRow("log") << QByteArray("log1000+lg100+ln1") << QByteArray("5");
    QTest::newRow("exp") << QByteArray("exp0") << QByteArray("1");
    QTest::newRow("nested functions") << QByteArray("abs(floor(0-1.5))") << QByteArray("2");

    // Result text.
    QTest::newRow("0.1+0.2") << QByteArray("0.1+0.2") << QByteArray("0.3");
    QTest::newRow("1/3 cut") << QByteArray("1/3") << QByteArray("0.333333");
    QTest::newRow("2/3 cut, not rounded") << QByteArray("2/3") << QByteArray("0.666666");
    QTest::newRow("exponent kept")
        << QByteArray("1.23456789*10^20") << QByteArray("1.23456789e+20");
    QTest::newRow("small exponent cut") << QByteArray("1/81000") << QByteArray("1.234567e-05");
    QTest::newRow("10^20") << QByteArray("10^20") << QByteArray("1e+20");
    QTest::newRow("above 1e12") << QByteArray("1234567890123.456")
                                << QByteArray("1234567890123.46");

    // Errors.
    QTest::newRow("point first") << QByteArray(".5") << QByteArray("ILLEGAL_CHARACTER_ERROR.");
    QTest::newRow("second point") << QByteArray("1.2.3") << QByteArray("ILLEGAL_CHARACTER_ERROR.");
    QTest::newRow("minus after operator")
        << QByteArray("2*-3") << QByteArray("MISSING_OPERAND_ERROR");
    QTest::newRow("unclosed bracket") << QByteArray("(1+2") << QByteArray("MISSING_OPERAND_ERROR");
    QTest::newRow("unopened bracket") << QByteArray("1)") << QByteArray("MISSING_OPERAND_ERROR");
    QTest::newRow("stray closing bracket")
        << QByteArray("[1]2)") << QByteArray("ILLEGAL_CHARACTER_ERROR$");
    QTest::newRow("factorial alone") << QByteArray("!") << QByteArray("MISSING_OPERAND_ERROR");
    QTest::newRow("no implicit product at [")
        << QByteArray("2[3]") << QByteArray("MISSING_OPERATOR_ERROR");
    QTest::newRow("empty") << QByteArray("") << QByteArray("UNKNOWN_ERROR");
    QTest::newRow("empty brackets") << QByteArray("()") << QByteArray("UNKNOWN_ERROR");
    QTest::newRow("function alone") << QByteArray("sin") << QByteArray("ILLEGAL_BRACKET_ERROR");
    QTest::newRow("unknown word") << QByteArray("sinx(1)")
                                  << QByteArray("ILLEGAL_CHARACTER_ERRORsinx");
    QTest::newRow("unknown character")
        << QByteArray("sin?1") << QByteArray("ILLEGAL_CHARACTER_ERROR?");
    QTest::newRow("end marker") << QByteArray("1$2") << QByteArray("ILLEGAL_CHARACTER_ERROR$");
    QTest::newRow("blank") << QByteArray("1 +2") << QByteArray("ILLEGAL_CHARACTER_ERROR ");
    QTest::newRow("upper-case function")
        << QByteArray("SIN(1)") << QByteArray("ILLEGAL_CHARACTER_ERRORSIN");
    QTest::newRow("byte above 0x7f") << QByteArray("2\xc3\x97"
                                                   "3")
                                     << QByteArray("ILLEGAL_BRACKET_ERROR");
    QTest::newRow("400 digits") << QByteArray(400, '9') << QByteArray("out of range");
    QTest::newRow("400 digits after point")
        << "0." + QByteArray(400, '0') + "1" << QByteArray("out of range");
}

void TestCalculator::evaluate()
{
    QFETCH(QByteArray, expression);
    QFETCH(QByteArray, expected);
    QCOMPARE(evaluation(expression), expected);
}

void TestCalculator::decimals_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("negative means 6") << QByteArray("1/3") << -5 << QByteArray("0.333333");
    QTest::newRow("two") << QByteArray("2/3") << 2 << QByteArray("0.66");
    QTest::newRow("none keeps the point") << QByteArray("2/3") << 0 << QByteArray("0.");
    QTest::newRow("more than the digits") << QByteArray("1/4") << 10 << QByteArray("0.25");
    QTest::newRow("fifteen significant at most")
        << QByteArray("1/3") << 20 << QByteArray("0.333333333333333");
}

void TestCalculator::decimals()
{
    QFETCH(QByteArray, expression);
    QFETCH(int, decimals);
    QFETCH(QByteArray, expected);
    QCOMPARE(evaluation(expression, decimals), expected);
}

void TestCalculator::formatResult_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<uint>("decimals");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("whole") << 42.0 << 6u << QByteArray("42");
    QTest::newRow("short fraction") << 0.25 << 6u << QByteArray("0.25");
    QTest::newRow("cut, not rounded") << 2.0 / 3 << 6u << QByteArray("0.666666");
    QTest::newRow("negative cut") << -2.0 / 3 << 2u << QByteArray("-0.66");
    QTest::newRow("no decimals") << 2.5 << 0u << QByteArray("2.");
    QTest::newRow("fifteen significant digits")
        << 123456.789012345678 << 12u << QByteArray("123456.789012346");
    QTest::newRow("large exponent") << 1.23456789e20 << 6u << QByteArray("1.23456789e+20");
    QTest::newRow("large exponent cut") << 1.23456789e20 << 3u << QByteArray("1.2345e+20");
    QTest::newRow("small exponent") << 1.0 / 81000 << 6u << QByteArray("1.234567e-05");
    QTest::newRow("exponent without fraction") << 1e20 << 6u << QByteArray("1e+20");
    QTest::newRow("exponent from 1e15") << 1e15 << 6u << QByteArray("1e+15");
    QTest::newRow("fixed below 1e15") << 123456789012345.0 << 6u << QByteArray("123456789012345");
    QTest::newRow("fixed from 1e-4") << 0.0001234 << 6u << QByteArray("0.000123");
    QTest::newRow("exponent below 1e-4") << 0.00001234 << 2u << QByteArray("1.23e-05");
    QTest::newRow("above 1e12: 6 becomes 9")
        << 1000000000000.123456789 << 6u << QByteArray("1000000000000.12");
    QTest::newRow("above 1e12: 10 becomes 14")
        << 1234567890123.456 << 10u << QByteArray("1234567890123.46");
    QTest::newRow("above 1e12: 1 becomes 1")
        << 1234567890123.456 << 1u << QByteArray("1234567890123.4");
    QTest::newRow("above 1e12: 2 becomes 3") << 1.23456789e20 << 2u << QByteArray("1.234e+20");
    QTest::newRow("below 1e12: 2 stays") << 99999999999.125 << 2u << QByteArray("99999999999.12");
    QTest::newRow("negative zero") << -0.0 << 6u << QByteArray("-0");
    QTest::newRow("infinity") << kInfinity << 6u << QByteArray("inf");
    QTest::newRow("minus infinity") << -kInfinity << 6u << QByteArray("-inf");
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 6u << QByteArray("nan");
}

void TestCalculator::formatResult()
{
    QFETCH(double, value);
    QFETCH(uint, decimals);
    QFETCH(QByteArray, expected);
    QCOMPARE(Calculator::formatResult(value, decimals), expected);
}

void TestCalculator::trimResultText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("trailing zeros") << QByteArray("0.250000") << QByteArray("0.25");
    QTest::newRow("whole fraction") << QByteArray("2.000000") << QByteArray("2");
    QTest::newRow("bare point") << QByteArray("2.") << QByteArray("2");
    QTest::newRow("whole without point") << QByteArray("100") << QByteArray("100");
    QTest::newRow("exponent digits stay") << QByteArray("1.5e+20") << QByteArray("1.5e+20");
    QTest::newRow("exponent of a whole mantissa") << QByteArray("1e+20") << QByteArray("1e+20");
    QTest::newRow("mantissa zeros before exponent")
        << QByteArray("1.500e+100") << QByteArray("1.5e+100");
    QTest::newRow("bare point before exponent") << QByteArray("1.e+20") << QByteArray("1e+20");
    QTest::newRow("small exponent") << QByteArray("1.234560e-05") << QByteArray("1.23456e-05");
    QTest::newRow("negative zero") << QByteArray("-0") << QByteArray("0");
    QTest::newRow("negative zero fraction") << QByteArray("-0.000000") << QByteArray("0");
    QTest::newRow("negative kept") << QByteArray("-0.500") << QByteArray("-0.5");
    QTest::newRow("ten") << QByteArray("10.0") << QByteArray("10");
    QTest::newRow("nan") << QByteArray("nan") << QByteArray("nan");
    QTest::newRow("infinity") << QByteArray("inf") << QByteArray("inf");
}

void TestCalculator::trimResultText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(::trimResultText(text), expected);
}

void TestCalculator::hugeOperands_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QByteArray>("expected");

    // Beyond the 64-bit range the remainder stays exact; bitwise operators
    // have no 64-bit operands to work on and give NaN.
    QTest::newRow("remainder of 10^20") << QByteArray("(10^20)%7") << QByteArray("2");
    QTest::newRow("remainder of -10^20") << QByteArray("(0-10^20)%7") << QByteArray("-2");
    QTest::newRow("remainder by 10^20") << QByteArray("7%(10^20)") << QByteArray("7");
    QTest::newRow("remainder of 2^63") << QByteArray("(2^63)%1000") << QByteArray("808");
    QTest::newRow("and of 2^63") << QByteArray("(2^63)&1") << QByteArray("nan");
    QTest::newRow("or of 10^300") << QByteArray("(10^300)|1") << QByteArray("nan");
    QTest::newRow("and of -2^63") << QByteArray("(0-2^63)&(0-1)") << QByteArray("-9.223372e+18");
    QTest::newRow("or of 2^62") << QByteArray("(2^62)|1") << QByteArray("4.611686018e+18");
    QTest::newRow("and of infinity") << QByteArray("(1/0)&1") << QByteArray("nan");
    QTest::newRow("factorial of 10^300") << QByteArray("(10^300)!") << QByteArray("inf");
}

void TestCalculator::hugeOperands()
{
    QFETCH(QByteArray, expression);
    QFETCH(QByteArray, expected);
    const testsupport::OwnTime timer;
    QCOMPARE(evaluation(expression), expected);
    QVERIFY2(timer.elapsed() < 1000, "a huge operand must not loop");
}

void TestCalculator::truncateToInt64_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("positive") << 12.9 << true << qint64(12);
    QTest::newRow("negative") << -12.9 << true << qint64(-12);
    QTest::newRow("lowest") << -kTwoTo63 << true << std::numeric_limits<qint64>::min();
    QTest::newRow("highest double below 2^63")
        << std::nextafter(kTwoTo63, 0.0) << true << qint64(9223372036854774784LL);
    QTest::newRow("2^63") << kTwoTo63 << false << qint64(0);
    QTest::newRow("below -2^63") << std::nextafter(-kTwoTo63, -kInfinity) << false << qint64(0);
    QTest::newRow("1e300") << 1e300 << false << qint64(0);
    QTest::newRow("infinity") << kInfinity << false << qint64(0);
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << false << qint64(0);
}

void TestCalculator::truncateToInt64()
{
    QFETCH(double, value);
    QFETCH(bool, fits);
    QFETCH(qint64, expected);
    qint64 truncated = 0;
    QCOMPARE(::truncateToInt64(value, &truncated), fits);
    QCOMPARE(truncated, expected);
}

void TestCalculator::deepNesting_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QByteArray>("expected");

    constexpr int depth = 100000;
    QTest::newRow("openers only") << QByteArray(depth, '(') << QByteArray("MISSING_OPERAND_ERROR");
    QTest::newRow("never closed") << QByteArray(depth, '(') + "1"
                                  << QByteArray("MISSING_OPERAND_ERROR");
    QTest::newRow("closers only") << "1" + QByteArray(depth, ')')
                                  << QByteArray("MISSING_OPERAND_ERROR");
    QTest::newRow("balanced") << QByteArray(depth, '(') + "1" + QByteArray(depth, ')')
                              << QByteArray("1");
    QTest::newRow("minus at every level")
        << QByteArray("(-").repeated(depth) + "1" + QByteArray(depth, ')') << QByteArray("1");
    QTest::newRow("roots at every level")
        << QByteArray("(#").repeated(depth) + "1" + QByteArray(depth, ')') << QByteArray("1");
    QTest::newRow("functions at every level")
        << QByteArray("abs(").repeated(depth) + "1" + QByteArray(depth, ')') << QByteArray("1");
}

void TestCalculator::deepNesting()
{
    QFETCH(QByteArray, expression);
    QFETCH(QByteArray, expected);
    // The evaluation uses its own stacks, not the call stack, and stays linear.
    const testsupport::OwnTime timer;
    QCOMPARE(evaluation(expression), expected);
    QVERIFY2(timer.elapsed() < 10000, "deep nesting must stay linear");
}

BRIMLET_TEST_GUILESS_MAIN(TestCalculator)

#include "tst_calculator.moc"
