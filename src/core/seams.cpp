#include "core/seams.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <QtDebug>

MainApplication* mainApp = nullptr;
MainWindow* mainWindow = nullptr;

namespace {

QPointer<QObject> appObject;
QPointer<QWidget> windowWidget;

AppInfoLookupFn appInfoLookup;
StartAppHookFn startAppHook;
BuiltInWindowHookFn builtInWindowHook;
PackageHeaderLookupFn packageHeaderLookup;
DownloadedToolHookFn downloadedToolHook;
ScriptOwnershipHookFn scriptOwnershipHook;
ReportHookFn reportHook;
UpdateDownloadHookFn updateDownloadHook;
PendingUpdateHookFn pendingUpdateHook;
UpdateCheckHookFn updateCheckHook;

// Calls a seam; unset, logs the one line naming it and gives the result
// type's empty value (false, null, an empty header, nothing).
template <typename Fn, typename... Args>
auto callSeam(const Fn& fn, const char* seam, Args&&... args)
{
    using Result = decltype(fn(std::forward<Args>(args)...));
    if (!fn) {
        qWarning("seam %s is not filled", seam);
        return Result();
    }
    return fn(std::forward<Args>(args)...);
}

} // namespace

QObject* mainAppObject()
{
    return appObject ? appObject.data() : QCoreApplication::instance();
}

QWidget* mainWindowWidget()
{
    return windowWidget.data();
}

void setMainAppObject(QObject* app)
{
    appObject = app;
}

void setMainWindowWidget(QWidget* window)
{
    windowWidget = window;
}

AppNotifier* appNotifier()
{
    // Lives as long as the program; listeners of any lifetime may connect.
    static AppNotifier* notifier = new AppNotifier;
    return notifier;
}

void setAppInfoLookup(AppInfoLookupFn lookup)
{
    appInfoLookup = std::move(lookup);
}

AppInfo* appInfoById(int appId)
{
    return callSeam(appInfoLookup, "AppInfoLookup", appId);
}

void setStartAppHook(StartAppHookFn hook)
{
    startAppHook = std::move(hook);
}

bool startApp(QWidget* parent, const AppInfo* info, int source, bool newWindow)
{
    return callSeam(startAppHook, "StartAppHook", parent, info, source, newWindow);
}

bool startAppById(QWidget* parent, int appId, int source, bool newWindow)
{
    // A downloaded tool is known only from the catalogue.
    if (isDownloadedApp(appId)) {
        const AppInfo* info = appInfoById(appId);
        return info && startApp(parent, info, source, newWindow);
    }
    AppInfo builtIn;
    builtIn.id = appId;
    return startApp(parent, &builtIn, source, newWindow);
}

void setBuiltInWindowHook(BuiltInWindowHookFn hook)
{
    builtInWindowHook = std::move(hook);
}

QWidget* createBuiltInWindow(int appId)
{
    return callSeam(builtInWindowHook, "BuiltInWindowHook", appId);
}

void setPackageHeaderLookup(PackageHeaderLookupFn lookup)
{
    packageHeaderLookup = std::move(lookup);
}

PackageHeader packageHeaderOf(const QByteArray& fileBytes)
{
    return callSeam(packageHeaderLookup, "PackageHeaderLookup", fileBytes);
}

void setDownloadedToolHook(DownloadedToolHookFn hook)
{
    downloadedToolHook = std::move(hook);
}

QWidget* runDownloadedTool(const AppInfo& info)
{
    return callSeam(downloadedToolHook, "DownloadedToolHook", info);
}

void setScriptOwnershipHook(ScriptOwnershipHookFn hook)
{
    scriptOwnershipHook = std::move(hook);
}

void keepFromScripts(QObject* object)
{
    if (object)
        callSeam(scriptOwnershipHook, "ScriptOwnershipHook", object);
}

void setReportHook(ReportHookFn hook)
{
    reportHook = std::move(hook);
}

void sendServiceReport(int type, const JSON& fields)
{
    return callSeam(reportHook, "ReportHook", type, fields);
}

void setUpdateDownloadHook(UpdateDownloadHookFn hook)
{
    updateDownloadHook = std::move(hook);
}

bool downloadProgramUpdate(QWidget* parent)
{
    return callSeam(updateDownloadHook, "UpdateDownloadHook", parent);
}

void setPendingUpdateHook(PendingUpdateHookFn hook)
{
    pendingUpdateHook = std::move(hook);
}

bool applyPendingUpdate(bool retry)
{
    return callSeam(pendingUpdateHook, "PendingUpdateHook", retry);
}

void setUpdateCheckHook(UpdateCheckHookFn hook)
{
    updateCheckHook = std::move(hook);
}

bool startUpdateCheck()
{
    return callSeam(updateCheckHook, "UpdateCheckHook");
}
