#include "search/searchrun.h"

#include <QSet>

#include <algorithm>

namespace {

constexpr int checkEvery = 4096;

// Whether two indexes can hold the same path: one root lies in the other.
bool rootsOverlap(const QStringList& a, const QStringList& b)
{
    const auto inside = [](const QString& path, const QString& root) {
        if (root == QLatin1String("/"))
            return true;
        return path.startsWith(root) &&
               (path.size() == root.size() || path.at(root.size()) == QLatin1Char('/'));
    };
    for (const QString& x : a) {
        for (const QString& y : b) {
            if (inside(x, y) || inside(y, x))
                return true;
        }
    }
    return false;
}

bool anyUnder(const QSet<QString>& paths, const QStringList& roots)
{
    for (const QString& path : paths) {
        if (rootsOverlap({path}, roots))
            return true;
    }
    return false;
}

} // namespace

SearchRun::SearchRun(const SearchRequest& request, CurrentFn current, PostFn post)
    : m_request(request), m_current(std::move(current)), m_post(std::move(post)),
      m_folded(request.query), m_tools(request.tools)
{
    // The start counts as the last post: early posts come 30 ms in at the soonest.
    m_clock.start();
}

void SearchRun::postEarly(int ready, int counted)
{
    if (m_posted >= earlyPostSize || counted <= m_posted)
        return;
    const qint64 now = m_clock.elapsed();
    if (now - m_lastPost <= postIntervalMs)
        return;
    m_posted = counted;
    m_lastPost = now;
    m_post(m_results.first(std::min(ready, earlyPostSize)), false);
}

bool SearchRun::searchAll(const IndexesFn& indexes)
{
    QList<LauncherBean> specials;
    if (m_request.special)
        m_request.special(specials, m_request.query);
    m_results.prependBeans(specials);

    // Paths already listed: the first source to list a path keeps it.
    QSet<QString> seen;
    if (!searchItems(m_request.favorites, 0, seen) || !isCurrent())
        return false;
    QList<LauncherBean> launcherItems;
    for (const QString& path : m_request.launcherItems)
        launcherItems.append(LauncherBean(path));
    if (!searchItems(launcherItems, 2, seen) || !isCurrent())
        return false;
    if (!searchTools(seen) || !isCurrent())
        return false;
    return searchIndexes(indexes(), seen);
}

bool SearchRun::searchItems(const QList<LauncherBean>& items, int source, QSet<QString>& seen)
{
    for (const LauncherBean& original : items) {
        if (original.type == LauncherBean::AddTile)
            continue;
        if (!isCurrent())
            return false;
        LauncherBean item = original;
        if (!matchFavoriteItem(item, m_request.query, m_request.fuzzy, m_tools))
            continue;
        if (seen.contains(item.path))
            continue;
        seen.insert(item.path);
        item.source = source;
        m_results.appendBean(item);
    }
    return true;
}

bool SearchRun::searchTools(QSet<QString>& seen)
{
    for (const InstalledTool& tool : m_tools.tools()) {
        if (!isCurrent())
            return false;
        if (tool.id == ownAppId || !matchInstalledApp(&tool, m_request.query, m_request.fuzzy))
            continue;
        const LauncherBean bean = toolResult(tool);
        if (seen.contains(bean.path))
            continue;
        seen.insert(bean.path);
        m_results.appendBean(bean);
    }
    return true;
}

bool SearchRun::searchIndexes(const QVector<IndexSnapshotPtr>& indexes, QSet<QString>& seen)
{
    bool stopped = false;
    const auto tick = [this, &stopped] {
        postEarly(m_results.count(), m_results.count());
        stopped = !isCurrent();
        return stopped;
    };
    for (int k = 0; k < indexes.size(); ++k) {
        if (!isCurrent())
            return false;
        const IndexSnapshot& index = *indexes[k];
        const int slot = m_results.addIndex(indexes[k]);
        // Paths are compared only where they can repeat: an index whose
        // folders lie in another's, or that holds an item listed already.
        bool comparePaths = anyUnder(seen, index.roots());
        for (int j = 0; j < indexes.size() && !comparePaths; ++j)
            comparePaths = j != k && rootsOverlap(index.roots(), indexes[j]->roots());
        if (comparePaths) {
            index.scan(
                0, index.size(), m_folded, m_request.query, m_request.fuzzy,
                [&](int i) {
                    const QString path = index.filePath(i);
                    if (seen.contains(path))
                        return;
                    seen.insert(path);
                    m_results.appendEntry(slot, i);
                },
                tick);
        } else {
            index.scan(
                0, index.size(), m_folded, m_request.query, m_request.fuzzy,
                [&](int i) { m_results.appendEntry(slot, i); }, tick);
        }
        if (stopped)
            return false;
        postEarly(m_results.count(), m_results.count());
    }
    return true;
}

bool SearchRun::keepOnRefine(const Item& item) const
{
    if (item.slot != 0)
        return m_results.indexOf(item)->matches(int(item.index), m_folded, m_request.query,
                                                m_request.fuzzy);
    const LauncherBean& bean = m_results.m_beans.at(int(item.index));
    switch (bean.type) {
    case LauncherBean::File: {
        LauncherBean copy = bean;
        return matchFavoriteItem(copy, m_request.query, m_request.fuzzy, m_tools);
    }
    case LauncherBean::Tool:
        // The tool as the catalogue has it now; a removed tool goes.
        return matchInstalledApp(m_tools.find(bean.appId), m_request.query, m_request.fuzzy);
    default:
        return true;
    }
}

bool SearchRun::refine(const SearchResults& last)
{
    m_results = last;
    QVector<Item> previous;
    previous.swap(m_results.m_items);
    const auto typeOf = [this](const Item& item) {
        return item.slot == 0 ? m_results.m_beans.at(int(item.index)).type
                              : int(LauncherBean::File);
    };
    // The previous query's special results go; this query's come first.
    int first = 0;
    while (first < previous.size() && typeOf(previous[first]) == LauncherBean::Special)
        ++first;
    QList<LauncherBean> specials;
    if (m_request.special)
        m_request.special(specials, m_request.query);
    m_results.prependBeans(specials);

    int matched = 0;
    for (int i = first; i < previous.size(); ++i) {
        const Item& item = previous[i];
        const int type = typeOf(item);
        if (type != LauncherBean::File && type != LauncherBean::Tool) {
            m_results.m_items.append(item); // kept untested
        } else if (keepOnRefine(item)) {
            m_results.m_items.append(item);
            ++matched;
        }
        // Only results already tested are posted early.
        postEarly(m_results.count(), matched);
        if ((i & (checkEvery - 1)) == 0 && !isCurrent())
            return false;
    }
    return isCurrent();
}

template <typename Predicate> bool SearchRun::partitionRuns(Predicate first)
{
    QVector<Item>& items = m_results.m_items;
    int i = 0;
    while (i < items.size()) {
        if (!isCurrent())
            return false;
        if (items[i].slot == 0) {
            ++i;
            continue;
        }
        int end = i;
        while (end < items.size() && items[end].slot != 0)
            ++end;
        std::stable_partition(items.begin() + i, items.begin() + end, first);
        i = end;
    }
    return isCurrent();
}

bool SearchRun::order()
{
    const auto startsWithQuery = [this](const Item& item) {
        return m_results.indexOf(item)->startsWith(int(item.index), m_folded);
    };
    const auto isProgram = [this](const Item& item) {
        return m_results.indexOf(item)->isApp(int(item.index));
    };
    return partitionRuns(startsWithQuery) && partitionRuns(isProgram);
}
