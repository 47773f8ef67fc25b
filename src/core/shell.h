#pragma once

#include "core/appinfo.h"

#include <functional>

class MainApplication;
class MainWindow;
class QObject;
class QWidget;

// Seams to the application shell, which lives above core: the shell's
// constructors and start-up fill them, core code calls through them.

// The application object and the one main window; set by their constructors
// through registerMainApp and registerMainWindow.
extern MainApplication* mainApp;
extern MainWindow* mainWindow;

// The same two objects as core sees them. mainAppObject() is the application
// object even before the shell registered its own (QCoreApplication::instance).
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

// The catalogue lookup: the current record of an app id, or null. Without a
// catalogue (none registered) every lookup is null.
using AppInfoLookup = std::function<AppInfo*(int appId)>;
void setAppInfoLookup(AppInfoLookup lookup);
AppInfo* appInfoById(int appId);

// The shell's common start path for a tool record (where windows are found or
// made); true when a window was shown, hidden or created.
using StartAppHandler =
    std::function<bool(QWidget* parent, const AppInfo* info, int source, bool newWindow)>;
void setStartAppHandler(StartAppHandler handler);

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

// Starts the tool `appId`: downloaded tools (2000 and up) need a catalogue
// record, built-in ones get a record holding only their id. False when there
// is no record or no start path yet (logged).
bool startAppById(QWidget* parent, int appId, int source, bool newWindow);
