#include "platform/launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <atomic>

namespace platform {

namespace {

ProcessLauncher desktopLauncher;
std::atomic<ProcessLauncher*> currentLauncher{&desktopLauncher};

} // namespace

ProcessLauncher::~ProcessLauncher() = default;

bool ProcessLauncher::startDetached(const QString& program, const QStringList& arguments,
                                    const QString& workDir)
{
    return QProcess::startDetached(program, arguments, workDir);
}

bool ProcessLauncher::openPath(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

ProcessLauncher* processLauncher()
{
    return currentLauncher.load();
}

void setProcessLauncher(ProcessLauncher* launcher)
{
    currentLauncher.store(launcher ? launcher : &desktopLauncher);
}

QStringList terminalPrefix()
{
    // Debian's alternative takes "-e" followed by the command and its
    // arguments, whichever terminal stands behind it.
    const QString terminal = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
    if (terminal.isEmpty())
        return {};
    return {terminal, QStringLiteral("-e")};
}

} // namespace platform
