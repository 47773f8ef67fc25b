#pragma once

#include "search/index/indexsnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace searchtest {

// Makes files and folders (paths ending in "/") under `root`.
inline bool makeTree(const QString& root, const QStringList& paths)
{
    for (const QString& relative : paths) {
        const QString path = root + QLatin1Char('/') + relative;
        if (relative.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(path))
                return false;
            continue;
        }
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
            return false;
    }
    return true;
}

// `count` files spread over `folders` folders: "f<folder>/g<n>.txt".
inline QStringList spreadFiles(int count, int folders)
{
    QStringList files;
    for (int i = 0; i < count; ++i)
        files << QStringLiteral("f%1/g%2.txt").arg(i % folders).arg(i);
    return files;
}

// Names made from `pattern` ("file%1.txt") with the numbers 0 to count - 1.
inline QStringList numberedNames(const QString& pattern, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << pattern.arg(i);
    return names;
}

// The paths of an index relative to `root` (the root itself as "."), sorted.
inline QStringList relativePaths(const IndexSnapshot& index, const QString& root)
{
    QStringList paths;
    for (int i = 0; i < index.size(); ++i) {
        const QString path = index.filePath(i);
        paths.append(path == root ? QStringLiteral(".") : QDir(root).relativeFilePath(path));
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// An index made from names alone, in one folder, keyed as the walk keys them.
IndexSnapshotPtr indexOfNames(const QStringList& names, const QString& folder,
                              const QStringList& programs = QStringList());

} // namespace searchtest
