#pragma once

#include "core/data/appinfo.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class JSON;
class QWidget;

// The one start path of every tool (the StartAppHook of core/runtime/seams.h): shows
// or hides the tool's open window, or makes one: built-in windows through
// the BuiltInWindowHook, downloaded tools from their package (downloaded or
// updated first, behind a dialog) through the DownloadedToolHook. `parent`
// only parents dialogs and tells the report where the start came from.
// True when a window was shown, hidden or created.
bool startAppWindow(QWidget* parent, const AppInfo* info, int source, bool newWindow);

// Rules of the start path, apart so that tables can test them.

// The extra fields of a start report: "id", "code", "new", "flag" (5 for a
// float icon, else the source) and "fid" (the app id of the window the start
// came from, only when above 0).
JSON startReportFields(const AppInfo& info, int source, bool newWindow, bool fromFloatIcon,
                       int fromAppId);

// Where the next new window of a tool goes, seen from an open one at
// `windowPos`: 96 right and 72 down from it, unless an earlier window
// already moved the point elsewhere.
QPoint nextCascadePoint(const std::optional<QPoint>& cascade, const QPoint& windowPos);

// Whether the package on disk is older than the catalogue's record. A
// package of time 0 counts by its file's modification time (ms / 1,000,000).
bool packageOutdated(qint32 recordTime, qint32 recordRequire, qint32 packageTime,
                     qint64 fileModifiedMs);

// Default sizes when nothing is saved: the sticky launcher's from the screen
// under the cursor, the clipboard history's 240 x 320 pt on a `dpi` screen,
// the main window's from the primary screen's DPI and the screen's height.
QSize stickyLauncherDefaultSize(const QRect& screen);
QSize clipboardDefaultSize(double dpi);
QSize mainWindowDefaultSize(double dpi, int screenHeight);
