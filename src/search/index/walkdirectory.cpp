#include "search/index/walkdirectory_p.h"

#include "core/runtime/appthread.h"
#include "search/index/indexentry.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>
#include <QSet>
#include <QThreadPool>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace {

// An open folder that the folders queued under it are opened from.
struct OpenFolder
{
    OpenFolder(int fd, std::atomic<int>& count) : fd(fd), count(count) { ++count; }
    ~OpenFolder()
    {
        ::close(fd);
        --count;
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    const int fd;
    std::atomic<int>& count;
};

// A folder waiting to be listed.
struct Folder
{
    int depth = 0;
    QString path;     // "/" separators
    QByteArray bytes; // as the file system has it
    // Where it lies, when still open: it is opened by its name there, which
    // spares the system a lookup of the whole path.
    std::shared_ptr<OpenFolder> parent;
    int nameAt = 0; // where its name starts in `bytes`
};

// Open folders kept for those queued under them; beyond this many, queued
// folders are opened by their whole path (descriptors are limited).
constexpr int mostKeptOpen = 128;

// What one walk's workers share.
struct Walk
{
    Walk(bool onlyFile, bool onlyFolder, int maxDepth, const WalkVisitor& visitor,
         const WalkFilter& filter, const std::atomic<bool>* stop, QThreadPool* pool)
        : onlyFile(onlyFile), onlyFolder(onlyFolder), maxDepth(maxDepth), visitor(visitor),
          filter(filter), stop(stop), pool(pool)
    {}

    const bool onlyFile;
    const bool onlyFolder;
    const int maxDepth;
    const WalkVisitor& visitor;
    const WalkFilter& filter;
    const std::atomic<bool>* const stop;
    QThreadPool* const pool;

    std::atomic<int> keptOpen{0};
    QMutex lock; // guards the queue and the unreadable count
    std::deque<Folder> queue;
    QMutex listedLock;
    QSet<std::pair<quint64, quint64>> listed; // device and inode of listed folders
    int unreadable = 0;
    QString firstUnreadable;

    bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
};

enum Kind : quint8
{
    RegularFile,
    Directory,
    Other, // a link to something that is neither
};

// One listed child; its texts lie in the worker's buffers.
struct Child
{
    quint32 bytes; // in Scratch::names, ended by a NUL
    quint32 name;  // in Scratch::text
    quint32 key;   // in Scratch::text: the name lowered, what the listing sorts by
    quint16 nameLength;
    quint16 keyLength;
    Kind kind;
    bool ascii;
};

// What a worker reuses from one folder to the next.
struct Scratch
{
    static constexpr size_t direntBufferSize = 64 * 1024;
    std::unique_ptr<char[]> dirents{new char[direntBufferSize]};
    std::string names;
    std::u16string text;
    std::vector<Child> children;
    std::vector<quint32> order;
    std::vector<WalkItem> batch;
    std::vector<Folder> subfolders;
};

// Whether the folder is listed for the first time in this walk; false for a
// folder already listed under another path.
bool firstListing(Walk& walk, int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return false;
    const std::pair<quint64, quint64> id(quint64(info.st_dev), quint64(info.st_ino));
    QMutexLocker locker(&walk.listedLock);
    const int before = walk.listed.size();
    walk.listed.insert(id);
    return walk.listed.size() != before;
}

void noteUnreadable(Walk& walk, const QString& path)
{
    QMutexLocker locker(&walk.lock);
    if (walk.unreadable++ == 0)
        walk.firstUnreadable = path;
}

// What a child is, links followed, as QDir lists it: false for what it
// leaves out without QDir::System (links that lead nowhere, sockets, pipes,
// devices).
bool kindOf(int fd, const char* name, unsigned char type, Kind& kind)
{
    if (type == DT_REG) {
        kind = RegularFile;
        return true;
    }
    if (type == DT_DIR) {
        kind = Directory;
        return true;
    }
    if (type != DT_LNK && type != DT_UNKNOWN)
        return false;
    struct stat info;
    if (type == DT_UNKNOWN) {
        if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (!S_ISLNK(info.st_mode)) {
            kind = S_ISREG(info.st_mode) ? RegularFile : Directory;
            return S_ISREG(info.st_mode) || S_ISDIR(info.st_mode);
        }
    }
    if (::fstatat(fd, name, &info, 0) != 0)
        return false;
    kind = S_ISREG(info.st_mode) ? RegularFile : S_ISDIR(info.st_mode) ? Directory : Other;
    return true;
}

void appendLatin1(std::u16string& out, const char* bytes, size_t length, bool lowered)
{
    const size_t at = out.size();
    out.resize(at + length);
    char16_t* to = &out[at];
    for (size_t i = 0; i < length; ++i) {
        const auto c = char16_t(uchar(bytes[i]));
        to[i] = lowered && c >= 'A' && c <= 'Z' ? char16_t(c | 0x20) : c;
    }
}

void appendText(std::u16string& out, const QString& text)
{
    out.append(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

// Reads the folder's children into `s`, hidden ones left out; false when it
// cannot be read.
bool readChildren(int fd, Scratch& s)
{
    s.names.clear();
    s.text.clear();
    s.children.clear();
    while (true) {
        const ssize_t got = ::getdents64(fd, s.dirents.get(), Scratch::direntBufferSize);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(s.dirents.get() + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            // Hidden, and "." and "..".
            if (name[0] == '.')
                continue;
            Child child{};
            if (!kindOf(fd, name, entry->d_type, child.kind))
                continue;
            const size_t length = std::strlen(name);
            child.bytes = quint32(s.names.size());
            s.names.append(name, length + 1);
            child.ascii = std::all_of(name, name + length, [](char c) { return uchar(c) < 0x80; });
            child.name = quint32(s.text.size());
            if (child.ascii) {
                appendLatin1(s.text, name, length, false);
                child.nameLength = quint16(length);
                child.key = quint32(s.text.size());
                appendLatin1(s.text, name, length, true);
                child.keyLength = quint16(length);
            } else {
                const QString decoded =
                    QFile::decodeName(QByteArray::fromRawData(name, int(length)));
                appendText(s.text, decoded);
                child.nameLength = quint16(decoded.size());
                child.key = quint32(s.text.size());
                const QString key = decoded.toLower();
                appendText(s.text, key);
                child.keyLength = quint16(key.size());
            }
            s.children.push_back(child);
        }
    }
}

void work(Walk& walk);

void startWorker(Walk& walk)
{
    walk.pool->start(new AppRunnable([&walk](AppRunnable*) { work(walk); }), 0);
}

QString childPath(const QString& folder, QStringView name)
{
    QString path;
    path.reserve(folder.size() + 1 + int(name.size()));
    path += folder;
    if (!folder.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path.append(name.data(), int(name.size()));
    return path;
}

QByteArray childBytes(const QByteArray& folder, const char* name)
{
    QByteArray bytes = folder;
    if (!bytes.endsWith('/'))
        bytes += '/';
    bytes += name;
    return bytes;
}

void listFolder(Walk& walk, Scratch& s, Folder& folder)
{
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;
    const int fd =
        folder.parent ? ::openat(folder.parent->fd, folder.bytes.constData() + folder.nameAt, flags)
                      : ::open(folder.bytes.constData(), flags);
    folder.parent.reset();
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM)
            noteUnreadable(walk, folder.path);
        return;
    }
    // Closed once listed, or once every folder queued under it is open.
    std::shared_ptr<OpenFolder> open;
    auto closeFolder = qScopeGuard([fd] { ::close(fd); });
    if (walk.keptOpen.load(std::memory_order_relaxed) < mostKeptOpen) {
        closeFolder.dismiss();
        open = std::make_shared<OpenFolder>(fd, walk.keptOpen);
    }
    if (!firstListing(walk, fd))
        return;
    if (!readChildren(fd, s)) {
        if (errno == EACCES || errno == EPERM)
            noteUnreadable(walk, folder.path);
        return;
    }

    // QDir's order: by name lowered, UTF-16 unit by unit.
    const std::u16string& text = s.text;
    const auto key = [&text](const Child& c) {
        return std::u16string_view(text.data() + c.key, c.keyLength);
    };
    const auto name = [&text](const Child& c) {
        return std::u16string_view(text.data() + c.name, c.nameLength);
    };
    s.order.resize(s.children.size());
    for (size_t i = 0; i < s.order.size(); ++i)
        s.order[i] = quint32(i);
    std::sort(s.order.begin(), s.order.end(), [&](quint32 a, quint32 b) {
        const Child& x = s.children[a];
        const Child& y = s.children[b];
        const int byKey = key(x).compare(key(y));
        return byKey != 0 ? byKey < 0 : name(x) < name(y);
    });

    s.batch.clear();
    s.subfolders.clear();
    for (const quint32 at : s.order) {
        if (walk.stopped())
            break;
        const Child& child = s.children[at];
        WalkItem item;
        item.folder = &folder.path;
        item.name = QStringView(text.data() + child.name, qsizetype(child.nameLength));
        item.bytes = s.names.data() + child.bytes;
        item.folderFd = fd;
        item.regularFile = child.kind == RegularFile;
        item.isFile = item.regularFile || isDesktopEntryName(item.name);
        item.ascii = child.ascii;
        if (item.isFile) {
            if (!walk.onlyFolder && walk.filter(item))
                s.batch.push_back(item);
            continue;
        }
        if (!walk.filter(item))
            continue;
        if (!walk.onlyFile)
            s.batch.push_back(item);
        if (folder.depth == walk.maxDepth)
            continue;
        s.subfolders.push_back({folder.depth + 1, childPath(folder.path, item.name),
                                childBytes(folder.bytes, item.bytes), open,
                                folder.bytes.size() + (folder.bytes.endsWith('/') ? 0 : 1)});
    }
    // Queued before this folder's entries are made, so that other workers
    // can list them meanwhile; at most one new worker per folder queued,
    // while the pool has room.
    if (!s.subfolders.empty()) {
        {
            QMutexLocker locker(&walk.lock);
            for (Folder& subfolder : s.subfolders)
                walk.queue.push_back(std::move(subfolder));
        }
        const int room = walk.pool->maxThreadCount() - walk.pool->activeThreadCount();
        for (int k = 0; k < std::min(room, int(s.subfolders.size())); ++k)
            startWorker(walk);
        s.subfolders.clear();
    }
    if (!s.batch.empty())
        walk.visitor(s.batch);
}

void work(Walk& walk)
{
    Scratch scratch;
    while (!walk.stopped()) {
        Folder folder;
        {
            QMutexLocker locker(&walk.lock);
            if (walk.queue.empty())
                return;
            folder = std::move(walk.queue.front());
            walk.queue.pop_front();
        }
        listFolder(walk, scratch, folder);
    }
}

} // namespace

QString WalkItem::filePath() const
{
    return path ? *path : childPath(*folder, name);
}

void walkDirectory(const QString& path, bool onlyFile, bool onlyFolder, int maxDepth,
                   const WalkVisitor& visitor, const WalkFilter& filter,
                   const std::atomic<bool>* stop)
{
    const QFileInfo root(path);
    if (!root.exists() || maxDepth < 0 || (stop && *stop))
        return;
    // The root is named by its whole path.
    const QString rootFolder = root.path();
    const QString rootName = root.fileName();
    const QByteArray rootBytes = QFile::encodeName(path);
    WalkItem item;
    item.folder = &rootFolder;
    item.path = &path;
    item.name = rootName;
    item.bytes = rootBytes.constData();
    item.folderFd = AT_FDCWD;
    item.regularFile = root.isFile();
    item.isFile = isProgramFile(root);
    item.ascii =
        std::all_of(rootName.cbegin(), rootName.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (item.isFile) {
        if (!onlyFolder && filter(item))
            visitor({item});
        return;
    }
    if (!filter(item))
        return;
    if (!onlyFile)
        visitor({item});

    QThreadPool pool;
    Walk walk(onlyFile, onlyFolder, maxDepth, visitor, filter, stop, &pool);
    walk.queue.push_back({0, path, rootBytes, nullptr, 0});
    startWorker(walk);
    pool.waitForDone();
    if (walk.unreadable > 0) {
        qInfo().noquote() << "index of" << path << "passed over" << walk.unreadable
                          << "unreadable folders, the first" << walk.firstUnreadable;
    }
}
