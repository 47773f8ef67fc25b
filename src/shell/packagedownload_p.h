#pragma once

#include "core/runtime/seams.h"

#include <QString>

class QWidget;

// How a package download ended.
enum class PackageDownload
{
    Written,        // the package file holds the new package
    Failed,         // no usable package arrived (the user was told)
    Cancelled,      // the user cancelled the dialog
    AlreadyRunning, // another start of the tool is downloading it now
};

// Whether a downloaded package may replace the tool's package file: the
// reader read it whole, it names this tool and holds entries.
bool acceptsPackage(const PackageHeader& header, int appId);

// Downloads the package of `info` ("app/<id>.bpak") behind a dialog over
// `parent` titled with the tool's name and showing `loadingText`, and blocks
// until it ends. A reply is written only when acceptsPackage() says so, so a
// bad or cut reply never replaces a working package. One download per tool
// at a time: a second start meanwhile raises the first one's dialog. When it
// fails, `failure` (if given) says why, for the log: the HTTP status and the
// path asked for, or what was wrong with the reply.
PackageDownload downloadPackage(QWidget* parent, const AppInfo& info, const QString& loadingText,
                                QString* failure = nullptr);
