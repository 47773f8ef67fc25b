#pragma once

#include "catalog/catalogue.h"
#include "widget/itemviews/recycleradapter.h"
#include "widget/itemviews/recyclerviewholder.h"

#include <QVector>

#include <functional>

class BaseLabel;
class QMouseEvent;
class QPixmap;
class RecyclerView;

// One tile of the tool grid: the tool's icon, its name in bold and its
// description below.
class AppViewHolder final : public RecyclerViewHolder
{
    Q_OBJECT

public:
    explicit AppViewHolder(QWidget* parent);

    // Shows the record, the query's first match highlighted.
    void showRecord(const AppInfo& info, const QString& query);
    void setIcon(const QPixmap& icon);

    BaseLabel* iconLabel;
    BaseLabel* nameLabel;
    BaseLabel* descLabel;
};

// The tool grid's data: a catalogue snapshot and the positions of the
// records shown (every record, or a filter's result). The snapshot keeps
// the records alive while the grid shows them, whatever a commit does
// meanwhile. GUI thread only.
class AppViewAdaptor final : public RecyclerAdapter
{
    Q_OBJECT

public:
    explicit AppViewAdaptor(RecyclerView* grid);

    // The text to highlight.
    QString query;
    // Called with the record of a clicked tile.
    std::function<void(const AppInfo& info, QMouseEvent* event)> tileClicked;

    void showAll(const AppSnapshot& apps);
    void showSome(const AppSnapshot& apps, const QVector<int>& positions);
    const AppSnapshot& apps() const { return m_apps; }
    // Null when the whole snapshot is shown.
    const QVector<int>* positions() const { return m_all ? nullptr : &m_positions; }
    // The record at a grid position; null beyond the end.
    const AppInfo* record(int position) const;

    int itemCount() const override;
    void onBind(RecyclerViewHolder* holder, int viewType, int position) override;
    RecyclerViewHolder* onCreate(QWidget* parent, int viewType) override;

    // The icon size of the tiles, in px.
    int iconPx() const;

private:
    AppSnapshot m_apps = std::make_shared<const AppRecords>();
    QVector<int> m_positions;
    bool m_all = true;
};
