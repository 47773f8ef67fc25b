#include "search/index/indexentry.h"

#include "catalog/desktopentry.h"
#include "core/data/filenames.h"
#include "match/pinyin.h"
#include "search/index/indexsnapshot.h"

#include <QFileInfo>

namespace {

const QLatin1String desktopSuffix(".desktop");

bool isDesktopEntryName(const QString& name)
{
    return name.endsWith(desktopSuffix, Qt::CaseInsensitive);
}

// Programs here have no extension or a script's or bundle's; asking every
// data file whether it is executable would cost a system call each (and on
// some mounts every file is).
bool mayBeProgram(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return true;
    const QStringRef suffix = name.midRef(dot + 1);
    return suffix == QLatin1String("sh") || suffix == QLatin1String("AppImage") ||
           suffix == QLatin1String("run");
}

// Initials name nothing when they are a single letter.
void addInitials(QSet<QString>& keys, const QString& text)
{
    if (text.isEmpty())
        return;
    const QString initials = toPinyinInitials(text);
    if (initials.size() > 1)
        keys.insert(initials);
}

} // namespace

bool isProgramFile(const QFileInfo& item)
{
    return item.isFile() || isDesktopEntryName(item.fileName());
}

bool makeIndexEntry(IndexEntry& entry, const QFileInfo& item, bool uninstallFilter)
{
    if (!item.exists())
        return false;
    // Found by the name people see, opened by the one stored.
    entry.name = displayFileName(item.fileName());
    entry.filePath = item.filePath();
    const bool isFile = item.isFile();
    if (isDesktopEntryName(entry.name)) {
        entry.isApp = true;
        // Desktop entries are known by their shown name, not their file name.
        if (isFile) {
            if (const auto desktop = readDesktopEntry(entry.filePath))
                entry.secondName = desktop->name;
        }
    } else {
        entry.isApp = isFile && mayBeProgram(entry.name) && item.isExecutable();
    }
    if (uninstallFilter && isFile &&
        entry.name.contains(QLatin1String("uninstall"), Qt::CaseInsensitive))
        return false;

    // The search keys of the name people see: the file name, or a desktop
    // entry's Name when the file name has no hanzi.
    entry.pinyin = toPinyin(entry.name);
    if (entry.pinyin.isEmpty() && !entry.secondName.isEmpty())
        entry.pinyin = toPinyin(entry.secondName);
    if (uninstallFilter && isFile &&
        entry.pinyin.contains(QLatin1String("xiezai"), Qt::CaseInsensitive))
        return false;
    addInitials(entry.keys, entry.name);
    addInitials(entry.keys, entry.secondName);
    return true;
}

void buildIndexEntry(IndexBuilder& list, const QFileInfo& item, bool uninstallFilter)
{
    IndexEntry entry;
    if (makeIndexEntry(entry, item, uninstallFilter))
        list.add(entry, item.path());
}
