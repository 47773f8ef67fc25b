#pragma once

#include <QPixmap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct AppInfo;
class QMimeData;
class QWidget;
class LauncherBean;

// What a launcher item of type 3 (or a file-index result) refers to. Items
// share it, so it lives as long as any list that holds one of them.
class LauncherRecord
{
public:
    virtual ~LauncherRecord();
    // The icon of a special item; a null pixmap draws the default icon.
    virtual QPixmap icon(int size) const;
    // Opens a special item; nothing when it has no way of its own.
    virtual std::optional<bool> open(QWidget* parent, LauncherBean& bean) const;
};

// One thing the user can launch from the program's lists: a tool
// (":app/<id>"), a file or folder, the add tile, or a special search result.
// A plain value: it holds what identifies it (a path, an app id), never a
// catalogue record, which a later catalogue commit may free.
class LauncherBean
{
public:
    enum Type
    {
        Tool = 0,
        File = 1,
        AddTile = 2,
        Special = 3,
    };

    LauncherBean() = default;
    // An item known by its path; resolve() fills in the rest.
    explicit LauncherBean(const QString& path);
    // A tool of the catalogue; `info` may be null (an empty item).
    explicit LauncherBean(const AppInfo* info);
    LauncherBean(int type, int source);

    int type = File;
    QString name;
    QString secondName;
    QString pinyin;
    QString path;
    int appId = -1;
    int source = -1;
    std::shared_ptr<const LauncherRecord> record;
    bool resolved = false;

    // Fills in name, type and search text once: a tool from the catalogue
    // (it stays unresolved while the catalogue does not know it), a desktop
    // entry from its Name, any other file from its file name.
    void resolve();

    // The text shown under or beside the item.
    QString displayName() const;
    // The item's icon at size x size px.
    QPixmap pixmap(int size) const;

    // A program: a desktop entry or an executable file.
    bool isProgram() const;
    // A file item that is a folder; asked once.
    bool isDir();

private:
    // Icon of a desktop entry, read by resolve().
    QString m_entryIcon;
    mutable std::optional<bool> m_isProgram;
    std::optional<bool> m_isDir;
};

// The prefix of a tool item's path.
extern const QLatin1String appPathPrefix;

// A desktop entry file (".desktop", any case) or an executable program file
// (a binary or a script with "#!"), the programs of this desktop.
bool isProgramPath(const QString& path);
bool isDesktopEntryPath(const QString& path);

// The icon of an item that may not be resolved yet (a resolved copy draws it).
QPixmap launcherPixmap(const LauncherBean& bean, int size);

// Opens an item: a special item its own way, a tool through the start path,
// a desktop entry by its command, a program by starting it, any other file
// or folder with the desktop's application. A target that no longer exists
// offers to remove the item (when `onRemove` is given) and gives false.
bool openLauncherItem(LauncherBean& bean, QWidget* parent, std::function<void()> onRemove);
// Opens the folder that holds the item.
bool openLauncherItemFolder(const LauncherBean& bean, QWidget* parent,
                            std::function<void()> onRemove);

// What dragging the item out gives other programs: a file or folder its URL;
// a tool a shortcut written into the data folder's "lnk", with ":app/" and
// the encoded app id as text. Null for anything else, or when the shortcut
// cannot be written.
QMimeData* launcherDragMimeData(const LauncherBean& bean);
