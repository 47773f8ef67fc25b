#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// One tool of the catalogue, keyed by its app id: below 2000 a built-in tool,
// 2000 and up a downloaded one, 0 or below a window that belongs to no tool.
struct AppInfo
{
    AppInfo() = default;
    // A record that holds only its id, as tools are started by id.
    explicit AppInfo(int appId) : id(appId) {}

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

// The app ids of the main window and of the built-in tools.
enum BuiltInAppId : int
{
    MainWindowAppId = 1,
    StickyLauncherAppId = 1001,
    QuickSearchAppId = 1002,
    ClipboardAppId = 1003,
    SnippingToolAppId = 1004,
};

// Downloaded tools have app ids of 2000 and up; built-in ones lie below.
constexpr int firstDownloadedAppId = 2000;
inline bool isDownloadedApp(int appId)
{
    return appId >= firstDownloadedAppId;
}
