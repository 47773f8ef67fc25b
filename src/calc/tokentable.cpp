#include "calc/tokentable.h"

#include <array>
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

const TokenInfo* findToken(std::string_view text)
{
    static const std::array<const TokenInfo*, 128> characters = [] {
        std::array<const TokenInfo*, 128> entries{};
        for (const auto& [key, info] : tokenTable()) {
            if (key.size() == 1)
                entries[std::size_t(static_cast<unsigned char>(key[0]))] = &info;
        }
        return entries;
    }();
    if (text.size() == 1) {
        const auto c = static_cast<unsigned char>(text[0]);
        return c < characters.size() ? characters[c] : nullptr;
    }
    const auto found = tokenTable().find(text);
    return found == tokenTable().end() ? nullptr : &found->second;
}

Token makeToken(std::string_view text)
{
    Token token;
    if (const TokenInfo* info = findToken(text))
        static_cast<TokenInfo&>(token) = *info;
    token.text = std::string(text);
    return token;
}
