#include "search/run/chunkedscan_p.h"

#include "core/runtime/appthread.h"
#include "search/index/foldedtext.h"

#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <memory>

namespace {

// Small enough that the first chunk is done long before the first post is
// due, large enough that handing chunks around costs nothing.
constexpr int chunkSize = 1 << 15;

struct Chunk
{
    std::vector<ScanHit> hits;
    bool done = false;
};

struct Scan
{
    const IndexSnapshot& index;
    const FoldedQuery& folded;
    const QString& query;
    const bool fuzzy;
    const std::function<bool()>& current;
    std::vector<Chunk> chunks;
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    QMutex lock; // guards Chunk::done, helpers
    QWaitCondition changed;
    int helpers = 0;

    Scan(const IndexSnapshot& index, const FoldedQuery& folded, const QString& query, bool fuzzy,
         const std::function<bool()>& current, int count)
        : index(index), folded(folded), query(query), fuzzy(fuzzy), current(current),
          chunks(size_t(count))
    {}

    // Claims and scans the next chunk; false when none is left.
    bool scanNext()
    {
        const int c = next.fetch_add(1);
        if (c >= int(chunks.size()))
            return false;
        std::vector<ScanHit> hits;
        if (!stop) {
            const int first = c * chunkSize;
            const int last = std::min(index.size(), first + chunkSize);
            index.scan(
                first, last, folded, query, fuzzy,
                [&](int i) {
                    hits.push_back({quint32(i), resultGroup(index, i, folded)});
                },
                [this] {
                    if (!current())
                        stop = true;
                    return stop.load();
                });
        }
        QMutexLocker locker(&lock);
        chunks[size_t(c)].hits.swap(hits);
        chunks[size_t(c)].done = true;
        changed.wakeAll();
        return true;
    }
};

} // namespace

quint8 resultGroup(const IndexSnapshot& index, int entry, const FoldedQuery& folded)
{
    return quint8((index.isApp(entry) ? 0 : 2) + (index.startsWith(entry, folded) ? 0 : 1));
}

bool scanInChunks(const IndexSnapshot& index, const FoldedQuery& folded, const QString& query,
                  bool fuzzy, QThreadPool* pool, const std::function<bool()>& current,
                  const std::function<bool(const std::vector<ScanHit>&)>& consume)
{
    const int count = (index.size() + chunkSize - 1) / chunkSize;
    Scan scan(index, folded, query, fuzzy, current, count);
    // The first chunk is this thread's, so the first results never wait
    // for a helper that the system has not scheduled yet.
    const bool first = count > 0 && scan.scanNext();
    Q_UNUSED(first)
    // Helpers only on threads that are free at once: one that waited in the
    // pool's queue could start after this call has returned.
    for (int h = 1; pool && h < count; ++h) {
        {
            QMutexLocker locker(&scan.lock);
            ++scan.helpers;
        }
        auto* helper = new AppRunnable([&scan](AppRunnable*) {
            while (scan.scanNext()) {
            }
            QMutexLocker locker(&scan.lock);
            --scan.helpers;
            scan.changed.wakeAll();
        });
        if (!pool->tryStart(helper)) {
            delete helper;
            QMutexLocker locker(&scan.lock);
            --scan.helpers;
            break;
        }
    }

    bool completed = true;
    for (int c = 0; c < count; ++c) {
        // Scans chunks itself while the one it needs next is not done.
        while (true) {
            {
                QMutexLocker locker(&scan.lock);
                if (scan.chunks[size_t(c)].done)
                    break;
            }
            if (scan.scanNext())
                continue;
            QMutexLocker locker(&scan.lock);
            while (!scan.chunks[size_t(c)].done)
                scan.changed.wait(&scan.lock);
            break;
        }
        if (scan.stop || !consume(scan.chunks[size_t(c)].hits)) {
            completed = false;
            break;
        }
        std::vector<ScanHit>().swap(scan.chunks[size_t(c)].hits);
    }
    scan.stop = true;
    QMutexLocker locker(&scan.lock);
    while (scan.helpers > 0)
        scan.changed.wait(&scan.lock);
    return completed;
}
