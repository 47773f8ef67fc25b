#pragma once

#include "widget/itemviews/recycleradapter.h"
#include "widget/itemviews/recyclerviewholder.h"

#include <QList>

#include <functional>

class BaseLabel;
class BaseWidget;
class ClipboardHistory;
class QFontMetrics;
class QMouseEvent;
class QPixmap;
struct ClipData;

// One row of the history list: a pin strip and the text or the thumbnail.
class ClipboardHolder final : public RecyclerViewHolder
{
    Q_OBJECT

public:
    explicit ClipboardHolder(QWidget* parent);

    BaseLabel* textLabel = nullptr;
    BaseWidget* pinStrip = nullptr;

    // What the row shows; each replaces everything the row showed before,
    // since rows are reused for records of every kind.
    void showText(const QString& text);
    void showPicture(const QPixmap& picture);
    void showNothing();
    // The row's background (odd rows shaded) and its pin strip. Restyled
    // only when they change: each style sheet set polishes the row again,
    // and every visible row is bound again each time the window shows.
    void showLook(bool pinned, bool odd);
    // The whole text of the row, of which the label shows what fits.
    QString fullText() const { return m_text; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void fitText();

    QString m_text;
    int m_look = -1;
};

// The rows of the history window: all records, or those of the filter.
class ClipboardViewAdaptor final : public RecyclerAdapter
{
    Q_OBJECT

public:
    using ClickFn = std::function<void(int position, QMouseEvent* event)>;

    ClipboardViewAdaptor(QObject* parent, ClipboardHistory* history, ClickFn onClick);

    // The list shown: the history's records or the filtered ones.
    const QList<ClipData*>* shown = nullptr;

    int itemCount() const override;
    void onBind(RecyclerViewHolder* holder, int viewType, int position) override;
    RecyclerViewHolder* onCreate(QWidget* parent, int viewType) override;
    int itemId(int position) const override;

    ClipData* recordAt(int position) const;

private:
    ClipboardHistory* m_history;
    ClickFn m_onClick;
};

// What a row shows of a record's text: its first 512 bytes as UTF-8, with a
// line "..." when there is more.
QString rowText(const QByteArray& text);

// `text` as it fits in `maxLines` lines of `width` px: a line too wide, and
// the last line shown when lines are left out, end in "…".
QString elidedRowText(const QString& text, const QFontMetrics& metrics, int width, int maxLines);
