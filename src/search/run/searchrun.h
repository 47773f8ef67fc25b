#pragma once

#include "search/index/foldedtext.h"
#include "search/run/searchmatch.h"
#include "search/run/searchresults.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QThreadPool;

// Inserts the special results (calculator, web searches) that accept the
// query at the head of a list. Called on the search's worker thread.
using SpecialResultsFn = std::function<void(QList<LauncherBean>& list, const QString& query)>;

// Everything one search reads besides the file index: copies taken on the
// GUI thread when the search was scheduled.
struct SearchRequest
{
    int generation = 0;
    QString query;
    bool fuzzy = true;
    QList<LauncherBean> favorites;
    QStringList launcherItems;
    QVector<InstalledTool> tools;
    SpecialResultsFn special;
};

// One search over the sources, in their order: special results, favourites,
// sticky launcher items, installed tools, the file index; or the refinement
// of the previous results when the query extends the previous one. Posts the
// first results early (at most 32, no more often than every 30 ms).
class SearchRun final
{
public:
    using PostFn = std::function<void(const SearchResults& batch, bool finished)>;
    using CurrentFn = std::function<bool()>;
    using IndexesFn = std::function<QVector<IndexSnapshotPtr>()>;

    static constexpr int earlyPostSize = 32;
    static constexpr qint64 postIntervalMs = 30;

    // `current` tells whether the run's query is still the latest; the
    // file index is scanned on free threads of `pool` too, when given.
    SearchRun(const SearchRequest& request, CurrentFn current, PostFn post,
              QThreadPool* pool = nullptr);

    // Each returns false when a newer query stopped the run.
    bool searchAll(const IndexesFn& indexes);
    bool refine(const SearchResults& last);
    // File-index results whose name begins with the query first, then
    // programs first; each within the runs of file-index results.
    bool order();

    const SearchResults& results() const { return m_results; }

    // What the run reads as the time in ms since its start; tests set it.
    void setClock(std::function<qint64()> now) { m_now = std::move(now); }

private:
    using Item = SearchResults::Item;

    bool isCurrent() const { return m_current(); }
    // Posts the first `ready` results (at most 32) when `counted` matches
    // were found since the last post and 30 ms have passed since it.
    void postEarly(int ready, int counted);
    bool searchItems(const QList<LauncherBean>& items, int source, QSet<QString>& seen);
    bool searchTools(QSet<QString>& seen);
    bool searchIndexes(const QVector<IndexSnapshotPtr>& indexes, QSet<QString>& seen);
    bool keepOnRefine(const Item& item) const;
    void append(const Item& item, quint8 group);

    const SearchRequest& m_request;
    const CurrentFn m_current;
    const PostFn m_post;
    const FoldedQuery m_folded;
    const ToolTable m_tools;
    QThreadPool* const m_pool;
    SearchResults m_results;
    // The place of each file-index result in the order (resultGroup);
    // noGroup for results of other sources.
    std::vector<quint8> m_groups;
    QElapsedTimer m_clock;
    std::function<qint64()> m_now; // null: m_clock
    qint64 m_lastPost = 0;
    int m_posted = 0;
};
