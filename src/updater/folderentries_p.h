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
