#include "search/index/foldedtext.h"

#include <QChar>

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

void appendUtf8(std::string& out, uint cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

void appendFolded(std::string& out, QStringView text)
{
    const qsizetype size = text.size();
    const QChar* data = text.data();
    for (qsizetype i = 0; i < size; ++i) {
        const ushort u = data[i].unicode();
        if (u < 0x80) {
            out += char((u >= 'A' && u <= 'Z') ? (u | 0x20) : u);
            continue;
        }
        uint cp = u;
        if (QChar::isHighSurrogate(u) && i + 1 < size && data[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(u, data[i + 1].unicode());
            ++i;
        }
        appendUtf8(out, QChar::toCaseFolded(cp));
    }
}

std::string foldedText(QStringView text)
{
    std::string out;
    out.reserve(size_t(text.size()));
    appendFolded(out, text);
    return out;
}

FoldedQuery::FoldedQuery(QStringView query)
    : m_bytes(foldedText(query)),
      m_ascii(std::all_of(query.begin(), query.end(), [](QChar c) { return c.unicode() < 0x80; }))
{}

const char* FoldedQuery::find(const char* begin, const char* end) const
{
    const size_t length = size_t(end - begin);
    const size_t n = m_bytes.size();
    if (n == 1)
        return static_cast<const char*>(std::memchr(begin, m_bytes[0], length));
#ifdef __SSE2__
    // A scan asks once per hit, often a few bytes apart: memmem's set-up
    // would cost more than the search. Sixteen places at a time are tested
    // for the query's first and last byte, and only those that hold both
    // are compared.
    if (n > 1 && length >= n) {
        const __m128i first = _mm_set1_epi8(m_bytes.front());
        const __m128i last = _mm_set1_epi8(m_bytes.back());
        const char* at = begin;
        // The last window ends with the last byte of the text.
        const char* const lastStart = end - n;
        for (; at + 16 <= lastStart + 1; at += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + n - 1));
            uint mask = uint(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
            while (mask) {
                const int bit = __builtin_ctz(mask);
                if (std::memcmp(at + bit + 1, m_bytes.data() + 1, n - 2) == 0)
                    return at + bit;
                mask &= mask - 1;
            }
        }
        for (; at <= lastStart; ++at) {
            if (at[0] == m_bytes.front() && std::memcmp(at + 1, m_bytes.data() + 1, n - 1) == 0)
                return at;
        }
        return nullptr;
    }
#endif
    return static_cast<const char*>(memmem(begin, length, m_bytes.data(), n));
}

bool FoldedQuery::isIn(const std::string& text) const
{
    return isIn(text.data(), text.data() + text.size());
}

bool FoldedQuery::isPrefixOf(const char* begin, const char* end) const
{
    return size_t(end - begin) >= m_bytes.size() &&
           std::memcmp(begin, m_bytes.data(), m_bytes.size()) == 0;
}

bool containsFolded(QStringView text, const FoldedQuery& query)
{
    return query.isIn(foldedText(text));
}

bool startsWithFolded(QStringView text, const FoldedQuery& query)
{
    const std::string folded = foldedText(text);
    return query.isPrefixOf(folded.data(), folded.data() + folded.size());
}

bool fuzzyMatchFolded(const char* text, const char* end, const FoldedQuery& query)
{
    // The steps of fuzzyMatch, on bytes: a character beyond ASCII is a run
    // of bytes that match no query character, which breaks a run once.
    const std::string& q = query.bytes();
    const size_t queryLength = q.size();
    ptrdiff_t spare = (end - text) - ptrdiff_t(queryLength);
    if (spare < 0)
        return false;
    int breaks = 0;
    bool lastMatched = false;
    for (size_t qi = 0; qi < queryLength; ++qi) {
        const char wanted = q[qi];
        if (*text++ == wanted) {
            lastMatched = true;
            continue;
        }
        if (lastMatched && ++breaks > 2)
            return false;
        lastMatched = true;
        do {
            if (--spare < 0)
                return false;
        } while (*text++ != wanted);
    }
    return true;
}

bool foldsLikeItLowers(QStringView text)
{
    // U+0130 lowers to "i" but does not fold; U+017F folds to "s" but does
    // not lower. No other character lowers or folds to ASCII unlike the other.
    return std::none_of(text.begin(), text.end(),
                        [](QChar c) { return c.unicode() == 0x130 || c.unicode() == 0x17F; });
}
