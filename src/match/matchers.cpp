#include "match/matchers.h"

#include <vector>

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

// What a query character matches once lowered. An ASCII one matches itself,
// its capital and, for "i" and "k", the dotted capital I and the kelvin
// sign; any other matches the characters that lower to it.
struct Wanted
{
    ushort lowered;
    ushort capital;   // lowered when it has none
    ushort alternate; // lowered when it has none
    bool ascii;

    static Wanted of(ushort u)
    {
        Wanted w;
        w.lowered = w.capital = w.alternate = lower(u);
        w.ascii = w.lowered < 0x80;
        if (w.lowered >= 'a' && w.lowered <= 'z')
            w.capital = ushort(w.lowered - 0x20);
        if (w.lowered == 'i')
            w.alternate = 0x130;
        else if (w.lowered == 'k')
            w.alternate = 0x212A;
        return w;
    }

    bool matches(ushort u) const
    {
        if (ascii)
            return u == lowered || u == capital || u == alternate;
        return u == lowered || (u >= 0x80 && mayLower(u) && QChar::toLower(u) == lowered);
    }
};

// The greedy match over lowered query characters.
bool matchLowered(const ushort* t, qsizetype textLength, const Wanted* q, qsizetype queryLength)
{
    // Text characters that may go unmatched before the query cannot fit.
    qsizetype spare = textLength - queryLength;
    if (spare < 0)
        return false;
    int breaks = 0;
    for (qsizetype qi = 0; qi < queryLength; ++qi) {
        const Wanted& wanted = q[qi];
        if (wanted.matches(*t++))
            continue;
        // The first miss after a match ends a run of consecutive matches.
        if (qi > 0 && ++breaks > maxBreaks)
            return false;
        do {
            if (--spare < 0)
                return false;
        } while (!wanted.matches(*t++));
    }
    return true;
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
