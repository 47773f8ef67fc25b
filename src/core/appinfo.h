#pragma once

#include <QString>
#include <QtGlobal>

// One tool of the catalogue, keyed by its app id: below 2000 a built-in tool,
// 2000 and up a downloaded one, 0 or below a window that belongs to no tool.
struct AppInfo
{
    int id = 0;
    QString name;
    qint32 time = 0;
    // The lowest build code of the program that can run the tool.
    qint32 require = 0;
    // A resource path (":res/...") or an icon file name, optionally followed
    // by "#" and a decimal version number.
    QString icon;
};

// Downloaded tools have app ids of 2000 and up; built-in ones lie below.
constexpr int firstDownloadedAppId = 2000;
inline bool isDownloadedApp(int appId)
{
    return appId >= firstDownloadedAppId;
}
