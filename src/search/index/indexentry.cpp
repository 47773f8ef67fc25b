#include "search/index/indexentry.h"

#include "catalog/desktopentry.h"
#include "core/data/filenames.h"
#include "match/pinyin.h"
#include "search/index/indexsnapshot.h"
#include "search/index/walkdirectory_p.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

const QLatin1String desktopSuffix(".desktop");

// Programs here have no extension or a script's or bundle's; asking every
// data file whether it is executable would cost a system call each (and on
// some mounts every file is).
bool mayBeProgram(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return true;
    const QStringView suffix = name.mid(dot + 1);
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

// The initials of an ASCII name, as toPinyinInitials gives them: the first
// character of each word between spaces. Written to `out` (room for the
// name's length); returns their length.
qsizetype asciiInitials(QStringView name, char16_t* out)
{
    qsizetype length = 0;
    bool wordStart = true;
    for (const QChar c : name) {
        if (c == QLatin1Char(' ')) {
            wordStart = true;
        } else if (wordStart) {
            out[length++] = char16_t(c.unicode());
            wordStart = false;
        }
    }
    return length;
}

// The shown name of a desktop entry file, read relative to its folder.
QString desktopEntryName(const WalkItem& item)
{
    const int fd = ::openat(item.folderFd, item.bytes, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return QString();
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    // Most entries fit one read. A read of a regular file that comes back
    // short has met its end: no second read is needed to learn it.
    char first[8192];
    const ssize_t got = ::read(fd, first, sizeof first);
    if (got <= 0)
        return QString();
    QByteArray text;
    if (size_t(got) < sizeof first) {
        text = QByteArray::fromRawData(first, int(got));
    } else {
        // One byte more than allowed, so that a file too large is refused.
        const qint64 most = maxDesktopEntrySize + 1;
        qint64 length = got;
        text.resize(int(sizeof first) * 4);
        std::memcpy(text.data(), first, size_t(got));
        while (length < most) {
            if (length == text.size())
                text.resize(int(std::min<qint64>(most, qint64(text.size()) * 4)));
            const ssize_t more = ::read(fd, text.data() + length, size_t(text.size() - length));
            if (more <= 0)
                break;
            length += more;
        }
        text.resize(int(length));
    }
    // Without its group line a file is no desktop entry; most are skipped here.
    static const char group[] = "[Desktop Entry]";
    if (!memmem(text.constData(), size_t(text.size()), group, sizeof(group) - 1))
        return QString();
    const auto entry = parseDesktopEntry(text, item.filePath(), QString());
    return entry ? entry->name : QString();
}

bool containsIgnoringCase(QStringView text, QLatin1String word)
{
    return text.contains(word, Qt::CaseInsensitive);
}

} // namespace

bool isDesktopEntryName(QStringView name)
{
    return name.endsWith(desktopSuffix, Qt::CaseInsensitive);
}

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

bool addWalkedEntry(IndexBatch& batch, const WalkItem& item, bool uninstallFilter)
{
    // Found by the name people see, opened by the one stored.
    const QStringView stored = item.name;
    QString shownName;
    QStringView name = stored;
    if (!item.ascii && hasKeptBytes(QString::fromRawData(stored.data(), int(stored.size())))) {
        shownName = displayFileName(stored.toString());
        name = shownName;
    }
    const bool isFile = item.regularFile;
    QString secondName;
    bool isApp = false;
    if (isDesktopEntryName(name)) {
        isApp = true;
        // Desktop entries are known by their shown name, not their file name.
        if (isFile)
            secondName = desktopEntryName(item);
    } else {
        isApp =
            isFile && mayBeProgram(name) && ::faccessat(item.folderFd, item.bytes, X_OK, 0) == 0;
    }
    if (uninstallFilter && isFile && containsIgnoringCase(name, QLatin1String("uninstall")))
        return false;

    // An ASCII name has neither pinyin nor initials beyond its words'.
    const QString nameText = QString::fromRawData(name.data(), int(name.size()));
    QString pinyin = item.ascii ? QString() : toPinyin(nameText);
    if (pinyin.isEmpty() && !secondName.isEmpty())
        pinyin = toPinyin(secondName);
    if (uninstallFilter && isFile && containsIgnoringCase(pinyin, QLatin1String("xiezai")))
        return false;

    char16_t asciiKey[256];
    QString nameInitials;
    QStringView keys[2];
    if (item.ascii && name.size() <= qsizetype(std::size(asciiKey))) {
        keys[0] = QStringView(asciiKey, asciiInitials(name, asciiKey));
    } else {
        nameInitials = toPinyinInitials(nameText);
        keys[0] = nameInitials;
    }
    if (keys[0].size() <= 1)
        keys[0] = QStringView();
    QString secondInitials;
    if (!secondName.isEmpty()) {
        secondInitials = toPinyinInitials(secondName);
        if (secondInitials.size() > 1 && QStringView(secondInitials) != keys[0])
            keys[1] = secondInitials;
    }
    batch.add(name, secondName, pinyin, keys[0], keys[1], stored, isApp);
    return true;
}

void buildIndexEntry(IndexBuilder& list, const QFileInfo& item, bool uninstallFilter)
{
    IndexEntry entry;
    if (makeIndexEntry(entry, item, uninstallFilter))
        list.add(entry, item.path());
}
