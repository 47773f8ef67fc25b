#include "shell/appstart.h"

#include "core/data/codec.h"
#include "core/data/fileio.h"
#include "core/data/globals.h"
#include "core/data/json.h"
#include "core/data/translations.h"
#include "core/data/windowhelpers.h"
#include "core/runtime/appshortcut.h"
#include "core/runtime/logoutput.h"
#include "core/runtime/screens.h"
#include "core/runtime/seams.h"
#include "core/style/units.h"
#include "platform/activation.h"
#include "platform/keyboardhold.h"
#include "shell/packagedownload_p.h"
#include "widget/text/floaticon.h"
#include "widget/windows/appdialog.h"
#include "widget/windows/appwindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QtDebug>

namespace {

// Every start that ends without the tool's window says why in the log.
void logStartFailed(const AppInfo& info, const QString& reason)
{
    qWarning().noquote()
        << QStringLiteral("start of app %1 (%2) failed: %3").arg(info.id).arg(info.name, reason);
}

// A built-in tool this build lacks, or a tool that needs a newer program:
// offers the program update.
void showRequireHigher(QWidget* parent, const QString& title, bool block)
{
    QPointer<QWidget> owner(parent);
    AppDialog* dialog = AppDialog::create(parent, title, tr("tip_require_high"));
    dialog->addConfirm(tr("Install Update"), [owner] { downloadProgramUpdate(owner); });
    dialog->addCancel();
    dialog->make(block);
}

// The snipping tool covers every screen and places itself: fitting it onto
// one screen's available area would shift the frozen desktop.
bool keptOnOneScreen(int appId)
{
    return appId != SnippingToolAppId;
}

// The two windows a user types into right after their hotkey get the keys
// typed before they have the keyboard.
void holdKeysFromHotkey(QWidget* window, int appId, int source)
{
    if (source == LaunchFromHotkey && typedIntoAtOnce(appId))
        platform::keyboardHold()->holdFor(window);
}

void showInvalidApp(QWidget* parent, bool block)
{
    AppDialog::create(parent, tr("Start Failed"), tr("Invalid Brimlet Application"))
        ->addConfirm()
        ->make(block);
}

// The app id of the tool window that holds `parent`, else 0.
int holderAppId(QWidget* parent)
{
    const auto* window = parent ? qobject_cast<const AppWindow*>(parent->window()) : nullptr;
    return window ? window->appInfo.id : 0;
}

// Sent once the start path has shown the window: the first request of a run
// sets up the network on this thread, up to most of a second on a busy
// machine, which must not come between a hotkey and the window it shows.
void report(QWidget* parent, const AppInfo& info, int source, bool newWindow)
{
    const bool fromFloatIcon = qobject_cast<const FloatIcon*>(parent) != nullptr;
    const JSON fields =
        startReportFields(info, source, newWindow, fromFloatIcon, holderAppId(parent));
    QTimer::singleShot(0, qApp, [fields] { sendServiceReport(2, fields); });
}

QRect screenUnderCursorGeometry(bool available)
{
    QScreen* screen = screenUnderCursor();
    if (!screen)
        return {};
    return available ? screen->availableGeometry() : screen->geometry();
}

// Places and shows a newly made built-in window as its tool wants.
void placeBuiltIn(AppWindow* window, int appId, int source)
{
    const bool show = source != LaunchPreload;
    switch (appId) {
    case StickyLauncherAppId: {
        // The start shows it by itself: the user is typing elsewhere, or
        // in a window a hotkey brought up meanwhile, which would take the
        // launcher's activation at its map for the user leaving it.
        if (window->needShowDefault()) {
            if (source == LaunchPreload)
                platform::showWithoutActivation(window);
            else
                window->show();
        }
        const QSize size = stickyLauncherDefaultSize(screenUnderCursorGeometry(false));
        const QWidget* main = mainWindowWidget();
        window->restoreLastWindow(size.width(), size.height(), 48, 0,
                                  QPoint(main ? main->width() : 0, 0));
        break;
    }
    case QuickSearchAppId: {
        // Centred before it first shows: a window mapped before it has a
        // place goes where the window manager puts it (often the top-left
        // corner) and jumps afterwards. No screen, no centre: 0,0 is none.
        const QRect area = screenUnderCursorGeometry(true);
        if (window->getLastRect().isNull() && !area.isEmpty()) {
            QRect frame = window->geometry();
            frame.moveCenter(area.center());
            window->move(frame.topLeft());
        }
        if (show) {
            holdKeysFromHotkey(window, appId, source);
            showWindow(window, true, true);
        }
        window->fitToResults(true);
        break;
    }
    case ClipboardAppId: {
        if (show) {
            holdKeysFromHotkey(window, appId, source);
            showWindow(window, true, true);
        }
        const QSize size = clipboardDefaultSize(logicalDpi());
        window->restoreLastWindow(size.width(), size.height());
        break;
    }
    case SnippingToolAppId:
        if (show)
            showWindow(window, keptOnOneScreen(appId), true);
        break;
    default:
        if (show)
            showWindow(window, true, true);
        break;
    }
}

bool startBuiltIn(QWidget* parent, const AppInfo& info, int source)
{
    const bool known = info.id >= StickyLauncherAppId && info.id <= SnippingToolAppId;
    auto* window = known ? qobject_cast<AppWindow*>(createBuiltInWindow(info.id)) : nullptr;
    if (!window) {
        logStartFailed(info, QStringLiteral("this build has no window for it"));
        // A preload is silent: nobody asked for the tool yet.
        if (source != LaunchPreload)
            showRequireHigher(parent, info.name, false);
        return false;
    }
    placeBuiltIn(window, info.id, source);
    window->geometrySaving = true;
    return true;
}

qint64 fileModifiedMs(const QString& path)
{
    return QFileInfo(path).lastModified().toMSecsSinceEpoch();
}

bool startDownloaded(QWidget* parent, const AppInfo& info, bool newWindow,
                     const std::optional<QPoint>& cascade)
{
    logDebug(LogContext(), "check update for start app");
    const QString path = AppWindow::getAppPath(&info);
    if (readEdbFile(path, true).isEmpty()) {
        if (info.require > buildCode) {
            logStartFailed(info, QStringLiteral("it needs program version %1, this is %2")
                                     .arg(info.require)
                                     .arg(buildCode));
            showRequireHigher(parent, info.name, false);
            return false;
        }
        QString failure;
        switch (downloadPackage(parent, info, tr("tip_first_launch"), &failure)) {
        case PackageDownload::Written:
            break;
        case PackageDownload::Failed:
            logStartFailed(info, QStringLiteral("no package: ") + failure);
            return false;
        case PackageDownload::Cancelled:
            qInfo("start of app %d cancelled while its package downloaded", info.id);
            return false;
        case PackageDownload::AlreadyRunning:
            return false;
        }
    }

    PackageHeader header = packageHeaderOf(readFile(path));
    if (header.require > buildCode) {
        logStartFailed(info, QStringLiteral("its package needs program version %1, this is %2")
                                 .arg(header.require)
                                 .arg(buildCode));
        showRequireHigher(parent, info.name, true);
        return false;
    }
    if (header.id == 0 || header.entries == 0) {
        logStartFailed(info, QStringLiteral("%1 is no readable package").arg(path));
        showInvalidApp(parent, true);
        return false;
    }
    if (packageOutdated(info.time, info.require, header.time, fileModifiedMs(path))) {
        // A failed or cancelled update leaves the package the tool has.
        QString failure;
        if (downloadPackage(parent, info, tr("updating_dot"), &failure) == PackageDownload::Failed)
            qWarning().noquote() << QStringLiteral(
                                        "update of app %1 failed, it starts as it was: %2")
                                        .arg(info.id)
                                        .arg(failure);
    }

    QWidget* made = runDownloadedTool(info);
    auto* window = qobject_cast<AppWindow*>(made);
    if (!window) {
        if (made)
            made->deleteLater();
        logStartFailed(info, QStringLiteral("its package %1 made no tool window").arg(path));
        showInvalidApp(parent, true);
        return false;
    }
    if (window->needShowDefault())
        window->show();
    if (stayTop)
        window->setTopHint(true, false, false);
    window->restoreLastWindow();
    if (newWindow && cascade) {
        window->move(*cascade);
        fitWindowToScreen(window, 0, 0);
    }
    window->geometrySaving = true;
    return true;
}

} // namespace

