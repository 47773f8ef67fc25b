#pragma once

#include "catalog/launcherbean.h"
#include "search/run/searchseams.h"

#include <QHash>
#include <QString>
#include <QVector>

class IndexEntry;

// The matchers of the quick search. Every text test ignores case; "contains"
// finds the query anywhere in the text.

// The installed tools of one search, by id.
class ToolTable final
{
public:
    ToolTable() = default;
    explicit ToolTable(const QVector<InstalledTool>& tools);
    const QVector<InstalledTool>& tools() const { return m_tools; }
    const InstalledTool* find(int id) const;

private:
    QVector<InstalledTool> m_tools;
    QHash<int, int> m_byId;
};

// What a tool result carries: the tool as the search saw it.
class ToolRecord final : public LauncherRecord
{
public:
    explicit ToolRecord(const InstalledTool& tool) : tool(tool) {}
    const InstalledTool tool;
};

// The item of a tool result.
LauncherBean toolResult(const InstalledTool& tool);

bool matchInstalledApp(const InstalledTool* tool, const QString& query, bool fuzzy);
bool matchIndexEntry(const IndexEntry* entry, const QString& query, bool fuzzy);
// Resolves the item first (tools from `tools`, files from what they are).
bool matchFavoriteItem(LauncherBean& item, const QString& query, bool fuzzy,
                       const ToolTable& tools);

// The text as rich text with the query's first occurrence (every one with
// `all`) in `color`, ignoring case. The text is escaped, also when the
// query is empty: names come from outside and are never markup.
QString highlightQuery(const QString& text, const QString& query, bool all, const QString& color);

// Fills in a favourite's or launcher item's name and search text; a tool
// from `tools` (it stays unresolved when the table does not know it).
void resolveItem(LauncherBean& item, const ToolTable& tools);
