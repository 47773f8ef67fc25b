#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Makes the program the desktop's handler of "<scheme>:" URLs: a desktop
// entry in $XDG_DATA_HOME/applications whose MimeType is
// x-scheme-handler/<scheme>, named the default handler in
// $XDG_CONFIG_HOME/mimeapps.list.

// The desktop id of the handler entry, "<scheme>-url-handler.desktop".
QString urlHandlerDesktopId(const QString& scheme);
QString urlHandlerEntryPath(const QString& scheme);
QString mimeAppsListPath();

// The text of the handler entry: hidden from menus, `exec` (an Exec value
// without field codes, see execLine) followed by the URL field code %u.
QString urlHandlerEntry(const QString& scheme, const QString& name, const QString& exec);

// `text` (a mimeapps.list) with `desktopId` as the default application of
// `mimeType`; every other line stays as it was, byte for byte.
QByteArray withDefaultApplication(const QByteArray& text, const QString& mimeType,
                                  const QString& desktopId);

// Writes the entry and the default, each only when it differs from what is
// there. False when a write failed (logged); the program runs on either way.
bool registerUrlScheme(const QString& scheme, const QString& name, const QString& exec);

} // namespace platform
