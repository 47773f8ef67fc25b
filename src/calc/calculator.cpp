#include "calc/calculator.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace {

[[noreturn]] void raise(const std::string& name)
{
    throw std::runtime_error(name);
}

[[noreturn]] void raiseIllegalCharacter(std::string_view text)
{
    raise("ILLEGAL_CHARACTER_ERROR" + std::string(text));
}

// ASCII only: the process locale must not decide what a letter is.
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isOpeningBracket(const TokenInfo& token)
{
    return token.kind == TokenKind::Bracket && token.inPriority >= 100;
}

bool isClosingBracket(const TokenInfo& token)
{
    return token.kind == TokenKind::Bracket && token.stackPriority >= 101;
}

bool isKey(std::string_view text)
{
    return tokenTable().find(text) != tokenTable().end();
}

// The C++ conversion, not strtod: a German LC_NUMERIC must not turn "1.5"
// into 1. Out-of-range numbers throw as std::stod would.
double toDouble(const std::string& text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range)
        throw std::out_of_range("number out of range: " + text);
    if (error != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument("not a number: " + text);
    return value;
}

double zeroTiny(double x)
{
    return std::fabs(x) < 1e-9 ? 0.0 : x;
}

} // namespace

Calculator::Calculator(QByteArray expression) : expression(std::move(expression))
{
    setPrecision(300);
}

QByteArray Calculator::evaluate(int decimals)
{
    checkCharacters();
    tokenize();
    insertUnaryMinusZero();
    resolveRootOperator();
    resolvePercentOperator();
    normalizeBrackets();
    checkDegrees();
    compute();
    if (operands.empty())
        raise("UNKNOWN_ERROR");
    result = operands.back();
    return formatResult(result, decimals < 0 ? 6u : unsigned(decimals));
}

void Calculator::checkCharacters() const
{
    std::string_view word;
    const char* const data = expression.constData();
    const std::size_t size = std::size_t(expression.size());
    std::size_t wordStart = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (static_cast<unsigned char>(c) >= 0x80)
            raise("ILLEGAL_BRACKET_ERROR");
        if (isLetter(c)) {
            if (word.empty())
                wordStart = i;
            word = std::string_view(data + wordStart, i - wordStart + 1);
            continue;
        }
        if (!word.empty() && !isKey(word))
            raiseIllegalCharacter(word);
        word = {};
        const std::string_view character(data + i, 1);
        if (c == '$' || !isKey(character))
            raiseIllegalCharacter(character);
    }
    // An expression that ends in letters is refused without looking the word up.
    if (!word.empty())
        raise("ILLEGAL_BRACKET_ERROR");
}

void Calculator::tokenize()
{
    const char* const data = expression.constData();
    const int size = expression.size();
    tokens.clear();
    tokens.reserve(std::size_t(size) + 1);
    bool afterOperand = false;
    int i = 0;
    while (i < size) {
        const char c = data[i];
        if (isDigit(c)) {
            // Implicit multiplication: ")2" is ")*2".
            if (i > 0 && data[i - 1] == ')')
                tokens.push_back(makeToken("*"));
            const int start = i;
            bool seenPoint = false;
            while (i < size && (isDigit(data[i]) || (data[i] == '.' && !seenPoint))) {
                seenPoint = seenPoint || data[i] == '.';
                ++i;
            }
            Token number;
            number.text.assign(data + start, std::size_t(i - start));
            tokens.push_back(std::move(number));
            afterOperand = true;
        } else if (c == '.') {
            raiseIllegalCharacter(".");
        } else if (isLetter(c)) {
            if (afterOperand)
                tokens.push_back(makeToken("*"));
            const int start = i;
            while (i < size && isLetter(data[i]))
                ++i;
            const std::string_view word(data + start, std::size_t(i - start));
            if (!isKey(word))
                raiseIllegalCharacter(word);
            tokens.push_back(makeToken(std::string(word)));
            afterOperand = false;
        } else {
            const std::string_view character(data + i, 1);
            if (!isKey(character))
                raiseIllegalCharacter(character);
            if (c == '(' && afterOperand)
                tokens.push_back(makeToken("*"));
            tokens.push_back(makeToken(std::string(character)));
            afterOperand = c == ')';
            ++i;
        }
    }
}

void Calculator::insertUnaryMinusZero()
{
    // Rebuilt rather than inserted into, so "(-(-(-..." stays linear.
    std::vector<Token> withZeros;
    withZeros.reserve(tokens.size() * 2);
    for (Token& token : tokens) {
        if (token.text == "-" && (withZeros.empty() || isOpeningBracket(withZeros.back()))) {
            Token zero;
            zero.text = "0";
            withZeros.push_back(std::move(zero));
        }
        withZeros.push_back(std::move(token));
    }
    tokens = std::move(withZeros);
}

void Calculator::resolveRootOperator()
{
    const TokenInfo& squareRoot = tokenTable().find("<")->second;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].text != "#")
            continue;
        if (i > 0) {
            const Token& before = tokens[i - 1];
            if (!isOpeningBracket(before) && before.affix != Affix::Prefix &&
                before.affix != Affix::Infix)
                continue; // after an operand, a closing bracket or "!": two operands
            if (before.kind == TokenKind::Operator &&
                before.stackPriority >= squareRoot.stackPriority)
                raise("SQUARE_ROOT_ERROR");
        }
        tokens[i] = makeToken("<");
    }
}

