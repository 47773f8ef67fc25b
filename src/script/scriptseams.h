#pragma once

#include <functional>

class QWidget;

// Calls from the script host up to the application shell, filled by the
// composition root at start-up. Until one is filled its call logs one
// warning and fails.

// Starts downloading the update the update check found, over `parent`;
// true when the download started.
using UpdateDownloadFn = std::function<bool(QWidget* parent)>;
void setUpdateDownload(UpdateDownloadFn fn);
bool startUpdateDownload(QWidget* parent);
