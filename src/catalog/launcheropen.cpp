#include "catalog/desktopentry.h"
#include "catalog/launcherbean.h"
#include "catalog/shelllink.h"
#include "core/data/codec.h"
#include "core/data/filenames.h"
#include "core/data/fileops.h"
#include "core/data/paths.h"
#include "core/data/translations.h"
#include "core/runtime/appthread.h"
#include "core/runtime/seams.h"
#include "platform/launcher.h"
#include "platform/localfiles.h"
#include "widget/windows/appdialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

namespace {

Q_LOGGING_CATEGORY(lcLauncher, "brimlet.launcher")

// Offers to remove an item whose target cannot be opened.
void offerRemoval(QWidget* parent, const std::function<void()>& onRemove)
{
    AppDialog::create(parent, QString(), tr("tip_remove_invalid_path"))
        ->addConfirm(tr("Remove"),
                     [onRemove] {
                         if (onRemove)
                             onRemove();
                     })
        ->addCancel()
        ->make(false);
}

// Says that a target that is still there could not be opened: it is no
// item to remove.
void showOpenFailed(QWidget* parent, const QString& path)
{
    AppDialog::create(parent, tr("Start Failed"), displayFileName(path).toHtmlEscaped())
        ->addConfirm()
        ->make(false);
}

// Starts a desktop entry by its command, in a terminal when it asks for one
// and the desktop has one, in the entry's folder or else the user's home, as
// desktops start them.
bool startDesktopEntry(const QString& path)
{
    const auto entry = readDesktopEntry(path);
    if (!entry || entry->command.isEmpty()) {
        qCWarning(lcLauncher) << "no command to start in" << path;
        return false;
    }
    QStringList command = entry->command;
    if (entry->terminal)
        command = platform::terminalPrefix() + command;
    const QString program = command.takeFirst();
    const QString workDir = entry->workDir.isEmpty() ? QDir::homePath() : entry->workDir;
    return platform::processLauncher()->startDetached(program, command, workDir);
}

// Why a target that is there did not open, for the log.
const char* openFailure(const QString& path, bool program)
{
    if (isDesktopEntryPath(path))
        return "its command did not start";
    if (program)
        return "it did not start";
    return "no program took it (is xdg-open installed?)";
}

// Runs on a worker thread: a slow desktop must not block the lists.
bool openPath(const QString& path, bool program)
{
    if (isDesktopEntryPath(path))
        return startDesktopEntry(path);
    if (program)
        return platform::processLauncher()->startDetached(path, {}, QFileInfo(path).absolutePath());
    return platform::processLauncher()->openPath(path);
}

} // namespace

bool openLauncherItem(LauncherBean& bean, QWidget* parent, std::function<void()> onRemove)
{
    bean.resolve();
    if (bean.type == LauncherBean::Special) {
        if (bean.record) {
            if (const auto opened = bean.record->open(parent, bean))
                return *opened;
        }
        return true;
    }
    if (bean.path.startsWith(appPathPrefix))
        return startAppById(parent, bean.appId, LaunchFromView, false);

    const QString path = bean.path;
    requestReadAccess(parent, path);
    if (!pathExists(path)) {
        if (onRemove)
            offerRemoval(parent, onRemove);
        return false;
    }
    const bool program = bean.isProgram();
    const QPointer<QWidget> window(parent);
    const bool hasWindow = parent != nullptr;
    AppThread::runAsync([path, program, window, hasWindow, onRemove] {
        if (openPath(path, program))
            return;
        // Only a target that is gone is offered for removal: one that is
        // there failed for another reason (no program for it, say).
        const bool gone = !pathExists(path);
        const char* why = openFailure(path, program);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [path, gone, why, window, hasWindow, onRemove] {
                if (!gone) {
                    qCWarning(lcLauncher).noquote().nospace()
                        << "cannot open " << displayFileName(path) << ", which is there: " << why;
                }
                // Nothing to say when the window that asked is gone by now.
                if (window || !hasWindow) {
                    if (gone)
                        offerRemoval(window, onRemove);
                    else
                        showOpenFailed(window, path);
                }
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool openLauncherItemFolder(const LauncherBean& bean, QWidget* parent,
                            std::function<void()> onRemove)
{
    LauncherBean folder(QFileInfo(bean.path).absolutePath());
    return openLauncherItem(folder, parent, std::move(onRemove));
}

QMimeData* launcherDragMimeData(const LauncherBean& bean)
{
    if (bean.type == LauncherBean::File)
        return platform::newLocalFilesMimeData({bean.path});
    if (bean.type != LauncherBean::Tool)
        return nullptr;
    const AppInfo* info = appInfoById(bean.appId);
    if (!info || !createAppShortcut(info, dataDirPath() + QStringLiteral("/lnk")))
        return nullptr;
    QMimeData* mime = platform::newLocalFilesMimeData({appShortcutPath(info)});
    mime->setText(QStringLiteral(":app/") + encodeEdbString(QString::number(bean.appId)));
    return mime;
}
