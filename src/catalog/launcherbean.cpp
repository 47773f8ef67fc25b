#include "catalog/launcherbean.h"

#include "catalog/desktopentry.h"
#include "core/data/appinfo.h"
#include "core/data/fileops.h"
#include "core/runtime/seams.h"
#include "match/pinyin.h"

#include <QFile>
#include <QFileInfo>

const QLatin1String appPathPrefix(":app/");

namespace {

const QLatin1String desktopSuffix(".desktop");

// What a program file begins with: an ELF binary or a script.
bool hasProgramMagic(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return head == "\x7f"
                   "ELF" ||
           head.startsWith("#!");
}

// A program's shown name: its file name up to the first "."; a name that is
// empty or starts with "." stays whole.
QString programDisplayName(const QString& path)
{
    const QString name = lastPathComponent(path);
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return name;
    return name.section(QLatin1Char('.'), 0, 0);
}

} // namespace

LauncherRecord::~LauncherRecord() = default;

QPixmap LauncherRecord::icon(int) const
{
    return {};
}

std::optional<bool> LauncherRecord::open(QWidget*, LauncherBean&) const
{
    return std::nullopt;
}

LauncherBean::LauncherBean(const QString& path)
    : type(path.startsWith(appPathPrefix) ? Tool : File), path(path)
{}

LauncherBean::LauncherBean(const AppInfo* info)
{
    if (!info)
        return;
    type = Tool;
    appId = info->id;
    path = appPathPrefix + QString::number(info->id);
    name = info->name;
    pinyin = toPinyin(name);
    resolved = true;
}

LauncherBean::LauncherBean(int type, int source) : type(type), source(source), resolved(true) {}

void LauncherBean::resolve()
{
    if (resolved || path.isEmpty())
        return;
    if (path.startsWith(appPathPrefix)) {
        type = Tool;
        appId = path.mid(appPathPrefix.size()).toInt();
        const AppInfo* info = appInfoById(appId);
        if (!info)
            return; // tried again once the catalogue knows the tool
        name = info->name;
    } else {
        type = File;
        if (isDesktopEntryPath(path)) {
            // A desktop entry is known by its own Name, in the user's
            // language, whatever the item came with: a file-index result
            // brings its file name, and the Name the index read as
            // secondName.
            const auto entry = readDesktopEntry(path);
            if (entry)
                m_entryIcon = entry->icon;
            if (entry && !entry->name.isEmpty())
                name = entry->name;
            else if (!secondName.isEmpty())
                name = secondName;
            else
                name = programDisplayName(path);
        }
        if (name.isEmpty())
            name = QFileInfo(path).fileName();
    }
    pinyin = toPinyin(name);
    resolved = true;
}

QString LauncherBean::displayName() const
{
    if (type != File)
        return name;
    if (isDesktopEntryPath(path) && resolved && !name.isEmpty())
        return name;
    if (isProgram())
        return programDisplayName(path);
    return lastPathComponent(path);
}

bool LauncherBean::isProgram() const
{
    if (!m_isProgram)
        m_isProgram = isProgramPath(path);
    return *m_isProgram;
}

bool LauncherBean::isDir()
{
    if (type != File)
        return false;
    if (!m_isDir)
        m_isDir = QFileInfo(path).isDir();
    return *m_isDir;
}

bool isDesktopEntryPath(const QString& path)
{
    return path.endsWith(desktopSuffix, Qt::CaseInsensitive);
}

bool isProgramPath(const QString& path)
{
    if (isDesktopEntryPath(path))
        return true;
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable() && hasProgramMagic(path);
}
