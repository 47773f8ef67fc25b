#pragma once

#include <QString>
#include <QtGlobal>

// Mandarin search keys of names: the full pinyin of their hanzi (中国 gives
// ZHONGGUO) and the initials (ZG). Only the GB2312 hanzi have syllables. The
// keys are compared case-insensitively and never shown.

// The initial letter of a GB2312 level-1 hanzi from its two-byte GB code
// (0xB0A1 for 啊); an ASCII code comes back as it is; anything else gives 0.
char pinyinFirstLetter(quint16 code);

// The initials: a text wholly below U+00FF gives the first character of each
// of its space-separated words ("Visual Studio Code" gives "VSC"); any other
// text keeps its ASCII characters and turns each level-1 hanzi into its
// upper-case initial, dropping the rest.
QString toPinyinInitials(const QString& text);

// The upper-case syllable of a zone-position code (qw 1601 is 啊), or "".
QString quweiToPinyin(int qw);

// The syllables of a text's hanzi, joined; "" for a text wholly below U+00FF.
QString toPinyin(const QString& text);
