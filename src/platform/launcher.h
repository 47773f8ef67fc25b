#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Starts programs and opens files for the user, never through a shell. Tests
// install a recording stand-in. Callable from any thread.
class ProcessLauncher
{
public:
    virtual ~ProcessLauncher();
    // Starts `program` with `arguments`, detached from us, in `workDir` (""
    // keeps ours); false when it cannot be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments,
                               const QString& workDir);
    // Opens a file or folder with the desktop's application for it.
    virtual bool openPath(const QString& path);
};

// The launcher in use; setProcessLauncher(nullptr) restores the desktop's.
// The object is not owned.
ProcessLauncher* processLauncher();
void setProcessLauncher(ProcessLauncher* launcher);

// How the desktop runs a command in a terminal: the terminal program and its
// option before the command ("x-terminal-emulator", "-e"); empty when no
// terminal is known.
QStringList terminalPrefix();

} // namespace platform
