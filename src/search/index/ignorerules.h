#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QFileInfo;
struct WalkItem;

// What the file index leaves out. Walk workers read one set while the
// settings page may put a new one in place, so a set is never changed once
// shared: it is replaced as a whole.
struct IgnoreRules
{
    bool ignoreFileDot = true;
    bool ignoreDirDot = true;
    bool ignoreMeanless = true;
    QStringList ignoreFileTypes{QStringLiteral(".class"), QStringLiteral(".o")};
    QStringList ignoreDirNames{QStringLiteral(".git"), QStringLiteral("gradle"),
                               QStringLiteral("build")};
};

using IgnoreRulesPtr = std::shared_ptr<const IgnoreRules>;

// Whether an item met by a walk stays out of the index. `isFile` tells how
// the walk treats the item. On this platform the walk never lists hidden
// items, so names beginning with "." only reach the rules as a scope's root.
bool isIgnoredPath(const QFileInfo& item, bool isFile, const IgnoreRules& rules);

// The same on the item's name and full path ("/" separators).
bool isIgnoredName(const QString& name, const QString& path, bool isFile, const IgnoreRules& rules);

// The same for an item a walk met, as the walk treats it.
bool isIgnoredItem(const WalkItem& item, const IgnoreRules& rules);

// The heuristic alone: a long name of digits and letters of one case that
// nobody would type, such as a hash or a generated build folder.
bool isMeaninglessName(QStringView name, bool isFile);
