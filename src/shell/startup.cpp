#include "shell/startup.h"

#include "core/data/codec.h"
#include "core/data/fileops.h"
#include "core/data/json.h"
#include "core/data/paths.h"
#include "core/runtime/programpath.h"
#include "core/runtime/screens.h"
#include "core/runtime/seams.h"
#include "core/style/units.h"
#include "platform/autostart.h"
#include "platform/elevate.h"
#include "platform/fonts.h"
#include "platform/urlscheme.h"
#include "shell/appstart.h"
#include "shell/commandline.h"
#include "shell/update.h"
#include "updater/installation.h"
#include "widget/windows/appwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QtDebug>

namespace {

constexpr qint64 minPatchSize = 128;
// An elevated recovery may first wait for another install's lock (30 s).
constexpr int recoveryWaitMs = 90000;
// As long as an install's own wait for the lock: an ordinary one ends well
// within it.
constexpr int installWaitMs = 30000;

int installWaitBound(int waitMs)
{
    if (waitMs >= 0)
        return waitMs;
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("BRIMLET_INSTALL_WAIT_MS", &ok);
    return ok && fromEnvironment >= 0 ? fromEnvironment : installWaitMs;
}

// The recovery of `install`, after waiting at most `waitMs` for an install
// that holds it.
InstallRecovery recoverWhenFree(const QString& install, int waitMs)
{
    InstallRecovery recovery = recoverInstall(install, 0);
    if (!recovery.busy || waitMs <= 0)
        return recovery;
    qInfo().noquote() << QStringLiteral("an install runs in %1: waiting up to %2 ms for its end")
                             .arg(install)
                             .arg(waitMs);
    return recoverInstall(install, waitMs);
}

} // namespace

void registerUrlScheme()
{
    const QString exec = platform::execLine(QDir::toNativeSeparators(programFilePath()), {});
    platform::registerUrlScheme(QStringLiteral("brimlet"), QStringLiteral("Brimlet"), exec);
}

void applyApplicationFont()
{
    const QString family = platform::chooseCjkFamily(platform::installedCjkFamilies());
    if (family.isEmpty())
        return;
    QFont font;
    font.setFamily(family);
    QApplication::setFont(font);
}

bool recoverInterruptedUpdate(bool* unfinished, int waitMs)
{
    if (unfinished)
        *unfinished = false;
    const QString program = updateProgramPath.isEmpty() ? programFilePath() : updateProgramPath;
    const QString install = QFileInfo(program).absolutePath();
    InstallRecovery recovery = recoverWhenFree(install, installWaitBound(waitMs));
    if (recovery.busy) {
        // Its files are half old, half new until it ends.
        qWarning().noquote() << QStringLiteral(
                                    "an install still runs in %1: the program does not run on it")
                                    .arg(install);
        if (unfinished)
            *unfinished = true;
        return false;
    }
    if (!recovery.ok && recovery.denied) {
        // The install ran as administrator and left root's files: the
        // installation's own updater finishes or undoes it, asked for as
        // the update was. Its end closes what runElevated waits on.
        qWarning().noquote() << "unfinished update needs the administrator:" << recovery.error;
        const QStringList args{
            QStringLiteral("--recoverOnly"),
            QStringLiteral("--updatePathTarget=") + install,
            QStringLiteral("--logFile=") + dataDirPath() + QStringLiteral("/log/updater.log"),
        };
        if (platform::runElevated(install + QStringLiteral("/brimlet-updater"), args, install,
                                  120000, recoveryWaitMs)) {
            recovery = recoverInstall(install);
            if (recovery.ok) {
                qInfo().noquote() << "unfinished update recovered as administrator";
                return true;
            }
        }
        qWarning().noquote() << "unfinished update not recovered; the program does not run on it";
        if (unfinished)
            *unfinished = true;
        return false;
    }
    if (!recovery.ok)
        qWarning().noquote() << "unfinished update left as it is:" << recovery.error;
    else if (recovery.found)
        qInfo().noquote() << recovery.what;
    return recovery.ok && recovery.changed;
}

bool retryInterruptedUpdate(int waitMs)
{
    while (askUpdateRetry()) {
        bool unfinished = false;
        if (recoverInterruptedUpdate(&unfinished, waitMs) || !unfinished)
            return true;
    }
    return false;
}

bool handlePendingUpdate()
{
    const QString folder = dataDirPath() + QStringLiteral("/update");
    bool keepFolder = false;
    const QString configPath = folder + QStringLiteral("/config.edb");
    if (QFileInfo::exists(configPath)) {
        JSON config(readEdbFile(configPath, true));
        if (config.isObject() && config.getInt64("type", -1) == 2) {
            const QFileInfo patch(folder + QStringLiteral("/patch.zip"));
            if (patch.exists() && patch.size() >= minPatchSize &&
                patch.size() == config.getInt64("size", -1)) {
                if (applyPendingUpdate(false))
                    return true;
                keepFolder = true;
            }
        }
    }
    if (!keepFolder && QFileInfo::exists(folder) && !deleteDir(folder))
        qWarning().noquote() << "cannot delete" << folder;
    return false;
}

bool isLoginStart(const QString& args)
{
    return argValue(args, QStringLiteral("--mode=")) == QLatin1String("startup");
}

bool showMainWindowAtStart(const QString& args, bool trayAvailable)
{
    return !isLoginStart(args) || !trayAvailable;
}

void placeMainWindow(QWidget* window)
{
    auto* appWindow = qobject_cast<AppWindow*>(window);
    if (!appWindow)
        return;
    const QSize size = mainWindowDefaultSize(logicalDpi(), screenHeight());
    appWindow->restoreLastWindow(size.width(), size.height());
}

void restartProgram(const QString& program)
{
    QThread::msleep(100);
    qDebug("start reboot");
    QProcess::startDetached(program, {QStringLiteral("--mode=reboot")}, QDir::currentPath());
}
