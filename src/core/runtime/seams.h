#pragma once

#include "core/data/appinfo.h"

#include <QByteArray>
#include <QObject>

#include <functional>

class JSON;
class MainApplication;
class MainWindow;
class QWidget;

// Every call from a lower library up to a higher one (or across siblings)
// goes through a seam declared here; the composition root (src/app/main.cpp)
// fills them at start-up. docs/seams.md lists each: who fills it, who calls
// it, what happens while it is unset.
//
// One shape for all:
//   using XxxFn = std::function<...>;
//   void setXxx(XxxFn fn);          // a null function unsets it
//   <result> callerSideFunction(...);
// Xxx ends in "Lookup" when the function answers a question and changes
// nothing, in "Hook" when it acts. Unset, the caller-side function returns
// false, null or an empty value, and logs one warning naming the seam (once,
// until the seam is set again: some are called on every paint).
// Notifications are signals of appNotifier(), not seams.

// ---------------------------------------------------------------------------
// Objects handed down: the application object and the one main window, set
// by their constructors.

extern MainApplication* mainApp;
extern MainWindow* mainWindow;

// The same two as core sees them: the application object (the Qt one until
// the shell registered its own) and the main window (null before it exists
// and after it was destroyed).
QObject* mainAppObject();
QWidget* mainWindowWidget();
void setMainAppObject(QObject* app);
void setMainWindowWidget(QWidget* window);

template <typename App> void registerMainApp(App* app)
{
    mainApp = app;
    setMainAppObject(app);
}

template <typename Window> void registerMainWindow(Window* window)
{
    mainWindow = window;
    setMainWindowWidget(window);
}

// ---------------------------------------------------------------------------
// Notifications from the catalogue and the icon queue. The application
// object re-emits both as its own signals.

class AppNotifier final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // The catalogue was loaded or reloaded.
    void appInfoReady();
    // The icon of `info` is stored. The record may be a copy that lives only
    // for this emission: listeners match it by id.
    void appIconReady(const AppInfo* info);
};

// The one notifier, made on first use.
AppNotifier* appNotifier();

Q_DECLARE_METATYPE(const AppInfo*)

// ---------------------------------------------------------------------------
// The catalogue: the current record of an app id.

using AppInfoLookupFn = std::function<AppInfo*(int appId)>;
void setAppInfoLookup(AppInfoLookupFn lookup);
// Null for an unknown id.
AppInfo* appInfoById(int appId);

// ---------------------------------------------------------------------------
// Starting tools.

// Where a start came from.
enum AppLaunchSource
{
    LaunchFromView = 0,
    LaunchPreload = 1,
    LaunchFromHotkey = 2,
    LaunchFromCommandLine = 3,
    LaunchFromScript = 4,
    LaunchFromFloatIcon = 5,
    LaunchFromTray = 6,
};

// The shell's one start path for a tool record: finds, shows, hides or makes
// the tool's window; true when a window was shown, hidden or created.
using StartAppHookFn =
    std::function<bool(QWidget* parent, const AppInfo* info, int source, bool newWindow)>;
void setStartAppHook(StartAppHookFn hook);
bool startApp(QWidget* parent, const AppInfo* info, int source, bool newWindow);

// Starts the tool `appId`: downloaded tools need their catalogue record,
// built-in ones get a record holding only their id. False when there is no
// record.
bool startAppById(QWidget* parent, int appId, int source, bool newWindow);

// Makes the hidden, parentless window of a built-in tool (1001-1004); null
// when this build has no such tool.
using BuiltInWindowHookFn = std::function<QWidget*(int appId)>;
void setBuiltInWindowHook(BuiltInWindowHookFn hook);
QWidget* createBuiltInWindow(int appId);

// What the package reader finds at the start of a tool package file.
struct PackageHeader
{
    bool complete = false; // every entry was read to its announced length
    int id = 0;
    qint32 time = 0;
    qint32 require = 0;
    int entries = 0;
};

// Reads the header of a package file's bytes (as stored, still encoded).
using PackageHeaderLookupFn = std::function<PackageHeader(const QByteArray& fileBytes)>;
void setPackageHeaderLookup(PackageHeaderLookupFn lookup);
// Unset: an empty header, which no start accepts.
PackageHeader packageHeaderOf(const QByteArray& fileBytes);

// Makes the script window of a downloaded tool from its package file and
// runs the tool's script in it; the window is hidden and parentless. Null
// when the package cannot run.
using DownloadedToolHookFn = std::function<QWidget*(const AppInfo& info)>;
void setDownloadedToolHook(DownloadedToolHookFn hook);
QWidget* runDownloadedTool(const AppInfo& info);

// ---------------------------------------------------------------------------
// The script host.

// A script engine takes a parentless object that a slot returns to it as its
// own and deletes it when it collects garbage. Objects the program keeps pass
// through here so that the script host marks them as the program's.
using ScriptOwnershipHookFn = std::function<void(QObject* object)>;
void setScriptOwnershipHook(ScriptOwnershipHookFn hook);
void keepFromScripts(QObject* object);

// The other way: a parentless object the program hands back to the script
// that made it (a cell taken out of its table) becomes the script's again, to
// be collected once the script lets go of it.
using ScriptReleaseHookFn = std::function<void(QObject* object)>;
void setScriptReleaseHook(ScriptReleaseHookFn hook);
void releaseToScripts(QObject* object);

// ---------------------------------------------------------------------------
// The service and program updates.

// Sends a device-information report of `type` with extra `fields`; the reply
// is not awaited.
using ReportHookFn = std::function<void(int type, const JSON& fields)>;
void setReportHook(ReportHookFn hook);
void sendServiceReport(int type, const JSON& fields);

// Starts downloading the program update found by the last update check, with
// its progress dialog over `parent`; false when none could start.
using UpdateDownloadHookFn = std::function<bool(QWidget* parent)>;
void setUpdateDownloadHook(UpdateDownloadHookFn hook);
bool downloadProgramUpdate(QWidget* parent);

// Hands a downloaded update to the updater; true when the updater runs and
// the program must end. `retry` is a second attempt after a failure.
using PendingUpdateHookFn = std::function<bool(bool retry)>;
void setPendingUpdateHook(PendingUpdateHookFn hook);
bool applyPendingUpdate(bool retry);

// Starts the main window's update check unless one runs; true when started.
using UpdateCheckHookFn = std::function<bool()>;
void setUpdateCheckHook(UpdateCheckHookFn hook);
bool startUpdateCheck();
