#pragma once

#include <map>
#include <string>
#include <string_view>

// What the evaluator knows of one token text.
struct TokenInfo
{
    // 0 operand character, 1 operator or function, 2 bracket, 3 end marker.
    int kind = 0;
    // Priority when the token arrives at the operator stack.
    int inPriority = 0;
    // Priority while it lies on the operator stack.
    int stackPriority = 0;
    // 1 for one-operand operators and functions, 2 for two-operand ones.
    int operandCount = 0;
    // 0 none, 1 prefix, 2 infix, 3 postfix.
    int affix = 0;
};

namespace TokenKind {
constexpr int Operand = 0;
constexpr int Operator = 1;
constexpr int Bracket = 2;
constexpr int EndMarker = 3;
} // namespace TokenKind

namespace Affix {
constexpr int None = 0;
constexpr int Prefix = 1;
constexpr int Infix = 2;
constexpr int Postfix = 3;
} // namespace Affix

// One entry of an expression's token list; a number has all fields 0.
struct Token : TokenInfo
{
    std::string text;
};

using TokenTable = std::map<std::string, TokenInfo, std::less<>>;

// Every token text the evaluator accepts. Built on first use (thread-safe)
// and read-only afterwards, so evaluations on several threads need no lock.
const TokenTable& tokenTable();

// The table entry of `text`, or null. One-character texts are answered from
// an array, since every operator and bracket is one.
const TokenInfo* findToken(std::string_view text);

// The token `text` with its table entry; an unknown text gets all fields 0.
Token makeToken(std::string_view text);
