#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What the main program hands the updater, one "--name=value" argument each.
struct UpdaterOptions
{
    qint64 waitPid = 0;   // wait until this process has ended
    int sleepMs = 1000;   // then wait this long
    QString source;       // the unpacked update
    QString target;       // the installation folder
    QString program;      // started when done, whether or not the files changed
    QString deleteDir;    // the work folder, deleted after a successful update
    QString logFile;      // empty: standard error only
};

// The argument list (without the program name) as options; false with
// `error` set when one is unknown or malformed, or a folder is missing.
bool parseUpdaterArgs(const QStringList& args, UpdaterOptions* options, QString* error);

// Copies every file under `source` over `target`: each goes first to a
// temporary name beside its place, then the replaced file is kept under a
// second name while the new one is renamed into place. When any step fails,
// every file already replaced is put back and the temporary files go away;
// nothing of the update stays. False with `error` set then. `placing`, when
// given, is asked before each file (by relative path) goes into place; false
// fails that step.
using PlacingCheck = std::function<bool(const QString& relativePath)>;
bool installFiles(const QString& source, const QString& target, QString* error,
                  const PlacingCheck& placing = {});

// Waits for the process `pid` to end, at most `timeoutMs`; true when it did.
bool waitForProcessEnd(qint64 pid, int timeoutMs);

// The whole run: wait, install, start the program, delete the work folder.
// Returns the exit code.
int runUpdater(const UpdaterOptions& options);
