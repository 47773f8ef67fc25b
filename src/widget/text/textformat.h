#pragma once

#include <QList>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

// A character format from the small JSON object scripts write, e.g.
// {"color":"#e03030","weight":"Bold","size":"12px","underline":1}. Flags
// ("italic", "underline", "overline") switch on only for a value that reads
// as 1 (1, "1", 1.5; not true). Anything but a JSON object gives an empty
// format. A px size is converted to pt on the primary screen.
QTextCharFormat parseTextFormat(const QString& spec);

// The highlighter of the multi-line inputs: formats by index, and ranges of
// absolute document positions drawn with one of them. A range is drawn in
// the block where it starts, up to that block's end. Positions are not
// anchors: editing the text does not move them.
class InputHighlighter final : public QSyntaxHighlighter
{
public:
    struct FormatRange
    {
        int start;
        int length;
        int format; // index into the format list
    };

    explicit InputHighlighter(QTextDocument* document);

    void addFormat(const QTextCharFormat& format) { formatArray.append(format); }
    // Adds the parsed format and a range drawn with it; nothing for length 0.
    void addRange(int start, int length, const QString& spec);
    // A range drawn with an earlier format; a target outside the list is
    // logged and adds nothing.
    void addRange(int start, int length, int target);
    // Drops every format and range; nothing is re-highlighted by itself.
    void clear();

    int formatCount() const { return formatArray.size(); }
    const QList<FormatRange>& ranges() const { return formatRanges; }

protected:
    void highlightBlock(const QString& text) override;

private:
    void insertRange(const FormatRange& range);

    QList<QTextCharFormat> formatArray;
    // Ordered by start (ranges with one start in the order added), so that a
    // block finds its ranges by position, whichever block Qt highlights.
    QList<FormatRange> formatRanges;
};
