#pragma once

#include <QMap>
#include <QString>
#include <Qt>

#include <optional>

class JSON;
class QWidget;

// Key text to value text: the "theme" of a layout node, handed down to its
// subtree. Typically shared style sheets and per-language string tables.
using ThemeMap = QMap<QString, QString>;

// The text of the attribute `key` of a layout node, with references resolved:
// "@app:key" a translated text, "@string:key" the layout's own string table
// for the user's language, "@name" a theme entry (else the translation of
// name). False, leaving `out` alone, when the node has no such member.
bool readLayoutAttribute(const JSON& node, QString& out, const char* key, const ThemeMap* theme);
bool readLayoutAttribute(const JSON& node, QString& out, const QString& key, const ThemeMap* theme);

// The reference rules above applied to a text already read.
QString resolveLayoutReference(const QString& text, const ThemeMap* theme);

// A node's "theme" object as a map, members in document order (values as
// text, objects as compact JSON); not an object gives an empty map.
ThemeMap readThemeMap(const JSON& themeObject);

// The member `key` of a node as a view into the node's document; true when
// it is an array. False, leaving `out` alone, when the node lacks it.
bool readLayoutArray(const JSON& node, std::optional<JSON>& out, const char* key);

// The flags named by the words of an "align" or "textAlign" text.
Qt::Alignment alignmentFromWords(const QString& text);

// The focus policy named by a "focus" text; nothing for an unknown word.
std::optional<Qt::FocusPolicy> focusPolicyFromWord(const QString& text);

// A layout size text in px: px values and values below 1 as they are, pt
// values converted on the primary screen. Bounded by boundedPixels.
int layoutPixels(const QString& size);

// A margin, spacing or padding in px kept within the largest widget size
// either way, so that a layout adding many of them cannot overflow.
int boundedPixels(int pixels);

// The action of a layout button's "copy": puts the text of the view named
// `name` in the window of `from` on the clipboard and says so in a toast
// (or that it was empty). A missing view does nothing.
void copyNamedViewText(QWidget* from, const QString& name);

// The text `copyNamedViewText` takes from a view, by its class; empty for
// classes it does not read.
QString namedViewText(const QWidget* view);
