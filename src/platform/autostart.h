#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Starting the program with the desktop session: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/brimlet.desktop.

// The path of the entry.
QString autostartEntryPath();

// The Exec value of an entry that starts `program` with `arguments`, quoted
// by the Desktop Entry rules and escaped as a string value of the file: the
// program always in "…", the arguments only when they need it, \ " ` $
// escaped inside the quotes, and % doubled so that it is no field code.
QString execLine(const QString& program, const QStringList& arguments);

// `text` as a string value of a desktop entry file: \ and the line breaks
// escaped, a leading blank written \s so that readers keep it.
QString escapeDesktopString(const QString& text);

// The Exec value of the entry in the [Desktop Entry] group of `path`; empty
// when the file, the group or the key is missing.
QString readExecValue(const QString& path);

// Makes the entry start `exec` (`on`) or removes it. Nothing is written when
// the entry already holds that Exec line. True when the entry is as asked
// afterwards: false when the write or the removal was refused.
bool setAutostartEntry(bool on, const QString& exec);

} // namespace platform