void Calculator::resolvePercentOperator()
{
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].text != "%")
            continue;
        if (i + 1 < tokens.size() && tokens[i + 1].affix != Affix::Infix &&
            tokens[i + 1].affix != Affix::Postfix)
            continue; // an operand or a bracket follows: the remainder
        if (i == 0 ||
            (tokens[i - 1].kind != TokenKind::Operand && !isClosingBracket(tokens[i - 1])))
            raise("PERCENT_OPERATOR_ERROR");
        tokens[i] = makeToken(">");
    }
}

void Calculator::normalizeBrackets()
{
    for (Token& token : tokens) {
        if (token.text == "[" || token.text == "{")
            token = makeToken("(");
        else if (token.text == "]" || token.text == "}")
            token = makeToken(")");
    }
}

void Calculator::checkDegrees() const
{
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].text != "`")
            continue;
        if (i == 0 ||
            (tokens[i - 1].kind != TokenKind::Operand && !isClosingBracket(tokens[i - 1])))
            raise("DEGREE_OPERATOR_ERROR");
    }
}

void Calculator::compute()
{
    operators.clear();
    operands.clear();
    operators.push_back(makeToken("$"));
    for (const Token& token : tokens) {
        switch (token.kind) {
        case TokenKind::Operand:
            operands.push_back(toDouble(token.text));
            break;
        case TokenKind::Operator:
            // Equal priorities apply the earlier operator first: left to right.
            while (!operators.empty() && token.inPriority <= operators.back().stackPriority)
                applyTopOperator();
            operators.push_back(token);
            break;
        case TokenKind::Bracket:
            if (isOpeningBracket(token)) {
                operators.push_back(token);
                break;
            }
            while (operators.empty() || operators.back().kind != TokenKind::Bracket)
                applyTopOperator();
            operators.pop_back();
            if (operators.empty())
                raise("MISSING_OPERAND_ERROR");
            break;
        default:
            operators.push_back(token);
            break;
        }
    }
    while (operators.size() > 1)
        applyTopOperator();
    if (operands.size() > 1)
        raise("MISSING_OPERATOR_ERROR");
}

void Calculator::applyTopOperator()
{
    if (operators.empty())
        raise("MISSING_OPERAND_ERROR");
    const Token& top = operators.back();
    if (top.operandCount == 1)
        applyUnary(top);
    else
        applyBinary(top);
    operators.pop_back();
}

double Calculator::popOperand()
{
    if (operands.empty())
        raise("MISSING_OPERAND_ERROR");
    const double value = operands.back();
    operands.pop_back();
    return value;
}

void Calculator::applyUnary(const Token& token)
{
    const double x = popOperand();
    const std::string& t = token.text;
    double value = 0;
    if (t == "!")
        value = factorial(x);
    else if (t == "`")
        value = toRadians(x);
    else if (t == ">")
        value = percent(x);
    else if (t == "<")
        value = squareRoot(x);
    else if (t == "sin")
        value = zeroTiny(std::sin(x));
    else if (t == "cos")
        value = zeroTiny(std::cos(x));
    else if (t == "tan")
        value = zeroTiny(std::tan(x));
    else if (t == "arcsin" || t == "asin")
        value = std::asin(x);
    else if (t == "arccos" || t == "acos")
        value = std::acos(x);
    else if (t == "arctan" || t == "atan")
        value = std::atan(x);
    else if (t == "log" || t == "lg")
        value = std::log10(x);
    else if (t == "ln")
        value = std::log(x);
    else if (t == "abs")
        value = std::fabs(x);
    else if (t == "floor")
        value = std::floor(x);
    else if (t == "ceil")
        value = std::ceil(x);
    else if (t == "trunc")
        value = std::trunc(x);
    else if (t == "round")
        value = std::round(x);
    else if (t == "rint")
        value = std::rint(x);
    else if (t == "erf")
        value = std::erf(x);
    else if (t == "erfc")
        value = std::erfc(x);
    else if (t == "cosh")
        value = std::cosh(x);
    else if (t == "sinh")
        value = std::sinh(x);
    else if (t == "tanh")
        value = std::tanh(x);
    else if (t == "arccosh" || t == "acosh")
        value = std::acosh(x);
    else if (t == "arcsinh" || t == "asinh")
        value = std::asinh(x);
    else if (t == "arctanh" || t == "atanh")
        value = std::atanh(x);
    else if (t == "cbrt")
        value = std::cbrt(x);
    else if (t == "lgamma")
        value = std::lgamma(x);
    else if (t == "tgamma")
        value = std::tgamma(x);
    else if (t == "exp")
        value = std::exp(x);
    else
        raiseIllegalCharacter(t);
    operands.push_back(value);
}

void Calculator::applyBinary(const Token& token)
{
    const double b = popOperand();
    const double a = popOperand();
    const std::string& t = token.text;
    double value = 0;
    if (t == "+")
        value = a + b;
    else if (t == "-")
        value = a - b;
    else if (t == "*")
        value = a * b;
    else if (t == "/")
        value = a / b;
    else if (t == "^")
        value = std::pow(a, b);
    else if (t == "%")
        value = modulus(a, b);
    else if (t == "#")
        value = root(a, b);
    else if (t == "&")
        value = bitAnd(a, b);
    else if (t == "|")
        value = bitOr(a, b);
    else
        raiseIllegalCharacter(t); // brackets and the end marker end up here
    operands.push_back(value);
}
