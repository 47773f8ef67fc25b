#pragma once

#include <QString>
#include <QStringList>

// What the main program hands the updater, one "--name=value" argument each.
struct UpdaterOptions
{
    qint64 waitPid = 0;        // wait until this process has ended,
    int waitTimeoutMs = 60000; // at most this long: a program that stays is left alone
    int sleepMs = 1000;        // then wait this long
    QString source;            // the unpacked update
    QString target;            // the installation folder
    QString program;           // started when done, whether or not the files changed
    QString deleteDir;         // the work folder, deleted after a successful update
    QString logFile;           // empty: standard error only
    // "--recoverOnly": only finish or undo an install into the target that
    // was cut off, for a start-up that lacks the rights to (no source).
    bool recoverOnly = false;
};

// The argument list (without the program name) as options; false with
// `error` set when one is unknown or malformed, or a folder is missing.
bool parseUpdaterArgs(const QStringList& args, UpdaterOptions* options, QString* error);

// Waits for the process `pid` to end, at most `timeoutMs`; true when it did.
bool waitForProcessEnd(qint64 pid, int timeoutMs);

// `text` with each control character written as an escape (\n, \x1b, ...)
// and each backslash doubled, for a log line: a file name in it cannot start
// a line of its own.
QString escapeControls(const QString& text);

// The whole run: wait, finish or undo an install that was stopped, install,
// start the program, delete the work folder. Run as administrator for a
// user, it does what touches the user's folders with the user's rights, and
// installs only into the folder it runs from (any other target is refused).
// Returns the exit code.
int runUpdater(const UpdaterOptions& options);
