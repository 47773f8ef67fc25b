#pragma once

#include "catalog/launcherbean.h"
#include "search/run/searchresults.h"
#include "widget/itemviews/recycleradapter.h"
#include "widget/itemviews/recyclerviewholder.h"

#include <QHash>
#include <QString>

class BaseLabel;
class QDrag;
class QMouseEvent;
class QuickSearchWindow;

// A row of the result list, or a tile of the favourites grid.
class SearchResultViewHolder final : public RecyclerViewHolder
{
    Q_OBJECT

public:
    enum Shape
    {
        Row,
        Tile,
    };
    SearchResultViewHolder(QWidget* parent, Shape shape);

    BaseLabel* iconLabel = nullptr;
    BaseLabel* titleLabel = nullptr; // a tile's caption
    BaseLabel* pathLabel = nullptr;
    BaseLabel* hintLabel = nullptr;
};

// The number key shown on the row at `position` when the view's first
// visible row is `firstVisible`: "#1" to "#9", then "#0"; empty beyond.
QString resultHint(int position, int firstVisible);

// The title of a row as rich text: the name escaped, the query's first
// occurrence green, then the mark of the row's source.
QString resultTitle(const LauncherBean& result, const QString& query);

// Feeds the search run's results to the result list.
class SearchResultAdaptor final : public RecyclerAdapter
{
    Q_OBJECT

public:
    SearchResultAdaptor(QuickSearchWindow* window, QObject* parent);

    int itemCount() const override { return m_results.count(); }
    void onBind(RecyclerViewHolder* holder, int viewType, int position) override;
    RecyclerViewHolder* onCreate(QWidget* parent, int viewType) override;

    // A new result list (the window's posts) or query.
    void setResults(const SearchResults& results);
    const SearchResults& results() const { return m_results; }
    void setQuery(const QString& query) { m_query = query; }
    const QString& query() const { return m_query; }

    // The result at `position`, with the source a favourite change gave it.
    LauncherBean resultAt(int position) const;
    // Marks the row of `path` as a favourite (0) or as what it was.
    void setSource(const QString& path, int source);

    // Clicks on a row: open (left, Enter, number keys) or the row's menu.
    bool showResultMenu(SearchResultViewHolder* holder, QMouseEvent* event);
    void dragOutResult(int position, QDrag* drag);

private:
    void openResult(int position);
    void showRowMenu(SearchResultViewHolder* holder, int position);
    void refreshToolIcon(int appId);

    QuickSearchWindow* m_window;
    SearchResults m_results;
    QHash<QString, int> m_sources; // favourite changes since the last post
    QString m_query;
};
