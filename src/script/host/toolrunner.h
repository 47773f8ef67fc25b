#pragma once

#include "core/runtime/seams.h"

#include <QByteArray>

class QObject;
class QWidget;

// The script host's answers to the shell's start path (the seams
// PackageHeaderLookup, DownloadedToolHook and ScriptOwnershipHook of
// core/runtime/seams.h); the composition root hands them down.

// What the package reader makes of a package file's bytes (still encoded).
PackageHeader toolPackageHeader(const QByteArray& fileBytes);

// Makes the script window of the downloaded tool `info` from its package
// file and runs the tool's script; the window stays hidden. Null, with
// nothing left behind, when the package is no valid one of that tool.
QWidget* startToolWindow(const AppInfo& info);

// Keeps a script engine from deleting `object` when a script drops it.
void keepFromScriptEngines(QObject* object);
