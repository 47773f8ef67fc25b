#pragma once

#include "widget/itemviews/recycleradapter.h"
#include "widget/itemviews/recyclerviewholder.h"

#include <QList>

#include <functional>

class BaseLabel;
class BaseWidget;
class ClipboardHistory;
class QMouseEvent;
struct ClipData;

// One row of the history list: a pin strip and the text or the thumbnail.
class ClipboardHolder final : public RecyclerViewHolder
{
    Q_OBJECT

public:
    explicit ClipboardHolder(QWidget* parent);

    BaseLabel* textLabel = nullptr;
    BaseWidget* pinStrip = nullptr;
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
