#pragma once

#include "core/data/globals.h"

#include <QList>
#include <QPoint>
#include <QRect>

#include <atomic>
#include <functional>
#include <optional>

namespace platform {
class WindowTree;
}

// The snipping tool's window detection: which windows are on the desktop
// and which one lies under the cursor.

struct WindowEnumerationLimits
{
    qint64 budgetMs = 600;   // child windows are read until then
    int childCap = 9999;     // no child is listed past this many entries
    int topLevelCap = 10064; // no window at all past this many
    int readCap = 40000;     // windows read from the server at most
};

// The visible windows of `tree`, each one's children before it, topmost
// first (see WindowRect). `elapsedMs` is the time since the enumeration
// began; once it passes the budget, or `abort` is set, no more children are
// read and the windows found so far are listed. `publish`, when set, gets
// the list as it stands after each level of the tree.
QList<WindowRect>
enumerateWindows(platform::WindowTree& tree, const std::function<qint64()>& elapsedMs,
                 const WindowEnumerationLimits& limits = {},
                 const std::function<void(const QList<WindowRect>&)>& publish = {},
                 const std::atomic_bool* abort = nullptr);

// Enumerates on a worker thread with a connection of its own and waits for
// it, never longer than the budget and a short grace: a display that hangs
// leaves the worker behind, and its windows found so far are the answer.
QList<WindowRect> listWindowsWithin(qint64 budgetMs = 600);

// The window under `cursor` (screen coordinates): the first entry that
// contains it, edges included. Children count only with `withChildren`.
std::optional<QRect> pickWindow(const QList<WindowRect>& windows, const QPoint& cursor,
                                bool withChildren);
