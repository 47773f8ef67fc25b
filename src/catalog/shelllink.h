#pragma once

#include <QString>
#include <QStringList>

struct AppInfo;

// Shortcuts that start one tool from the desktop, the applications menu or
// anywhere a file can be dropped: desktop entry files that run this program
// with "--appid=" and the tool's encoded id.

// Writes a desktop entry at `linkFile` that starts `target` with `arguments`,
// shows `name` and the icon file `iconFile`. False when it cannot be written.
bool createShellLink(const QString& target, const QString& linkFile, const QStringList& arguments,
                     const QString& iconFile, const QString& name);

// The tool's icon as a PNG under the data folder's "lnk", then its shortcut
// in `folder` (the desktop when empty), named after the tool. A tool of the
// same name shares the file: the later shortcut replaces it. False when the
// shortcut cannot be written; a missing icon still gives a shortcut.
bool createAppShortcut(const AppInfo* info, const QString& folder = QString());

// Where createAppShortcut puts the shortcut when given the data folder's
// "lnk": the file dragged out for other programs.
QString appShortcutPath(const AppInfo* info);
