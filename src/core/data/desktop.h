#pragma once

#include <QUrl>

// Opens `url` with the desktop's handler for it.
bool openUrl(const QUrl& url);

// Windows version tests: false on this platform.
bool isWindows11();
bool isWindows7OrOlder();
