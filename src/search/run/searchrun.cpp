#include "search/run/searchrun.h"

#include "core/data/appinfo.h"
#include "search/run/chunkedscan_p.h"

#include <QSet>

#include <algorithm>

namespace {

constexpr int checkEvery = 4096;
constexpr quint8 noGroup = 0xff;
constexpr int groupCount = 4;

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

SearchRun::SearchRun(const SearchRequest& request, CurrentFn current, PostFn post,
                     QThreadPool* pool)
    : m_request(request), m_current(std::move(current)), m_post(std::move(post)),
      m_folded(request.query), m_tools(request.tools), m_pool(pool)
{
    // The start counts as the last post: early posts come 30 ms in at the soonest.
    m_clock.start();
}

void SearchRun::postEarly(int ready, int counted)
{
    if (m_posted >= earlyPostSize || counted <= m_posted)
        return;
    const qint64 now = m_now ? m_now() : m_clock.elapsed();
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
    m_groups.assign(size_t(specials.size()), noGroup);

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
        m_groups.push_back(noGroup);
    }
    return true;
}

bool SearchRun::searchTools(QSet<QString>& seen)
{
    for (const InstalledTool& tool : m_tools.tools()) {
        if (!isCurrent())
            return false;
        // The quick search tool itself is never among its results.
        if (tool.id == QuickSearchAppId ||
            !matchInstalledApp(&tool, m_request.query, m_request.fuzzy))
            continue;
        const LauncherBean bean = toolResult(tool);
        if (seen.contains(bean.path))
            continue;
        seen.insert(bean.path);
        m_results.appendBean(bean);
        m_groups.push_back(noGroup);
    }
    return true;
}

bool SearchRun::searchIndexes(const QVector<IndexSnapshotPtr>& indexes, QSet<QString>& seen)
{
    for (int k = 0; k < indexes.size(); ++k) {
        if (!isCurrent())
            return false;
        const IndexSnapshot& index = *indexes[k];
        const quint32 slot = quint32(m_results.addIndex(indexes[k]) + 1);
        // Paths are compared only where they can repeat: an index whose
        // folders lie in another's, or that holds an item listed already.
        bool comparePaths = anyUnder(seen, index.roots());
        for (int j = 0; j < indexes.size() && !comparePaths; ++j)
            comparePaths = j != k && rootsOverlap(index.roots(), indexes[j]->roots());
        const auto consume = [&](const ScanHit* hits, size_t count) {
            for (const ScanHit* hit = hits; hit != hits + count; ++hit) {
                if (comparePaths) {
                    const QString path = index.filePath(int(hit->entry));
                    if (seen.contains(path))
                        continue;
                    seen.insert(path);
                }
                append({slot, hit->entry}, hit->group);
            }
            postEarly(m_results.count(), m_results.count());
            return isCurrent();
        };
        if (!scanInChunks(index, m_folded, m_request.query, m_request.fuzzy, m_pool, m_current,
                          consume))
            return false;
    }
    return true;
}

void SearchRun::append(const Item& item, quint8 group)
{
    m_results.m_items.append(item);
    m_groups.push_back(group);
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
    m_groups.assign(size_t(specials.size()), noGroup);

    int matched = 0;
    for (int i = first; i < previous.size(); ++i) {
        const Item& item = previous[i];
        const int type = typeOf(item);
        if (type != LauncherBean::File && type != LauncherBean::Tool) {
            append(item, noGroup); // kept untested
        } else if (keepOnRefine(item)) {
            append(item, item.slot == 0
                             ? noGroup
                             : resultGroup(*m_results.indexOf(item), int(item.index), m_folded));
            ++matched;
        }
        // Only results already tested are posted early.
        postEarly(m_results.count(), matched);
        if ((i & (checkEvery - 1)) == 0 && !isCurrent())
            return false;
    }
    return isCurrent();
}

bool SearchRun::order()
{
    // File-index results whose name begins with the query first, then
    // programs first: a stable sort by group within each run of them.
    QVector<Item>& items = m_results.m_items;
    std::vector<Item> sorted;
    int i = 0;
    while (i < items.size()) {
        if (!isCurrent())
            return false;
        if (m_groups[size_t(i)] == noGroup) {
            ++i;
            continue;
        }
        int end = i;
        int counts[groupCount] = {};
        while (end < items.size() && m_groups[size_t(end)] != noGroup)
            ++counts[m_groups[size_t(end++)]];
        int at[groupCount] = {0, counts[0], counts[0] + counts[1],
                              counts[0] + counts[1] + counts[2]};
        sorted.resize(size_t(end - i));
        for (int k = i; k < end; ++k)
            sorted[size_t(at[m_groups[size_t(k)]]++)] = items[k];
        std::copy(sorted.begin(), sorted.end(), items.begin() + i);
        auto group = m_groups.begin() + i;
        for (int g = 0; g < groupCount; ++g)
            group = std::fill_n(group, counts[g], quint8(g));
        i = end;
    }
    return isCurrent();
}
