#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class JSON;

// One document of the catalogue chain, from the cache when its copy carries
// the expected revision, else downloaded (when `download`) and cached.
//
// code 0: the cached document of that revision, or a fresh download.
// code -1: the cached document (possibly empty) when downloading is off, or
// an empty document when every attempt failed.
//
// A download is requested as dir + "/" + name under the base URL; a failed
// attempt is repeated 1800 ms later until `attempts` were made, or until one
// succeeds with `untilSuccess`. A reply that is no catalogue document (not a
// container, or no JSON object inside) counts as a failed attempt and is
// never cached; a document whose revision is not the expected one is used
// but not cached, so that the next check asks again.
//
// Retries and the callback end with `context`: once it is gone nothing more
// is requested or called.
using EdbCallback = std::function<void(int code, JSON& document)>;
void fetchEdb(QObject* context, const QString& dir, const QString& name, int expectedId,
              bool download, bool untilSuccess, const EdbCallback& callback, int attempts = 0);

// The cached document `name` (an empty one when missing or damaged).
JSON readCachedEdb(const QString& name);
