#pragma once

#include "core/data/appinfo.h"

#include <QByteArray>
#include <QString>

// The queue of app icons waiting for download (iconQueue in core/data/globals.h):
// one request at a time, sent from the GUI thread; a stored icon is one the service
// answered with a picture. It keeps at most maxDownloadIconCount requests
// waiting (core/data/globals.h) and tells appNotifier()->appIconReady after each
// stored icon (core/runtime/seams.h).

// The icon's name without its "#" version mark: its name on the service.
QString appIconName(const AppInfo& info);

// The version after the icon name's "#" (0 without one or when no number).
int iconVersion(const AppInfo& info);

// Whether a stored icon file must be fetched again: it is missing, or it is
// older (modification time in ms / 1,000,000) than the icon's version.
bool iconNeedsDownload(bool exists, qint64 modifiedMs, int version);

// Whether a downloaded icon body (a storage container) holds a picture;
// `svg` for icons whose file name has ".svg". A container that declares more
// than a few MiB is refused unread. Safe on any thread; the queue runs it on
// a worker.
bool isIconBody(const QByteArray& body, bool svg);

// Queues the icon of `info` unless it waits already, and starts the next
// download.
void queueIconDownload(const AppInfo& info);

// Starts the next download of the icon queue unless one is running.
void downloadNextIcon();
