#pragma once

#include <QString>
#include <QStringView>

// Whether every character of `query` occurs in `text` in order, ignoring
// case, matched greedily from the left in at most three runs of consecutive
// characters ("abd" in "abcxdef"). An empty query matches every text.
bool fuzzyMatch(const QString& text, const QString& query);
// The same over views, for texts kept in one large buffer.
bool fuzzyMatch(QStringView text, QStringView query);

// `text` as rich text with the first case-insensitive occurrence of `query`
// (every one with `all`) in a span of `color`. The text is HTML-escaped, so
// a name holding "<" or "&" shows as it is written.
QString highlightMatch(const QString& text, const QString& query, bool all, const QString& color);
