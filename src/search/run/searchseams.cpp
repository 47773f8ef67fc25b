#include "search/run/searchseams.h"

#include "core/runtime/seam.h"

#include <utility>

namespace {

Seam<LauncherItemsLookupFn> launcherItemsLookup("LauncherItemsLookup");
Seam<InstalledToolsLookupFn> installedToolsLookup("InstalledToolsLookup");

} // namespace

void setLauncherItemsLookup(LauncherItemsLookupFn lookup)
{
    launcherItemsLookup.set(std::move(lookup));
}

QStringList launcherItemPaths()
{
    return launcherItemsLookup();
}

void setInstalledToolsLookup(InstalledToolsLookupFn lookup)
{
    installedToolsLookup.set(std::move(lookup));
}

QVector<InstalledTool> installedTools()
{
    return installedToolsLookup();
}
