#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The program's shared file operations (scripts reach them as File's static
// functions). Each reports failure through its result and keeps no state.
// copyPath and the URL helpers are in core/fileutil.h.

// Whether the path names something; a link whose target is gone does not.
bool pathExists(const QString& path);
bool canReadPath(const QString& path);
// Read access needs no asking here: always true.
bool requestReadAccess(QWidget* parent, const QString& path);

// The last component of a path written with "/" or "\": one trailing
// separator is dropped first; a path with "/" is cut after its last "/",
// else after its last "\" ("C:\a\b\" gives "b", "C:/a\b" gives "a\b").
QString lastPathComponent(const QString& path);

// Replaces `target` with a copy of the file `source` through a temporary
// file in the target's folder: the old target stays whole until the copy is
// complete, and stays when the copy fails. A link in the target's place is
// replaced, not written through. The copy gets the source's permissions.
bool copyFileOver(const QString& source, const QString& target);

// Renames a file or folder. True at once when both name the same path. With
// `force` the new name's folder is created when missing and an existing file
// of that name is replaced (atomically, also across file systems); without
// it an existing new name makes the rename fail. Nothing is lost when it
// fails.
bool renamePath(const QString& oldName, const QString& newName, bool force = true);

// Removes a folder and what it holds; true for a path that is no folder, false
// for an empty path. Links are removed as links, never followed; hidden
// entries are kept, and so is their folder (false). Only the folder itself
// goes: its parents stay even when left empty.
bool deleteDir(const QString& path);

// Starts a program as the administrator with an argument list; false (with a
// log line) when that is impossible or refused.
bool runAdmin(const QString& path, const QStringList& args = QStringList(),
              const QString& workPath = QString());
