#pragma once

#include "calc/mathhelper.h"
#include "calc/tokentable.h"

#include <QByteArray>

#include <vector>

// Evaluates one arithmetic expression, already normalised to ASCII tokens:
// numbers, + - * / % ^ & | # ! ` and the function names of the token table,
// with (), [] and {} as brackets. Made for one evaluation and then dropped.
//
// evaluate() throws std::runtime_error whose message is an error name
// ("MISSING_OPERAND_ERROR", "ILLEGAL_CHARACTER_ERROR" followed by the token, ...),
// or std::out_of_range for a number beyond the double range; callers catch
// std::exception and show their own error text.
class Calculator final : public MathHelper
{
public:
    explicit Calculator(QByteArray expression);

    // The value as result text with at most `decimals` decimals (6 when
    // negative).
    QByteArray evaluate(int decimals);

    // The value with 15 significant digits ("%.15g" in the C locale, whatever
    // the process locale), its fraction cut (not rounded) after `decimals`
    // digits; above 1e12 the limit becomes min(decimals * 1.5, 14).
    static QByteArray formatResult(double value, unsigned decimals);

private:
    void checkCharacters() const;
    void tokenize();
    void insertUnaryMinusZero();
    void resolveRootOperator();
    void resolvePercentOperator();
    void normalizeBrackets();
    void checkDegrees() const;
    void compute();
    void applyTopOperator();
    void applyUnary(const Token& token);
    void applyBinary(const Token& token);
    double popOperand();

    QByteArray expression;
    std::vector<Token> tokens;
    std::vector<Token> operators;
    std::vector<double> operands;
    double result = 0;
};

// The result text as users see it: trailing zeros of the fraction and then a
// trailing "." dropped (never digits of an exponent: "1.50e+20" gives
// "1.5e+20"), and "-0" written "0".
QByteArray trimResultText(const QByteArray& text);
