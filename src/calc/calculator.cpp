#include "calc/calculator.h"

#include <charconv>
#include <cmath>
#include <map>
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
    return findToken(text) != nullptr;
}

// Whether the token is the one-character operator or bracket `c`.
bool hasText(const Token& token, char c)
{
    return token.text.size() == 1 && token.text[0] == c;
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

using Function = double (*)(double);

// The named one-operand functions; angles in radians.
const std::map<std::string, Function, std::less<>>& functions()
{
    static const std::map<std::string, Function, std::less<>> table = {
        // Near-zero results are exactly zero, so sin(180 degrees) is 0.
        {"sin", [](double x) { return zeroTiny(std::sin(x)); }},
        {"cos", [](double x) { return zeroTiny(std::cos(x)); }},
        {"tan", [](double x) { return zeroTiny(std::tan(x)); }},
        {"arcsin", [](double x) { return std::asin(x); }},
        {"asin", [](double x) { return std::asin(x); }},
        {"arccos", [](double x) { return std::acos(x); }},
        {"acos", [](double x) { return std::acos(x); }},
        {"arctan", [](double x) { return std::atan(x); }},
        {"atan", [](double x) { return std::atan(x); }},
        {"log", [](double x) { return std::log10(x); }},
        {"lg", [](double x) { return std::log10(x); }},
        {"ln", [](double x) { return std::log(x); }},
        {"abs", [](double x) { return std::fabs(x); }},
        {"floor", [](double x) { return std::floor(x); }},
        {"ceil", [](double x) { return std::ceil(x); }},
        {"trunc", [](double x) { return std::trunc(x); }},
        // Halves away from zero.
        {"round", [](double x) { return std::round(x); }},
        // The current rounding mode: halves to even by default.
        {"rint", [](double x) { return std::rint(x); }},
        {"erf", [](double x) { return std::erf(x); }},
        {"erfc", [](double x) { return std::erfc(x); }},
        {"cosh", [](double x) { return std::cosh(x); }},
        {"sinh", [](double x) { return std::sinh(x); }},
        {"tanh", [](double x) { return std::tanh(x); }},
        {"arccosh", [](double x) { return std::acosh(x); }},
        {"acosh", [](double x) { return std::acosh(x); }},
        {"arcsinh", [](double x) { return std::asinh(x); }},
        {"asinh", [](double x) { return std::asinh(x); }},
        {"arctanh", [](double x) { return std::atanh(x); }},
        {"atanh", [](double x) { return std::atanh(x); }},
        {"cbrt", [](double x) { return std::cbrt(x); }},
        {"lgamma", [](double x) { return std::lgamma(x); }},
        {"tgamma", [](double x) { return std::tgamma(x); }},
        {"exp", [](double x) { return std::exp(x); }},
    };
    return table;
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
            tokens.push_back(makeToken(word));
            afterOperand = false;
        } else {
            const std::string_view character(data + i, 1);
            if (!isKey(character))
                raiseIllegalCharacter(character);
            if (c == '(' && afterOperand)
                tokens.push_back(makeToken("*"));
            tokens.push_back(makeToken(character));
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
        if (hasText(token, '-') && (withZeros.empty() || isOpeningBracket(withZeros.back()))) {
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
    const TokenInfo& squareRoot = *findToken("<");
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!hasText(tokens[i], '#'))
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
        if (!hasText(tokens[i], '%'))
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
        if (hasText(token, '[') || hasText(token, '{'))
            token = makeToken("(");
        else if (hasText(token, ']') || hasText(token, '}'))
            token = makeToken(")");
    }
}

void Calculator::checkDegrees() const
{
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!hasText(tokens[i], '`'))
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
    double value = 0;
    if (token.text.size() == 1) {
        switch (token.text[0]) {
        case '!':
            value = factorial(x);
            break;
        case '`':
            value = toRadians(x);
            break;
        case '>':
            value = percent(x);
            break;
        case '<':
            value = squareRoot(x);
            break;
        default:
            raiseIllegalCharacter(token.text);
        }
    } else {
        const auto function = functions().find(token.text);
        if (function == functions().end())
            raiseIllegalCharacter(token.text);
        value = function->second(x);
    }
    operands.push_back(value);
}

void Calculator::applyBinary(const Token& token)
{
    const double b = popOperand();
    const double a = popOperand();
    double value = 0;
    // Brackets and the end marker end up here too, and fail.
    switch (token.text.size() == 1 ? token.text[0] : '\0') {
    case '+':
        value = a + b;
        break;
    case '-':
        value = a - b;
        break;
    case '*':
        value = a * b;
        break;
    case '/':
        value = a / b;
        break;
    case '^':
        value = std::pow(a, b);
        break;
    case '%':
        value = modulus(a, b);
        break;
    case '#':
        value = root(a, b);
        break;
    case '&':
        value = bitAnd(a, b);
        break;
    case '|':
        value = bitOr(a, b);
        break;
    default:
        raiseIllegalCharacter(token.text);
    }
    operands.push_back(value);
}
