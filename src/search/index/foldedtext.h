#pragma once

#include <QString>
#include <QStringView>

#include <string>

// Case-insensitive "contains" over many texts at once. A text is kept
// case-folded, each code point by the simple folding that Qt's
// case-insensitive comparisons use, and written as UTF-8 (a lone surrogate
// as its three-byte form), so that a query is found by a byte search and a
// match can never start inside a character.

// The byte that ends each field of a folded record: UTF-8 never holds it, so
// no match runs from one field into the next.
constexpr char foldedFieldEnd = '\xff';

void appendFolded(std::string& out, QStringView text);
std::string foldedText(QStringView text);

// A query folded once for many tests.
class FoldedQuery final
{
public:
    explicit FoldedQuery(QStringView query);

    // The first occurrence in [begin, end), else null.
    const char* find(const char* begin, const char* end) const;
    bool isIn(const char* begin, const char* end) const { return find(begin, end) != nullptr; }
    bool isIn(const std::string& text) const;
    // Whether [begin, end) starts with the query.
    bool isPrefixOf(const char* begin, const char* end) const;
    bool isEmpty() const { return m_bytes.empty(); }
    // An ASCII query folds as it lowers, so fuzzy matching can use the
    // folded texts too (fuzzyMatchFolded).
    bool isAscii() const { return m_ascii; }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    bool m_ascii;
};

// fuzzyMatch over a folded text, for an ASCII query: the same answer as over
// the original text unless it holds a character that lowers to ASCII but
// folds to something else or the reverse (U+0130, U+017F: see
// foldsLikeItLowers).
bool fuzzyMatchFolded(const char* text, const char* end, const FoldedQuery& query);
// Whether every character of the text that lowers or folds to ASCII does
// both alike.
bool foldsLikeItLowers(QStringView text);

// QString::contains and startsWith ignoring case, for the few texts that are
// not kept folded.
bool containsFolded(QStringView text, const FoldedQuery& query);
bool startsWithFolded(QStringView text, const FoldedQuery& query);
