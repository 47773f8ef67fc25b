#include "search/index/walkdirectory_p.h"

#include "core/runtime/appthread.h"
#include "search/index/indexentry.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QQueue>
#include <QSet>
#include <QThreadPool>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace {

// What one walk's workers share.
struct Walk
{
    Walk(bool onlyFile, bool onlyFolder, int maxDepth, const WalkVisitor& visitor,
         const WalkFilter& filter, const std::atomic<bool>* stop, QThreadPool* pool)
        : onlyFile(onlyFile), onlyFolder(onlyFolder), maxDepth(maxDepth), visitor(visitor),
          filter(filter), stop(stop), pool(pool)
    {}

    const bool onlyFile;
    const bool onlyFolder;
    const int maxDepth;
    const WalkVisitor& visitor;
    const WalkFilter& filter;
    const std::atomic<bool>* const stop;
    QThreadPool* const pool;

    QMutex lock; // guards everything below
    QQueue<std::pair<int, QFileInfo>> queue;
    QSet<std::pair<quint64, quint64>> listed; // device and inode of listed folders
    int unreadable = 0;
    QString firstUnreadable;

    bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
};

// Lists hidden items neither (no QDir::Hidden) nor system ones.
constexpr QDir::Filters listFilter =
    QDir::Dirs | QDir::Files | QDir::Drives | QDir::NoDot | QDir::NoDotDot;

// Whether the folder is listed for the first time in this walk; false for a
// folder already listed under another path and for one that is gone.
bool firstListing(Walk& walk, const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    const std::pair<quint64, quint64> id(quint64(info.st_dev), quint64(info.st_ino));
    QMutexLocker locker(&walk.lock);
    if (walk.listed.contains(id))
        return false;
    walk.listed.insert(id);
    return true;
}

void noteUnreadable(Walk& walk, const QString& path)
{
    QMutexLocker locker(&walk.lock);
    if (walk.unreadable++ == 0)
        walk.firstUnreadable = path;
}

void work(Walk& walk);

void startWorker(Walk& walk)
{
    walk.pool->start(new AppRunnable([&walk](AppRunnable*) { work(walk); }), 0);
}

void listFolder(Walk& walk, const QFileInfo& folder, int depth)
{
    const QString path = folder.filePath();
    if (!firstListing(walk, path))
        return;
    const QFileInfoList children =
        QDir(path, QString(), QDir::Name | QDir::IgnoreCase, listFilter).entryInfoList();
    if (children.isEmpty() && ::access(QFile::encodeName(path).constData(), R_OK | X_OK) != 0) {
        noteUnreadable(walk, path);
        return;
    }
    for (const QFileInfo& child : children) {
        if (walk.stopped())
            return;
        if (isProgramFile(child)) {
            if (!walk.onlyFolder && walk.filter(child, true))
                walk.visitor(child, true);
            continue;
        }
        if (!walk.filter(child, false))
            continue;
        if (!walk.onlyFile)
            walk.visitor(child, false);
        if (depth == walk.maxDepth)
            continue;
        {
            QMutexLocker locker(&walk.lock);
            walk.queue.enqueue({depth + 1, child});
        }
        // At most one new worker per queued folder, while the pool has room.
        if (walk.pool->activeThreadCount() < walk.pool->maxThreadCount())
            startWorker(walk);
    }
}

void work(Walk& walk)
{
    while (!walk.stopped()) {
        std::pair<int, QFileInfo> item;
        {
            QMutexLocker locker(&walk.lock);
            if (walk.queue.isEmpty())
                return;
            item = walk.queue.dequeue();
        }
        const int depth = item.first;
        const QFileInfo& info = item.second;
        if (depth > walk.maxDepth)
            continue;
        if (isProgramFile(info)) {
            // Only the root can be one.
            if (!walk.onlyFolder && walk.filter(info, true))
                walk.visitor(info, true);
            continue;
        }
        if (depth == 0) {
            if (!walk.filter(info, false))
                continue;
            if (!walk.onlyFile)
                walk.visitor(info, false);
        }
        listFolder(walk, info, depth);
    }
}

} // namespace

void walkDirectory(const QString& path, bool onlyFile, bool onlyFolder, int maxDepth,
                   const WalkVisitor& visitor, const WalkFilter& filter,
                   const std::atomic<bool>* stop)
{
    const QFileInfo root(path);
    if (!root.exists())
        return;
    QThreadPool pool;
    Walk walk(onlyFile, onlyFolder, maxDepth, visitor, filter, stop, &pool);
    walk.queue.enqueue({0, root});
    startWorker(walk);
    pool.waitForDone();
    if (walk.unreadable > 0) {
        qInfo().noquote() << "index of" << path << "passed over" << walk.unreadable
                          << "unreadable folders, the first" << walk.firstUnreadable;
    }
}
