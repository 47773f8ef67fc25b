#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Desktop entry files (".desktop"), the programs of this desktop: what a
// launcher item needs to show and start one, and the shortcut files that
// start one of our tools.

struct DesktopEntry
{
    QString name;        // Name, in the user's language when the file has it
    QString icon;        // Icon: a theme name or a path
    QStringList command; // Exec as an argument list, field codes filled in
    QString workDir;     // Path
    bool terminal = false;
    bool noDisplay = false;
};

// Files larger than this are no desktop entries.
constexpr qint64 maxDesktopEntrySize = 1024 * 1024;

// The entry of an application file. Nothing for a file that is missing, too
// large, not UTF-8, without a [Desktop Entry] group, of another type or
// marked Hidden; an Exec that cannot be parsed leaves `command` empty.
// `locale` is a name such as "zh_CN" ("" for the system's).
std::optional<DesktopEntry> readDesktopEntry(const QString& path,
                                             const QString& locale = QString());
std::optional<DesktopEntry> parseDesktopEntry(const QByteArray& text, const QString& path,
                                              const QString& locale);

// An Exec value, its string escapes already undone, as an argument list:
// quoting undone and field codes filled in (files and URLs none, %i the
// icon, %c the name, %k the file, %% a "%"). Nothing when the quotes do not
// close or a field code is unknown.
std::optional<QStringList> parseExecValue(const QString& exec, const QString& name,
                                          const QString& icon, const QString& path);

// The text of an application entry that runs `exec` (an Exec value as
// platform::execLine makes it), named `name`, with the icon file `icon`.
QByteArray desktopEntryText(const QString& name, const QString& exec, const QString& icon);

// Writes an entry atomically and makes it executable, as desktops want of
// launchers they trust; false when the file cannot be written.
bool writeDesktopEntry(const QString& path, const QByteArray& text);

// A file name for a shortcut named `name`: no "/", no "..", no leading dot,
// no control characters, not too long for the file system; `fallback` when
// nothing is left.
QString shortcutFileName(const QString& name, const QString& fallback);
