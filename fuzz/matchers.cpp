// Search keys and matchers over names from the catalogue, desktop entries and
// the file index: fuzzy matching, highlighting and pinyin keys.

#include "fuzzsupport.h"

#include "match/matchers.h"
#include "match/pinyin.h"

namespace {

// The text with every character in its simple lower case.
QString lowered(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        c = c.toLower();
    return out;
}

QString unescapeHtml(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

bool isUpperAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const quint8 first = input.byte();
    const quint8 second = input.byte();
    const QString text = input.text();
    const QString query = input.text();

    // Matching ignores case: lowering either side first changes nothing.
    const bool match = fuzzyMatch(text, query);
    FUZZ_CHECK(fuzzyMatch(lowered(text), query) == match, text + " / " + query);
    FUZZ_CHECK(fuzzyMatch(text, lowered(query)) == match, text + " / " + query);
    FUZZ_CHECK(!match || query.size() <= text.size(), text + " / " + query);
    FUZZ_CHECK(fuzzyMatch(text, text) && fuzzyMatch(text, QString()), text);
    FUZZ_CHECK(fuzzyMatch(QStringView(text), QStringView(query)) == match, text + " / " + query);

    // Highlighting adds spans and escapes, and loses nothing of the text.
    const QString color = QStringLiteral("#ff0000");
    const QString open = QStringLiteral("<span style=\"color:%1\">").arg(color);
    const bool all = first & 1;
    QString shown = highlightMatch(text, query, all, color);
    const bool marked = shown.contains(open);
    FUZZ_CHECK(marked == (!query.isEmpty() && text.contains(query, Qt::CaseInsensitive)),
               text + " / " + query + " -> " + shown);
    shown.remove(open);
    shown.remove(QLatin1String("</span>"));
    FUZZ_CHECK(unescapeHtml(shown) == text, text + " / " + query + " -> " + shown);

    // Pinyin keys are upper-case letters, from hanzi only.
    const QString pinyin = toPinyin(text);
    FUZZ_CHECK(isUpperAscii(pinyin), text + " -> " + pinyin);
    const QString initials = toPinyinInitials(text);
    FUZZ_CHECK(initials.size() <= text.size(), text + " -> " + initials);

    // The two tables agree on the initial of a level-1 hanzi: its GB code
    // (both bytes from 0xA1) and its zone-position number.
    const quint16 code = quint16((first << 8) | second);
    const char letter = pinyinFirstLetter(code);
    if (first >= 0xA1 && second >= 0xA1) {
        const QString syllable = quweiToPinyin((first - 0xA0) * 100 + (second - 0xA0));
        FUZZ_CHECK(isUpperAscii(syllable), syllable);
        if (letter != 0 && !syllable.isEmpty())
            FUZZ_CHECK(syllable.at(0) == QLatin1Char(letter),
                       QStringLiteral("%1: %2 / %3").arg(code, 4, 16).arg(letter).arg(syllable));
    }
    return 0;
}
