#include "match/pinyin.h"

#include "match/pinyintable_p.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>

namespace {

using namespace pinyintable;

// Level-1 initials by GB code, as signed 16-bit numbers: each letter's first
// code; a letter lasts until the next one. I, U and V start no syllable.
struct LetterRange
{
    char letter;
    qint16 first;
};
constexpr LetterRange letterRanges[] = {
    {'A', -20319}, {'B', -20283}, {'C', -19775}, {'D', -19218}, {'E', -18710}, {'F', -18526},
    {'G', -18239}, {'H', -17922}, {'J', -17417}, {'K', -16474}, {'L', -16212}, {'M', -15640},
    {'N', -15165}, {'O', -14922}, {'P', -14914}, {'Q', -14630}, {'R', -14149}, {'S', -14090},
    {'T', -13318}, {'W', -12838}, {'X', -12556}, {'Y', -11847}, {'Z', -11055},
};
constexpr qint16 lastLevelOneCode = qint16(0xD7F9 - 0x10000);

constexpr int levelOneFirstQw = firstRow * 100 + 1;
constexpr int levelOneLastQw = 5589;
constexpr int levelTwoFirstQw = levelTwoRow * 100 + 1;
constexpr int levelTwoLastQw = lastRow * 100 + placesPerRow;

// The place index of a qw inside the hanzi rows, or -1.
int placeOf(int qw)
{
    const int row = qw / 100;
    const int place = qw % 100;
    if (row < firstRow || row > lastRow || place < 1 || place > placesPerRow)
        return -1;
    return (row - firstRow) * placesPerRow + place - 1;
}

int qwOfPlace(int place)
{
    return (firstRow + place / placesPerRow) * 100 + place % placesPerRow + 1;
}

quint16 syllableOfQw(int qw)
{
    const int place = placeOf(qw);
    if (place < 0)
        return noSyllable;
    if (qw >= levelTwoFirstQw)
        return levelTwoSyllables[place - (levelTwoRow - firstRow) * placesPerRow];
    if (qw > levelOneLastQw)
        return noSyllable;
    const Run* end = levelOneRuns + levelOneRunCount;
    const Run* next = std::upper_bound(levelOneRuns, end, qw,
                                       [](int q, const Run& run) { return q < run.firstQw; });
    return std::prev(next)->syllable;
}

QLatin1String syllableAt(quint16 syllable)
{
    const int first = syllableOffsets[syllable];
    return QLatin1String(syllableText + first, syllableOffsets[syllable + 1] - first);
}

// Built once: every BMP character straight to its hanzi place, so that a
// conversion never goes through a text codec.
struct Lookup
{
    Lookup()
    {
        placeOfChar.fill(0);
        for (int place = 0; place < hanziPlaces; ++place) {
            const int qw = qwOfPlace(place);
            if (hanziCodePoints[place] != 0)
                placeOfChar[hanziCodePoints[place]] = quint16(place + 1);
            syllable[place] = syllableOfQw(qw);
            const int gbCode = (qw / 100 + 0xA0) << 8 | (qw % 100 + 0xA0);
            letter[place] = qw <= levelOneLastQw ? pinyinFirstLetter(quint16(gbCode)) : 0;
        }
    }

    // Place + 1 of a hanzi, 0 for any other character.
    std::array<quint16, 0x10000> placeOfChar;
    std::array<quint16, hanziPlaces> syllable;
    std::array<char, hanziPlaces> letter;
};

const Lookup& lookup()
{
    static const std::unique_ptr<const Lookup> table = std::make_unique<const Lookup>();
    return *table;
}

bool isBelowLatin1End(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0xFF; });
}

} // namespace

char pinyinFirstLetter(quint16 code)
{
    if (code < 0x80)
        return char(code);
    // Only a GB2312 code (both bytes from 0xA1) is a hanzi; GBK codes whose
    // second byte is lower would otherwise land inside the ranges.
    if ((code & 0xFF) < 0xA1 || (code >> 8) < 0xA1)
        return 0;
    const auto value = qint16(code);
    if (value < letterRanges[0].first || value > lastLevelOneCode)
        return 0;
    const auto* next =
        std::upper_bound(std::begin(letterRanges), std::end(letterRanges), value,
                         [](qint16 v, const LetterRange& range) { return v < range.first; });
    return std::prev(next)->letter;
}

QString toPinyinInitials(const QString& text)
{
    QString out(QLatin1String(""));
    if (isBelowLatin1End(text)) {
        bool wordStart = true;
        for (const QChar c : text) {
            if (c == QLatin1Char(' ')) {
                wordStart = true;
            } else if (wordStart) {
                out += c;
                wordStart = false;
            }
        }
        return out;
    }
    const Lookup& table = lookup();
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x80) {
            if (u != 0)
                out += c;
        } else if (const int place = table.placeOfChar[u]) {
            if (const char letter = table.letter[place - 1])
                out += QLatin1Char(letter);
        }
    }
    return out;
}

QString quweiToPinyin(int qw)
{
    if (qw < levelOneFirstQw || qw > levelTwoLastQw)
        return QLatin1String("");
    const quint16 syllable = syllableOfQw(qw);
    return syllable == noSyllable ? QString(QLatin1String("")) : QString(syllableAt(syllable));
}

QString toPinyin(const QString& text)
{
    if (isBelowLatin1End(text))
        return QLatin1String("");
    // Measured first, so that the result is allocated once.
    const Lookup& table = lookup();
    int length = 0;
    for (const QChar c : text) {
        if (const int place = table.placeOfChar[c.unicode()]) {
            const quint16 syllable = table.syllable[place - 1];
            if (syllable != noSyllable)
                length += syllableOffsets[syllable + 1] - syllableOffsets[syllable];
        }
    }
    QString out(length, Qt::Uninitialized);
    QChar* at = out.data();
    for (const QChar c : text) {
        if (const int place = table.placeOfChar[c.unicode()]) {
            const quint16 syllable = table.syllable[place - 1];
            if (syllable == noSyllable)
                continue;
            for (int i = syllableOffsets[syllable]; i < syllableOffsets[syllable + 1]; ++i)
                *at++ = QLatin1Char(syllableText[i]);
        }
    }
    return out;
}
