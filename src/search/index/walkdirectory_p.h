#pragma once

#include <QString>

#include <atomic>
#include <functional>

class QFileInfo;

// Called with an item and whether the walk treats it as a file.
using WalkVisitor = std::function<void(const QFileInfo& item, bool isFile)>;
using WalkFilter = std::function<bool(const QFileInfo& item, bool isFile)>;

// Walks the tree under `path` breadth-first on a thread pool of its own and
// returns when the walk is over. Folders down to `maxDepth` levels below the
// root are listed (the root is level 0), so items down to maxDepth + 1 levels
// are met. Hidden items are never listed. `filter` decides what is visited
// and which folders are entered; `onlyFile` visits no folder, `onlyFolder`
// no file. A true `stop` ends the walk early.
//
// A folder reached a second time (through a link) is not listed again, so
// link cycles end; folders that cannot be read are passed over with one log
// line for the whole walk.
void walkDirectory(const QString& path, bool onlyFile, bool onlyFolder, int maxDepth,
                   const WalkVisitor& visitor, const WalkFilter& filter,
                   const std::atomic<bool>* stop);
