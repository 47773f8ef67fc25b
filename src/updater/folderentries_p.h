#pragma once

#include <QByteArray>
#include <QList>

#include <dirent.h>

// The names in an open folder, read to the end first, so that the caller may
// change the folder while it goes through them; "." and ".." left out.
inline QList<QByteArray> folderEntries(DIR* dir)
{
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    return names;
}

// How many folders deep an update may put its files: many more than an
// installation has, and few enough that walking an update, which holds a
// descriptor for each folder on the way, stays well inside the descriptors
// the updater has.
constexpr int maxUpdateFolders = 64;

// Whether the entry `relative` of an update (a folder, or else a file) lies
// deeper than an update may go.
inline bool tooDeep(const QByteArray& relative, bool folder)
{
    const int folders = relative.count('/') + (folder ? 1 : 0);
    return folders > maxUpdateFolders;
}
