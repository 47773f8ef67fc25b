#include "calc/tokentable.h"

#include <initializer_list>

namespace {

void addKeys(TokenTable& table, std::initializer_list<const char*> keys, const TokenInfo& info)
{
    for (const char* key : keys)
        table.emplace(key, info);
}

TokenTable buildTokenTable()
{
    TokenTable table;
    addKeys(table, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "."},
            {TokenKind::Operand, 0, 0, 0, Affix::None});
    addKeys(table, {"+", "-"}, {TokenKind::Operator, 1, 1, 2, Affix::Infix});
    addKeys(table, {"*", "/", "%"}, {TokenKind::Operator, 2, 2, 2, Affix::Infix});
    // "#" is the two-operand root: a#b is the a-th root of b.
    addKeys(table, {"^", "&", "|", "#"}, {TokenKind::Operator, 3, 3, 2, Affix::Infix});
    // "<" is the square root, the form a leading "#" takes.
    addKeys(table, {"<"}, {TokenKind::Operator, 4, 4, 1, Affix::Prefix});
    addKeys(table, {"!"}, {TokenKind::Operator, 4, 4, 1, Affix::Postfix});
    addKeys(table, {"sin",   "cos",   "tan",   "arcsin", "arccos",  "arctan",  "asin",
                    "acos",  "atan",  "lg",    "log",    "ln",      "abs",     "floor",
                    "ceil",  "round", "erf",   "erfc",   "arccosh", "arcsinh", "arctanh",
                    "acosh", "asinh", "atanh", "cbrt",   "lgamma",  "rint",    "tgamma",
                    "trunc", "exp",   "cosh",  "sinh",   "tanh"},
            {TokenKind::Operator, 11, 11, 1, Affix::Prefix});
    // The backtick turns degrees into radians; ">" is the percent sign a
    // trailing "%" becomes.
    addKeys(table, {"`", ">"}, {TokenKind::Operator, 20, 20, 1, Affix::Postfix});
    addKeys(table, {"("}, {TokenKind::Bracket, 103, -1, 0, Affix::None});
    addKeys(table, {"["}, {TokenKind::Bracket, 102, -1, 0, Affix::None});
    addKeys(table, {"{"}, {TokenKind::Bracket, 101, -1, 0, Affix::None});
    addKeys(table, {")"}, {TokenKind::Bracket, -1, 103, 0, Affix::None});
    addKeys(table, {"]"}, {TokenKind::Bracket, -1, 102, 0, Affix::None});
    addKeys(table, {"}"}, {TokenKind::Bracket, -1, 101, 0, Affix::None});
    addKeys(table, {"$"}, {TokenKind::EndMarker, -10, -10, 0, Affix::None});
    return table;
}

} // namespace

const TokenTable& tokenTable()
{
    static const TokenTable table = buildTokenTable();
    return table;
}

Token makeToken(std::string text)
{
    Token token;
    const auto found = tokenTable().find(text);
    if (found != tokenTable().end())
        static_cast<TokenInfo&>(token) = found->second;
    token.text = std::move(text);
    return token;
}
