#pragma once

#include "search/index/indexsnapshot.h"

#include <QString>

#include <functional>
#include <vector>

class FoldedQuery;
class QThreadPool;

// One matching entry and its place in the result order: 0 a program whose
// name begins with the query, 1 another program, 2 another file whose name
// begins with it, 3 the rest.
struct ScanHit
{
    quint32 entry;
    quint8 group;
};

quint8 resultGroup(const IndexSnapshot& index, int entry, const FoldedQuery& folded);

// Takes `count` hits in index order; false stops the scan. A call with no
// hits lets it post what it has.
using ConsumeHits = std::function<bool(const ScanHit* hits, size_t count)>;

// Scans a whole index in chunks, on threads of `pool` that are free now and
// on the calling thread, and hands the hits to `consume` on the calling
// thread in index order: a chunk's once it is done, and those found so far
// of the chunk the calling thread scans while it is the next one. `consume`
// is also called with no hits at each check of the calling thread and, while
// it waits for a helper, every few milliseconds. `current` is asked now and
// then on every thread; false from it, or from `consume`, stops the scan.
// Returns whether the scan went to the end. Nothing runs on the pool after
// it returns.
bool scanInChunks(const IndexSnapshot& index, const FoldedQuery& folded, const QString& query,
                  bool fuzzy, QThreadPool* pool, const std::function<bool()>& current,
                  const ConsumeHits& consume);
