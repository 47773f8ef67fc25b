#include "platform/launcher.h"

#include "platform/localfiles.h"

#include <QDesktopServices>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <atomic>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcLauncher, "brimlet.launcher")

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
    // The desktop's opener is handed the name's own bytes: Qt would hand it
    // a URL that names another file when the name is not UTF-8.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty())
        return QProcess::startDetached(opener, {QString::fromLatin1(localFileUrl(path))});
    // Without it Qt looks for other programs, which can open only a name
    // that is UTF-8.
    if (QString::fromUtf8(QFile::encodeName(path)) != path) {
        qCWarning(lcLauncher) << "no xdg-open to open" << path;
        return false;
    }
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
