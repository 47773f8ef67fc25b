#pragma once

#include <QString>
#include <QStringView>

#include <atomic>
#include <functional>
#include <vector>

// One item a walk meets. It is named relative to the open folder it lies in,
// so that looking at it (opening it, asking whether it may run) costs no
// lookup of its whole path; everything it points to lives until the call it
// was handed to returns.
struct WalkItem
{
    const QString* folder = nullptr; // the folder it lies in, "/" separators
    const QString* path = nullptr;   // its path as given (the root), else null
    QStringView name;                // its file name as Qt decodes file names
    const char* bytes = nullptr;     // its name as the file system has it (the root: its path)
    int folderFd = -1;               // the folder `bytes` is relative to
    bool regularFile = false;        // QFileInfo::isFile: a file, links followed
    bool isFile = false;             // the walk treats it as a file (isProgramFile)
    bool ascii = false;              // its name is ASCII

    QString filePath() const;
};

// Whether an item is visited and, for a folder, entered.
using WalkFilter = std::function<bool(const WalkItem& item)>;
// The items of one folder that the filter accepted, in listing order, on
// the worker that listed them; the root comes alone.
using WalkVisitor = std::function<void(const std::vector<WalkItem>& items)>;

// Walks the tree under `path` breadth-first on a thread pool of its own and
// returns when the walk is over. Folders down to `maxDepth` levels below the
// root are listed (the root is level 0), so items down to maxDepth + 1 levels
// are met. A folder is listed in name order ignoring case, as QDir sorts;
// hidden items (names beginning with ".") are never listed, nor are links
// that lead nowhere, sockets, pipes or devices. `filter` decides what is
// visited and which folders are entered; `onlyFile` visits no folder,
// `onlyFolder` no file. A true `stop` ends the walk early.
//
// A folder reached a second time (through a link) is not listed again, so
// link cycles end; folders that cannot be read are passed over with one log
// line for the whole walk.
void walkDirectory(const QString& path, bool onlyFile, bool onlyFolder, int maxDepth,
                   const WalkVisitor& visitor, const WalkFilter& filter,
                   const std::atomic<bool>* stop);
