#include "search/run/searchmatch.h"

#include "match/matchers.h"
#include "match/pinyin.h"
#include "search/index/indexentry.h"

namespace {

bool contains(const QString& text, const QString& query)
{
    return text.contains(query, Qt::CaseInsensitive);
}

// Contains the query, or has it in fuzzy order when `fuzzy` is on.
bool holds(const QString& text, const QString& query, bool fuzzy)
{
    return contains(text, query) || (fuzzy && fuzzyMatch(text, query));
}

} // namespace

ToolTable::ToolTable(const QVector<InstalledTool>& tools) : m_tools(tools)
{
    m_byId.reserve(tools.size());
    for (int i = 0; i < tools.size(); ++i) {
        if (!m_byId.contains(tools[i].id))
            m_byId.insert(tools[i].id, i);
    }
}

const InstalledTool* ToolTable::find(int id) const
{
    const auto it = m_byId.constFind(id);
    return it == m_byId.constEnd() ? nullptr : &m_tools[*it];
}

LauncherBean toolResult(const InstalledTool& tool)
{
    LauncherBean bean(LauncherBean::Tool, 1);
    bean.appId = tool.id;
    bean.path = appPathPrefix + QString::number(tool.id);
    bean.name = tool.name;
    bean.pinyin = tool.pinyin;
    bean.record = std::make_shared<ToolRecord>(tool);
    return bean;
}

bool matchInstalledApp(const InstalledTool* tool, const QString& query, bool fuzzy)
{
    if (!tool)
        return false;
    if (holds(tool->name, query, fuzzy) || holds(tool->pinyin, query, fuzzy) ||
        contains(tool->desc, query))
        return true;
    for (const QString& key : tool->keys) {
        if (key.startsWith(query, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool matchIndexEntry(const IndexEntry* entry, const QString& query, bool fuzzy)
{
    if (!entry)
        return false;
    if (holds(entry->name, query, fuzzy))
        return true;
    if (!entry->secondName.isEmpty() && holds(entry->secondName, query, fuzzy))
        return true;
    if (!entry->pinyin.isEmpty() && holds(entry->pinyin, query, fuzzy))
        return true;
    for (const QString& key : entry->keys) {
        if (contains(key, query))
            return true;
    }
    return false;
}

void resolveItem(LauncherBean& item, const ToolTable& tools)
{
    if (item.resolved || item.path.isEmpty())
        return;
    if (!item.path.startsWith(appPathPrefix)) {
        item.resolve();
        return;
    }
    // Never through the catalogue itself: it belongs to the GUI thread.
    item.type = LauncherBean::Tool;
    item.appId = item.path.mid(appPathPrefix.size()).toInt();
    if (const InstalledTool* tool = tools.find(item.appId)) {
        item.name = tool->name;
        item.pinyin = tool->pinyin.isEmpty() ? toPinyin(tool->name) : tool->pinyin;
        item.resolved = true;
    }
}

bool matchFavoriteItem(LauncherBean& item, const QString& query, bool fuzzy, const ToolTable& tools)
{
    resolveItem(item, tools);
    if (item.type == LauncherBean::AddTile)
        return false;
    if (item.type == LauncherBean::Tool)
        return matchInstalledApp(tools.find(item.appId), query, fuzzy);
    if (holds(item.name, query, fuzzy) || contains(toPinyinInitials(item.name), query) ||
        holds(item.pinyin, query, fuzzy))
        return true;
    return !item.secondName.isEmpty() && (holds(item.secondName, query, fuzzy) ||
                                          contains(toPinyinInitials(item.secondName), query));
}

QString highlightQuery(const QString& text, const QString& query, bool all, const QString& color)
{
    return highlightMatch(text, query, all, color);
}
