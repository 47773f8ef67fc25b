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
// How often a calling thread that waits for a helper's chunk wakes to let
// the consumer post what it has.
constexpr unsigned long pollMs = 2;

struct Chunk
{
    // Written only by the thread that scans the chunk until it is done.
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

    // The next chunk nobody scans yet; -1 when none is left.
    int claim()
    {
        const int c = next.fetch_add(1);
        return c < int(chunks.size()) ? c : -1;
    }

    bool isDone(int c)
    {
        QMutexLocker locker(&lock);
        return chunks[size_t(c)].done;
    }

    // Scans chunk `c`. `alsoNow`, when given, is called with each check for
    // a newer query; false from it stops the scan.
    void scanChunk(int c, const std::function<bool()>* alsoNow)
    {
        std::vector<ScanHit>& hits = chunks[size_t(c)].hits;
        if (!stop) {
            const int first = c * chunkSize;
            const int last = std::min(index.size(), first + chunkSize);
            index.scan(
                first, last, folded, query, fuzzy,
                [&](int i) {
                    hits.push_back({quint32(i), resultGroup(index, i, folded)});
                },
                [this, alsoNow] {
                    if (!current() || (alsoNow && !(*alsoNow)()))
                        stop = true;
                    return stop.load();
                });
        }
        QMutexLocker locker(&lock);
        chunks[size_t(c)].done = true;
        changed.wakeAll();
    }

    // Claims and scans the next chunk; false when none is left.
    bool scanNext(const std::function<bool()>* alsoNow = nullptr)
    {
        const int c = claim();
        if (c < 0)
            return false;
        scanChunk(c, alsoNow);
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
                  const ConsumeHits& consume)
{
    const int count = (index.size() + chunkSize - 1) / chunkSize;
    Scan scan(index, folded, query, fuzzy, current, count);
    // The first chunk is this thread's, so the first results never wait
    // for a helper that the system has not scheduled yet; the helpers start
    // before it is scanned.
    int own = count > 0 ? scan.claim() : -1;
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

    // Hands on the hits in index order: every chunk that is done, and the
    // hits so far of the chunk this thread scans when it is the next one.
    // With nothing new, `consume` still gets a call, to post what it has:
    // the first post is due at a fixed time, not after a whole chunk.
    int consumed = 0;  // chunks handed on whole
    size_t handed = 0; // hits handed on of chunk `consumed`
    const auto handOn = [&]() {
        bool any = false;
        while (consumed < count) {
            const bool done = scan.isDone(consumed);
            if (!done && consumed != own)
                break;
            const std::vector<ScanHit>& hits = scan.chunks[size_t(consumed)].hits;
            if (scan.stop)
                return false;
            if (hits.size() > handed) {
                if (!consume(hits.data() + handed, hits.size() - handed))
                    return false;
                any = true;
            }
            if (!done) {
                handed = hits.size();
                break;
            }
            std::vector<ScanHit>().swap(scan.chunks[size_t(consumed)].hits);
            handed = 0;
            ++consumed;
        }
        return any || (!scan.stop && consume(nullptr, 0));
    };
    const std::function<bool()> handOnNow = handOn;

    bool completed = true;
    while (true) {
        if (own >= 0) {
            scan.scanChunk(own, &handOnNow);
            own = -1;
        }
        if (!handOn()) {
            completed = false;
            break;
        }
        if (consumed == count)
            break;
        if (scan.isDone(consumed))
            continue;
        // Scans chunks itself while the one it needs next is not done.
        own = scan.claim();
        if (own >= 0)
            continue;
        QMutexLocker locker(&scan.lock);
        while (!scan.chunks[size_t(consumed)].done) {
            if (scan.changed.wait(&scan.lock, pollMs))
                continue;
            locker.unlock();
            const bool go = !scan.stop && consume(nullptr, 0);
            locker.relock();
            if (!go) {
                scan.stop = true;
                break;
            }
        }
    }
    scan.stop = true;
    QMutexLocker locker(&scan.lock);
    while (scan.helpers > 0)
        scan.changed.wait(&scan.lock);
    return completed;
}
