#pragma once

#include "core/appinfo.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The queue of app icons waiting for download (iconQueue in core/globals.h):
// one request at a time on the GUI thread; a stored icon is one the service
// answered with a picture.

// The icon's name without its "#" version mark: its name on the service.
QString appIconName(const AppInfo& info);

// The version after the icon name's "#" (0 without one or when no number).
int iconVersion(const AppInfo& info);

// Whether a stored icon file must be fetched again: it is missing, or it is
// older (modification time in ms / 1,000,000) than the icon's version.
bool iconNeedsDownload(bool exists, qint64 modifiedMs, int version);

// Whether a downloaded icon body (a storage container) holds a picture;
// `svg` for icons whose file name has ".svg".
bool isIconBody(const QByteArray& body, bool svg);

// Queues the icon of `info` unless it waits already, and starts the next
// download.
void queueIconDownload(const AppInfo& info);

// Starts the next download of the icon queue unless one is running.
void downloadNextIcon();

// The shell's side of the icon queue: told after an icon file was stored
// (the record is the queue's copy and lives for that call only, so listeners
// match it by id), and asked how many requests to keep.
using AppIconReadyHandler = std::function<void(const AppInfo* info)>;
void setAppIconReadyHandler(AppIconReadyHandler handler);
using MaxDownloadIconCount = std::function<int()>;
void setMaxDownloadIconCountSource(MaxDownloadIconCount source);
