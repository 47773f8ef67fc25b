#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// What the quick search reads from libraries beside it, through seams that
// the composition root (src/app/main.cpp) fills; until then each gives an
// empty list and one log line. Both are called on the GUI thread when a
// search is scheduled, so their fillers need no locks; the run then works
// on the copies.

// The sticky launcher's items, in display order, as item paths (":app/<id>"
// or a file); empty while there is no launcher.
using LauncherItemsLookupFn = std::function<QStringList()>;
void setLauncherItemsLookup(LauncherItemsLookupFn lookup);
QStringList launcherItemPaths();

// What a search reads of one installed tool.
struct InstalledTool
{
    int id = 0;
    QString name;
    QString pinyin;
    QString desc;
    QStringList keys;
};

// The installed tools in catalogue order: a copy of the current catalogue.
using InstalledToolsLookupFn = std::function<QVector<InstalledTool>()>;
void setInstalledToolsLookup(InstalledToolsLookupFn lookup);
QVector<InstalledTool> installedTools();