JSON startReportFields(const AppInfo& info, int source, bool newWindow, bool fromFloatIcon,
                       int fromAppId)
{
    JSON fields(true);
    fields.put("id", qint64(info.id));
    fields.put("code", qint64(info.time));
    fields.put("new", qint64(newWindow ? 1 : 0));
    fields.put("flag", qint64(fromFloatIcon ? LaunchFromFloatIcon : source));
    if (fromAppId > 0)
        fields.put("fid", qint64(fromAppId));
    return fields;
}

QPoint nextCascadePoint(const std::optional<QPoint>& cascade, const QPoint& windowPos)
{
    if (!cascade || *cascade == windowPos)
        return windowPos + QPoint(96, 72);
    return *cascade;
}

bool packageOutdated(qint32 recordTime, qint32 recordRequire, qint32 packageTime,
                     qint64 fileModifiedMs)
{
    if (recordRequire > buildCode)
        return false;
    if (packageTime != 0)
        return packageTime < recordTime;
    const qint64 fileTime = fileModifiedMs / 1000000;
    return fileTime != 0 && fileTime < recordTime;
}

QSize stickyLauncherDefaultSize(const QRect& screen)
{
    const int w = screen.width();
    const int h = screen.height();
    return {qMax(w, h) / 6, qMin(w, h) / 5};
}

QSize clipboardDefaultSize(double dpi)
{
    return {int(dpi * 240 / 72), int(dpi * 320 / 72)};
}

QSize mainWindowDefaultSize(double dpi, int screenHeight)
{
    const int height = int(qMin(dpi * 689 / 72, screenHeight * 0.75));
    return {height * 320 / 689, height};
}

bool startAppWindow(QWidget* parent, const AppInfo* info, int source, bool newWindow)
{
    if (!info)
        return false;
    if (info->id == 0) {
        logStartFailed(*info, QStringLiteral("its record has no app id"));
        showInvalidApp(parent, false);
        return false;
    }
    if (source != LaunchPreload)
        report(parent, *info, source, newWindow);

    std::optional<QPoint> cascade;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        auto* window = qobject_cast<AppWindow*>(widget);
        if (!window || window->appInfo.id != info->id || window->invalidApp())
            continue;
        if (window->isBusing())
            return false;
        // Only tools above 2000 open a second window; 2000 itself shows its one.
        if (newWindow && info->id > firstDownloadedAppId) {
            cascade = nextCascadePoint(cascade, window->pos());
            continue;
        }
        // Made already, by a hotkey or a click before the preload came:
        // showing it again would take the keyboard back from a window the
        // user opened since.
        if (source == LaunchPreload)
            return true;
        if (source == LaunchFromHotkey && window->isVisible()) {
            if (!window->dialog)
                window->hide();
            return true;
        }
        holdKeysFromHotkey(window, info->id, source);
        showWindow(window, keptOnOneScreen(info->id), true);
        return true;
    }

    if (info->id < firstDownloadedAppId)
        return startBuiltIn(parent, *info, source);
    return startDownloaded(parent, *info, newWindow, cascade);
}
