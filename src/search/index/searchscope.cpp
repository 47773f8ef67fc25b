#include "search/index/searchscope.h"

SearchScope::SearchScope(const QString& path) : path(scopePath(path)) {}

SearchScope::SearchScope(const SearchScope& other) : path(other.path)
{
    QMutexLocker locker(&other.stateLock);
    indexCount = other.indexCount.load();
    pending = other.pending.load();
    indexTime = other.indexTime;
    removable = other.removable;
    enabled = other.enabled;
    indexing = other.indexing;
    modified = other.modified;
    depth = other.depth;
    type = other.type;
    defaultId = other.defaultId;
    entries = other.entries;
}

void SearchScope::setEnabled(bool on)
{
    QMutexLocker locker(&stateLock);
    enabled = on;
    modified = true;
}

void SearchScope::setDepth(int value)
{
    QMutexLocker locker(&stateLock);
    depth = value;
    modified = true;
}

void SearchScope::setType(int value)
{
    QMutexLocker locker(&stateLock);
    type = value;
    modified = true;
}

QString scopePath(const QString& path)
{
    // The file system's root stays "/": an empty path would name nothing.
    if (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        return path.left(path.size() - 1);
    return path;
}
