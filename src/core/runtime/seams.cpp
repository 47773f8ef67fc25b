#include "core/runtime/seams.h"
#include "core/runtime/seam.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <QtDebug>

MainApplication* mainApp = nullptr;
MainWindow* mainWindow = nullptr;

namespace {

QPointer<QObject> appObject;
QPointer<QWidget> windowWidget;

Seam<AppInfoLookupFn> appInfoLookup("AppInfoLookup");
Seam<StartAppHookFn> startAppHook("StartAppHook");
Seam<BuiltInWindowHookFn> builtInWindowHook("BuiltInWindowHook");
Seam<PackageHeaderLookupFn> packageHeaderLookup("PackageHeaderLookup");
Seam<DownloadedToolHookFn> downloadedToolHook("DownloadedToolHook");
Seam<ScriptOwnershipHookFn> scriptOwnershipHook("ScriptOwnershipHook");
Seam<ScriptReleaseHookFn> scriptReleaseHook("ScriptReleaseHook");
Seam<ReportHookFn> reportHook("ReportHook");
Seam<UpdateDownloadHookFn> updateDownloadHook("UpdateDownloadHook");
Seam<PendingUpdateHookFn> pendingUpdateHook("PendingUpdateHook");
Seam<UpdateCheckHookFn> updateCheckHook("UpdateCheckHook");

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
    // Lives as long as the program; listeners of any lifetime may connect,
    // also across threads.
    static AppNotifier* notifier = [] {
        qRegisterMetaType<const AppInfo*>("const AppInfo*");
        return new AppNotifier;
    }();
    return notifier;
}

void setAppInfoLookup(AppInfoLookupFn lookup)
{
    appInfoLookup.set(std::move(lookup));
}

AppInfo* appInfoById(int appId)
{
    return appInfoLookup(appId);
}

void setStartAppHook(StartAppHookFn hook)
{
    startAppHook.set(std::move(hook));
}

bool startApp(QWidget* parent, const AppInfo* info, int source, bool newWindow)
{
    return startAppHook(parent, info, source, newWindow);
}

bool startAppById(QWidget* parent, int appId, int source, bool newWindow)
{
    // A downloaded tool is known only from the catalogue.
    if (isDownloadedApp(appId)) {
        const AppInfo* info = appInfoById(appId);
        return info && startApp(parent, info, source, newWindow);
    }
    AppInfo builtIn(appId);
    return startApp(parent, &builtIn, source, newWindow);
}

void setBuiltInWindowHook(BuiltInWindowHookFn hook)
{
    builtInWindowHook.set(std::move(hook));
}

QWidget* createBuiltInWindow(int appId)
{
    return builtInWindowHook(appId);
}

void setPackageHeaderLookup(PackageHeaderLookupFn lookup)
{
    packageHeaderLookup.set(std::move(lookup));
}

PackageHeader packageHeaderOf(const QByteArray& fileBytes)
{
    return packageHeaderLookup(fileBytes);
}

void setDownloadedToolHook(DownloadedToolHookFn hook)
{
    downloadedToolHook.set(std::move(hook));
}

QWidget* runDownloadedTool(const AppInfo& info)
{
    return downloadedToolHook(info);
}

void setScriptOwnershipHook(ScriptOwnershipHookFn hook)
{
    scriptOwnershipHook.set(std::move(hook));
}

void keepFromScripts(QObject* object)
{
    if (object)
        scriptOwnershipHook(object);
}

void setScriptReleaseHook(ScriptReleaseHookFn hook)
{
    scriptReleaseHook.set(std::move(hook));
}

void releaseToScripts(QObject* object)
{
    if (object && !object->parent())
        scriptReleaseHook(object);
}

void setReportHook(ReportHookFn hook)
{
    reportHook.set(std::move(hook));
}

void sendServiceReport(int type, const JSON& fields)
{
    return reportHook(type, fields);
}

void setUpdateDownloadHook(UpdateDownloadHookFn hook)
{
    updateDownloadHook.set(std::move(hook));
}

bool downloadProgramUpdate(QWidget* parent)
{
    return updateDownloadHook(parent);
}

void setPendingUpdateHook(PendingUpdateHookFn hook)
{
    pendingUpdateHook.set(std::move(hook));
}

bool applyPendingUpdate(bool retry)
{
    return pendingUpdateHook(retry);
}

void setUpdateCheckHook(UpdateCheckHookFn hook)
{
    updateCheckHook.set(std::move(hook));
}

bool startUpdateCheck()
{
    return updateCheckHook();
}
