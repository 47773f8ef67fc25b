#include "match/matchers.h"

#include <algorithm>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// A run of consecutive matched characters may end at most this often.
constexpr int maxBreaks = 2;

// Queries longer than this are lowered on each test instead of once.
constexpr qsizetype loweredQueryCapacity = 32;

// Most names are ASCII: their lower case needs no table.
inline ushort lower(ushort u)
{
    if (u < 0x80)
        return (u >= 'A' && u <= 'Z') ? ushort(u | 0x20) : u;
    return QChar::toLower(u);
}

// Whether a character has a lower case other than itself. None of the
// letters of these ranges (hanzi, kana, hangul, surrogates) does, so a
// Chinese name never reaches the case table.
inline bool mayLower(ushort u)
{
    return !((u >= 0x2D00 && u < 0xA640) || (u >= 0xA800 && u < 0xFF21));
}

// The characters that some other character lowers to (by the rule of
// Wanted::matches below), one bit each: built once, on first use.
class LowerTargets
{
public:
    LowerTargets()
    {
        for (uint u = 0x80; u <= 0xFFFF; ++u) {
            const ushort lowered = QChar::toLower(ushort(u));
            if (lowered != u && mayLower(ushort(u)))
                m_bits[lowered >> 6] |= quint64(1) << (lowered & 63);
        }
    }
    bool has(ushort u) const { return m_bits[u >> 6] & (quint64(1) << (u & 63)); }

    static const LowerTargets& instance()
    {
        static const LowerTargets targets;
        return targets;
    }

private:
    quint64 m_bits[0x10000 / 64] = {};
};

// What a query character matches once lowered: the characters that lower
// to it. For an ASCII one these are itself, its capital and, for "i" and
// "k", the dotted capital I and the kelvin sign; most others (hanzi, kana)
// only match themselves. The rest, few, ask the case table.
struct Wanted
{
    ushort lowered;
    ushort capital;   // lowered when it has none
    ushort alternate; // lowered when it has none
    bool general;     // matched through the case table

    static Wanted of(ushort u)
    {
        Wanted w;
        w.lowered = w.capital = w.alternate = lower(u);
        w.general = false;
        if (w.lowered >= 'a' && w.lowered <= 'z')
            w.capital = ushort(w.lowered - 0x20);
        if (w.lowered == 'i')
            w.alternate = 0x130;
        else if (w.lowered == 'k')
            w.alternate = 0x212A;
        else if (w.lowered >= 0x80)
            w.general = LowerTargets::instance().has(w.lowered);
        return w;
    }

    bool matchesExactly(ushort u) const { return u == lowered || u == capital || u == alternate; }

    bool matches(ushort u) const
    {
        if (!general)
            return matchesExactly(u);
        return u == lowered || (u >= 0x80 && mayLower(u) && QChar::toLower(u) == lowered);
    }
};

// The offset of the first of `count` characters that `w` matches exactly,
// or `count` when none does. Most of a name is passed over here: eight
// characters at a time where the processor can.
qsizetype findExactly(const ushort* t, qsizetype count, const Wanted& w)
{
    qsizetype at = 0;
#ifdef __SSE2__
    const __m128i lowered = _mm_set1_epi16(short(w.lowered));
    const __m128i capital = _mm_set1_epi16(short(w.capital));
    const __m128i alternate = _mm_set1_epi16(short(w.alternate));
    for (; at + 8 <= count; at += 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(chars, lowered), _mm_cmpeq_epi16(chars, capital)),
            _mm_cmpeq_epi16(chars, alternate));
        const int mask = _mm_movemask_epi8(hit);
        if (mask)
            return at + __builtin_ctz(uint(mask)) / 2;
    }
#endif
    for (; at < count; ++at) {
        if (w.matchesExactly(t[at]))
            return at;
    }
    return count;
}

// The greedy match over lowered query characters; `Exact` when none of
// them needs the case table.
template <bool Exact>
bool matchLowered(const ushort* t, qsizetype textLength, const Wanted* q, qsizetype queryLength)
{
    const auto matches = [](const Wanted& w, ushort u) {
        return Exact ? w.matchesExactly(u) : w.matches(u);
    };
    // Text characters that may go unmatched before the query cannot fit.
    qsizetype spare = textLength - queryLength;
    if (spare < 0)
        return false;
    int breaks = 0;
    for (qsizetype qi = 0; qi < queryLength; ++qi) {
        const Wanted& wanted = q[qi];
        if (matches(wanted, *t++))
            continue;
        // The first miss after a match ends a run of consecutive matches.
        if (qi > 0 && ++breaks > maxBreaks)
            return false;
        if (Exact) {
            // The miss and the characters before the next match are spare ones.
            const qsizetype skipped = findExactly(t, spare, wanted);
            if (skipped == spare)
                return false;
            spare -= skipped + 1;
            t += skipped + 1;
            continue;
        }
        do {
            if (--spare < 0)
                return false;
        } while (!matches(wanted, *t++));
    }
    return true;
}

bool matchLowered(const ushort* t, qsizetype textLength, const Wanted* q, qsizetype queryLength)
{
    const bool exact = std::none_of(q, q + queryLength, [](const Wanted& w) { return w.general; });
    return exact ? matchLowered<true>(t, textLength, q, queryLength)
                 : matchLowered<false>(t, textLength, q, queryLength);
}

} // namespace

bool fuzzyMatch(const QString& text, const QString& query)
{
    return fuzzyMatch(QStringView(text), QStringView(query));
}

bool fuzzyMatch(QStringView text, QStringView query)
{
    const qsizetype queryLength = query.size();
    if (text.size() < queryLength)
        return false;
    const auto* t = reinterpret_cast<const ushort*>(text.utf16());
    const auto* q = reinterpret_cast<const ushort*>(query.utf16());
    if (queryLength <= loweredQueryCapacity) {
        Wanted wanted[loweredQueryCapacity];
        for (qsizetype qi = 0; qi < queryLength; ++qi)
            wanted[qi] = Wanted::of(q[qi]);
        return matchLowered(t, text.size(), wanted, queryLength);
    }
    std::vector<Wanted> wanted;
    wanted.reserve(size_t(queryLength));
    for (qsizetype qi = 0; qi < queryLength; ++qi)
        wanted.push_back(Wanted::of(q[qi]));
    return matchLowered(t, text.size(), wanted.data(), queryLength);
}

QString highlightMatch(const QString& text, const QString& query, bool all, const QString& color)
{
    if (query.isEmpty())
        return text.toHtmlEscaped();
    const QString open = QStringLiteral("<span style=\"color:%1\">").arg(color);
    const QLatin1String close("</span>");
    QString out;
    int from = 0;
    int at = text.indexOf(query, 0, Qt::CaseInsensitive);
    while (at >= 0) {
        out += text.midRef(from, at - from).toString().toHtmlEscaped();
        out += open;
        out += text.midRef(at, query.size()).toString().toHtmlEscaped();
        out += close;
        from = at + query.size();
        if (!all)
            break;
        at = text.indexOf(query, from, Qt::CaseInsensitive);
    }
    out += text.midRef(from).toString().toHtmlEscaped();
    return out;
}
