#pragma once

#include "search/index/indexsnapshot.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

// One search scope: a root folder with a depth and a kind filter, and the
// index of what was found below it.
class SearchScope final
{
public:
    enum Type
    {
        Both = 0,
        OnlyFile = 1,
        OnlyFolder = 2,
    };
    static constexpr int defaultLimit = 999999;

    explicit SearchScope(const QString& path);
    // Every field but the locks (fresh ones) and the limit (the default).
    SearchScope(const SearchScope& other);
    SearchScope& operator=(const SearchScope&) = delete;

    // Scopes are the same scope when their paths are equal (case-sensitive).
    bool operator==(const SearchScope& other) const { return path == other.path; }

    // Editing from the settings: marks the scope for indexing.
    void setEnabled(bool on);
    void setDepth(int value);
    void setType(int value);

    int limit = defaultLimit;
    // Guards the fields below `path` against indexing runs and searches.
    mutable QMutex stateLock;
    // Held for a whole indexing run: runs of one scope take turns.
    QMutex indexLock;
    // Items visited by the current or last run.
    std::atomic<int> indexCount{0};
    // A run has been asked for; a running walk of this scope stops.
    std::atomic<bool> pending{false};
    const QString path;

    qint64 indexTime = 0; // when the last run ended
    bool removable = false;
    bool enabled = true;
    bool indexing = false;
    bool modified = true;
    int depth = 1;
    int type = Both;
    int defaultId = 0; // 1, 5 or 6 for a default scope
    IndexSnapshotPtr entries;
};

using ScopePtr = std::shared_ptr<SearchScope>;

// A scope's path: the given one with one trailing "/" or "\" removed ("/"
// itself stays).
QString scopePath(const QString& path);
