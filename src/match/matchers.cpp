#include "match/matchers.h"

namespace {

// Most names are ASCII: their lower case needs no table.
inline ushort lower(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80)
        return (u >= 'A' && u <= 'Z') ? ushort(u | 0x20) : u;
    return c.toLower().unicode();
}

// Whether a text character lowers to `wanted`, itself lowered. Only two
// characters above ASCII lower to ASCII (the dotted capital I and the kelvin
// sign), so an ASCII query skips the case table for all others.
inline bool matches(QChar c, ushort wanted)
{
    const ushort u = c.unicode();
    if (u < 0x80 || wanted >= 0x80)
        return lower(c) == wanted;
    return (u == 0x130 && wanted == 'i') || (u == 0x212A && wanted == 'k');
}

// A run of consecutive matched characters may end at most this often.
constexpr int maxBreaks = 2;

} // namespace

bool fuzzyMatch(const QString& text, const QString& query)
{
    return fuzzyMatch(QStringView(text), QStringView(query));
}

bool fuzzyMatch(QStringView text, QStringView query)
{
    const qsizetype queryLength = query.size();
    // Text characters that may go unmatched before the query cannot fit.
    qsizetype spare = text.size() - queryLength;
    if (spare < 0)
        return false;
    const QChar* t = text.data();
    const QChar* q = query.data();
    int breaks = 0;
    bool lastMatched = false;
    for (qsizetype qi = 0; qi < queryLength; ++qi) {
        const ushort wanted = lower(q[qi]);
        if (matches(*t++, wanted)) {
            lastMatched = true;
            continue;
        }
        // The first miss after a match ends a run of consecutive matches.
        if (lastMatched && ++breaks > maxBreaks)
            return false;
        lastMatched = true;
        do {
            if (--spare < 0)
                return false;
        } while (!matches(*t++, wanted));
    }
    return true;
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
