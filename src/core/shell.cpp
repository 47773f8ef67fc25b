#include "core/shell.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QWidget>

MainApplication* mainApp = nullptr;
MainWindow* mainWindow = nullptr;

namespace {

QPointer<QObject> appObject;
QPointer<QWidget> windowWidget;
AppInfoLookup appInfoLookup;
StartAppHandler startAppHandler;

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

void setAppInfoLookup(AppInfoLookup lookup)
{
    appInfoLookup = std::move(lookup);
}

AppInfo* appInfoById(int appId)
{
    return appInfoLookup ? appInfoLookup(appId) : nullptr;
}

void setStartAppHandler(StartAppHandler handler)
{
    startAppHandler = std::move(handler);
}

bool startAppById(QWidget* parent, int appId, int source, bool newWindow)
{
    if (!startAppHandler) {
        qWarning() << "cannot start app" << appId << ": no start path yet";
        return false;
    }
    // A downloaded tool is known only from the catalogue.
    if (isDownloadedApp(appId)) {
        const AppInfo* info = appInfoById(appId);
        if (!info)
            return false;
        return startAppHandler(parent, info, source, newWindow);
    }
    AppInfo builtIn;
    builtIn.id = appId;
    return startAppHandler(parent, &builtIn, source, newWindow);
}
