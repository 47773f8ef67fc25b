#pragma once

#include <QString>
#include <QStringList>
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
    // Search texts of the catalogue: the full pinyin of the name, a one-line
    // description, and the keys (the name's pinyin initials, then the tags).
    QString pinyin;
    QString desc;
    QStringList keys;
    // The tool's version text.
    QString ver;
};

// Downloaded tools have app ids of 2000 and up; built-in ones lie below.
constexpr int firstDownloadedAppId = 2000;
inline bool isDownloadedApp(int appId)
{
    return appId >= firstDownloadedAppId;
}
