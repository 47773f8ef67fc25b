#include "search/searchseams.h"

#include <QDebug>

#include <utility>

namespace {

LauncherItemsLookupFn launcherItemsLookup;
InstalledToolsLookupFn installedToolsLookup;

} // namespace

void setLauncherItemsLookup(LauncherItemsLookupFn lookup)
{
    launcherItemsLookup = std::move(lookup);
}

QStringList launcherItemPaths()
{
    if (!launcherItemsLookup) {
        qWarning() << "no launcher items: LauncherItemsLookup is not set";
        return {};
    }
    return launcherItemsLookup();
}

void setInstalledToolsLookup(InstalledToolsLookupFn lookup)
{
    installedToolsLookup = std::move(lookup);
}

QVector<InstalledTool> installedTools()
{
    if (!installedToolsLookup) {
        qWarning() << "no installed tools: InstalledToolsLookup is not set";
        return {};
    }
    return installedToolsLookup();
}
