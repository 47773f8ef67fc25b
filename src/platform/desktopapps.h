#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Where this desktop keeps its application entries, and which entries stand
// for its everyday programs (XDG base directories and mimeapps.list).

// The system-wide menu folder, "/usr/share/applications".
QString systemApplicationsDir();
// The user's own entries, $XDG_DATA_HOME/applications.
QString userApplicationsDir();
// The "applications" folders of $XDG_DATA_DIRS other than the system menu
// folder and the user's own, in the variable's order, each once.
QStringList otherApplicationDirs();

// The file of a desktop id ("org.example.Editor.desktop") in the user's and
// then the system's application folders; a "-" in the id may also stand for
// a subfolder ("kde4-editor.desktop" in "kde4/editor.desktop"). Empty when
// no folder has it.
QString desktopEntryFile(const QString& desktopId);

// The desktop id that mimeapps.list names as the default application for a
// MIME type ("inode/directory"), the first one installed; empty when none.
QString defaultDesktopIdFor(const QString& mimeType);

// The desktop's own entries for a terminal, a calculator, a system monitor,
// a file manager, a text editor and a web browser, in that order, as entry
// files; a program the desktop does not have is left out.
QStringList everydayProgramEntries();

// The file manager's entry alone (empty when there is none).
QString fileManagerEntry();

} // namespace platform
