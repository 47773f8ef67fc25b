#pragma once

#include "catalog/catalogue.h"

#include <QString>
#include <QVector>

#include <atomic>

// The tool grid's filter, as pure functions over a catalogue snapshot, so
// that a worker thread can run it on values no commit touches.

// Whether `app` matches `query`, tested in this order: the name contains
// it, fuzzily holds it, the pinyin contains or fuzzily holds it, the
// description contains it, a key starts with it (all ignoring case).
bool appMatches(const AppInfo& app, const QString& query);

// The positions in `apps` of the records that match `query`: those whose
// name starts with it first, then the others, each block in list order.
// With `candidates` (the result of a query that this one extends) only
// those positions are looked at. Stops early, returning false, once
// `generation` is no longer `ownGeneration`.
bool filterApps(const AppRecords& apps, const QString& query, const QVector<int>* candidates,
                const std::atomic<int>& generation, int ownGeneration, QVector<int>& result);
