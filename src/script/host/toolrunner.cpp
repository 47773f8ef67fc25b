#include "script/host/toolrunner.h"

#include "script/host/jswindow.h"
#include "script/host/toolpackage.h"

#include <QQmlEngine>

PackageHeader toolPackageHeader(const QByteArray& fileBytes)
{
    ToolPackage package;
    QByteArray bytes = fileBytes;
    PackageHeader header;
    header.complete = parseToolPackage(package, bytes);
    header.id = package.id;
    header.time = package.time;
    header.require = package.require;
    header.entries = package.files.size();
    return header;
}

QWidget* startToolWindow(const AppInfo& info)
{
    JSWindow* window = createToolWindow(&info);
    if (window->invalidApp() || !window->run()) {
        delete window;
        return nullptr;
    }
    return window;
}

void keepFromScriptEngines(QObject* object)
{
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
}
