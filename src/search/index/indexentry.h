#pragma once

#include "catalog/launcherbean.h"

#include <QSet>
#include <QString>

class IndexBatch;
class IndexBuilder;
class QFileInfo;
struct WalkItem;

// One file or folder of a scope's index, as the matchers and result rows
// read it. The index keeps its entries packed (IndexSnapshot); this is the
// form one entry takes when a result refers to it.
class IndexEntry final : public LauncherRecord
{
public:
    QString name;       // file name with its extension, as shown (filenames.h)
    QString secondName; // a desktop entry's own Name, else empty
    QString pinyin;     // full pinyin of the shown name
    QString filePath;   // "/" separators; the name in it as stored
    QSet<QString> keys; // pinyin initials longer than one character
    bool isApp = false; // a desktop entry, or an executable file without
                        // extension or a script's or bundle's
};

// Whether the walk treats an item as a file: a file, or a desktop entry even
// where one is a folder (it is never entered).
bool isProgramFile(const QFileInfo& item);
bool isDesktopEntryName(QStringView name);

// Adds the entry of an item to `list`: programs to the front (the latest
// first), everything else to the end. With `uninstallFilter` files named
// like uninstallers (in English or in pinyin) get no entry; an item that no
// longer exists gets none either.
void buildIndexEntry(IndexBuilder& list, const QFileInfo& item, bool uninstallFilter);

// The entry of an item, without adding it anywhere; false when it gets none.
bool makeIndexEntry(IndexEntry& entry, const QFileInfo& item, bool uninstallFilter);

// The same entry for an item a walk met, added to a batch: what a walk
// already knows is not asked again; false when it gets none.
bool addWalkedEntry(IndexBatch& batch, const WalkItem& item, bool uninstallFilter);
