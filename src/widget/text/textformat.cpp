#include "widget/text/textformat.h"

#include "core/data/json.h"
#include "core/style/units.h"
#include "view/autosize.h"

#include <QBrush>
#include <QColor>
#include <QDebug>
#include <QFont>
#include <QMetaEnum>
#include <QTextBlock>

#include <algorithm>

namespace {

int fontWeightOf(const QString& key)
{
    const QMetaObject& font = QFont::staticMetaObject;
    const QMetaEnum weights = font.enumerator(font.indexOfEnumerator("Weight"));
    return weights.keyToValue(key.toUtf8().constData()); // -1 for an unknown key
}

QTextCharFormat::UnderlineStyle underlineStyleOf(const QString& value)
{
    // The first name found wins, in this order.
    static const std::pair<const char*, QTextCharFormat::UnderlineStyle> styles[] = {
        {"DashUnderline", QTextCharFormat::DashUnderline},
        {"SingleUnderline", QTextCharFormat::SingleUnderline},
        {"DashDotLine", QTextCharFormat::DashDotLine},
        {"DotLine", QTextCharFormat::DotLine},
        {"WaveUnderline", QTextCharFormat::WaveUnderline},
        {"SpellCheckUnderline", QTextCharFormat::SpellCheckUnderline},
    };
    for (const auto& style : styles) {
        if (value.contains(QLatin1String(style.first)))
            return style.second;
    }
    return QTextCharFormat::NoUnderline;
}

} // namespace

QTextCharFormat parseTextFormat(const QString& spec)
{
    QTextCharFormat format;
    JSON json;
    json.setText(spec);
    if (!json.isObject())
        return format;

    // Flags are stored as 0 and 1; a value that does not read as 1 leaves the
    // property unset rather than switching it off.
    const auto isOne = [&json](const char* key) { return json.getInt64(key, 0) == 1; };
    QString value;
    if (json.readString(value, "weight"))
        format.setFontWeight(fontWeightOf(value));
    if (json.readString(value, "size")) {
        const AutoSize size(value);
        int points = size.value;
        if (size.unit == px && size.value > 0)
            points = convertUnit(size.value, px, pt, nullptr);
        format.setFontPointSize(points);
    }
    if (json.readString(value, "color"))
        format.setForeground(QBrush(QColor(value)));
    if (json.readString(value, "background"))
        format.setBackground(QBrush(QColor(value)));
    if (json.readString(value, "family"))
        format.setFontFamily(value);
    if (isOne("italic"))
        format.setFontItalic(true);
    if (isOne("underline"))
        format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    if (json.readString(value, "underline-color"))
        format.setUnderlineColor(QColor(value));
    if (json.readString(value, "underline-style"))
        format.setUnderlineStyle(underlineStyleOf(value));
    if (isOne("overline"))
        format.setFontOverline(true);
    if (json.readString(value, "tip"))
        format.setToolTip(value);
    if (json.readString(value, "href")) {
        format.setAnchor(true);
        format.setAnchorHref(value);
    }
    if (json.readString(value, "name")) {
        format.setAnchor(true);
        format.setAnchorNames({value});
    }
    return format;
}

InputHighlighter::InputHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

void InputHighlighter::addRange(int start, int length, const QString& spec)
{
    if (length == 0)
        return;
    addFormat(parseTextFormat(spec));
    insertRange({start, length, formatArray.size() - 1});
}

void InputHighlighter::addRange(int start, int length, int target)
{
    if (length == 0)
        return;
    if (target < 0 || target >= formatArray.size()) {
        qWarning() << target << " > formatArray.length:" << formatArray.size();
        return;
    }
    insertRange({start, length, target});
}

void InputHighlighter::insertRange(const FormatRange& range)
{
    const auto at =
        std::upper_bound(formatRanges.begin(), formatRanges.end(), range.start,
                         [](int position, const FormatRange& r) { return position < r.start; });
    formatRanges.insert(at, range);
}

void InputHighlighter::clear()
{
    formatArray.clear();
    formatRanges.clear();
}

void InputHighlighter::highlightBlock(const QString& text)
{
    Q_UNUSED(text)
    const QTextBlock block = currentBlock();
    const int position = block.position();
    const int end = position + block.length(); // with the block separator
    auto range = std::lower_bound(formatRanges.cbegin(), formatRanges.cend(), position,
                                  [](const FormatRange& r, int p) { return r.start < p; });
    // Qt cuts a range at the block's end.
    for (; range != formatRanges.cend() && range->start < end; ++range)
        setFormat(range->start - position, range->length, formatArray.at(range->format));
}
