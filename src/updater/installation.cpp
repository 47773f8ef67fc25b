#include "updater/installation.h"

#include "updater/folderentries_p.h"
#include "updater/removal_p.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QThread>
#include <QVector>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

// Every step works on folders opened one part at a time without following
// links, and names entries relative to them: the updater may run as root in
// an installation that someone else can write to, and a link planted on the
// way must never carry a move or a removal out of it.

namespace {

// Names and paths in an installation and an update are bytes: a name that
// is not UTF-8 is installed as it is. They become text only to be shown.
const QByteArray stagingName = ".brimlet-update";
const QString stateInstalling = QStringLiteral("installing");
const QString stateUndoing = QStringLiteral("undoing");
const QString stateCommitted = QStringLiteral("committed");
constexpr int installLockWaitMs = 30000;

// The entries of the install's folder.
const char recordName[] = "record";
const char recordTemporaryName[] = "record.tmp";
const char newName[] = "new";
const char oldName[] = "old";
// Made with the folder and taken away before an undo begins: while it is
// there, the folder alone shows what finishing the install takes, should
// the record be lost.
const char forwardName[] = "forward";

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString systemError(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString shownName(const QByteArray& path)
{
    return QFile::decodeName(path);
}

// A file descriptor closed with its owner, errno kept for the caller.
class Fd final
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Fd()
    {
        if (m_fd >= 0) {
            const int saved = errno;
            ::close(m_fd);
            errno = saved;
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

Fd openFolderEntry(int folder, const QByteArray& name)
{
    return Fd(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// A path the record or the update may name: relative, with no step up or
// aside, and not inside the install's own folder.
bool insideInstallation(const QByteArray& relative)
{
    if (relative.isEmpty() || relative.startsWith('/') || relative.contains('\0'))
        return false;
    const QList<QByteArray> parts = relative.split('/');
    if (parts.first() == stagingName)
        return false;
    for (const QByteArray& part : parts) {
        if (part.isEmpty() || part == "." || part == "..")
            return false;
    }
    return true;
}

// Opens the folder `relative` under `base` (`base` itself when empty) one
// part at a time; with `make`, missing folders are made. Invalid with errno
// set when it fails: ENOENT a folder is missing, ELOOP or ENOTDIR a link or
// a file is on the way, EINVAL the path does not stay inside `base`.
Fd openFolder(int base, const QByteArray& relative, bool make = false)
{
    if (relative.isEmpty())
        return Fd(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    if (!insideInstallation(relative)) {
        errno = EINVAL;
        return Fd();
    }
    Fd folder;
    int at = base;
    for (const QByteArray& name : relative.split('/')) {
        Fd next = openFolderEntry(at, name);
        if (!next.valid() && errno == ENOENT && make) {
            if (::mkdirat(at, name.constData(), 0755) != 0 && errno != EEXIST)
                return Fd();
            next = openFolderEntry(at, name);
        }
        if (!next.valid())
            return Fd();
        folder = std::move(next);
        at = folder.get();
    }
    return folder;
}

QByteArray parentOf(const QByteArray& relative)
{
    const int slash = relative.lastIndexOf('/');
    return slash < 0 ? QByteArray() : relative.left(slash);
}

// A path under an open folder, and how the log shows it.
struct Where
{
    int base;
    QByteArray relative;
    QString shown;
};

// An entry as a name in its folder, which is open.
struct Spot
{
    Fd folder;
    QByteArray name;
};

// False with errno set as openFolder sets it.
bool reach(const Where& where, Spot* spot, bool make = false)
{
    if (!insideInstallation(where.relative)) {
        errno = EINVAL;
        return false;
    }
    spot->folder = openFolder(where.base, parentOf(where.relative), make);
    spot->name = where.relative.mid(where.relative.lastIndexOf('/') + 1);
    return spot->folder.valid();
}

// What is at `where` (a link itself, not what it points to): 0, or the errno
// that says why nothing can be seen there.
int look(const Where& where, struct stat* info)
{
    Spot spot;
    if (!reach(where, &spot))
        return errno;
    return ::fstatat(spot.folder.get(), spot.name.constData(), info, AT_SYMLINK_NOFOLLOW) == 0
               ? 0
               : errno;
}

bool exists(const Where& where)
{
    struct stat info;
    return look(where, &info) == 0;
}

// A path whose way is blocked by a link, a file, or a step out: what a
// record of ours never names.
bool strayError(int error)
{
    return error == ELOOP || error == ENOTDIR || error == EINVAL;
}

// rename(2) replaces `to` in one step, which QFile::rename refuses to do.
bool moveOver(const Where& from, const Where& to, bool makeFolders, QString* error)
{
    Spot source;
    Spot destination;
    if (reach(from, &source) && reach(to, &destination, makeFolders) &&
        ::renameat(source.folder.get(), source.name.constData(), destination.folder.get(),
                   destination.name.constData()) == 0)
        return true;
    *error = QStringLiteral("cannot move %1 to %2: %3").arg(from.shown, to.shown, systemError());
    return false;
}

bool syncFolder(int base, const QByteArray& relative)
{
    const Fd folder = openFolder(base, relative);
    return folder.valid() && ::fsync(folder.get()) == 0;
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// The access bits an installed file gets from the update's file `mode`:
// never set-user or set-group bits, and, installed by root, no write bits
// for the group or others either, which would let any user change a
// program that others, and root, run.
mode_t installedMode(mode_t mode)
{
    mode &= 0777;
    if (::geteuid() == 0)
        mode &= ~mode_t(S_IWGRP | S_IWOTH);
    return mode;
}

// A copy that is on the disk when this returns, with the access bits
// installedMode gives it.
bool copyDurably(const QByteArray& from, const Where& to, QString* error)
{
    const Fd in(::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (!in.valid() || ::fstat(in.get(), &info) != 0) {
        *error = QStringLiteral("cannot read %1: %2").arg(shownName(from), systemError());
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = QStringLiteral("not a plain file in the update: %1").arg(shownName(from));
        return false;
    }
    Spot spot;
    Fd out;
    if (reach(to, &spot, true))
        out = Fd(::openat(spot.folder.get(), spot.name.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    bool ok = out.valid();
    char buffer[65536];
    while (ok) {
        const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = writeAll(out.get(), buffer, got);
    }
    ok = ok && ::fchmod(out.get(), installedMode(info.st_mode)) == 0 && ::fsync(out.get()) == 0;
    if (!ok)
        *error = QStringLiteral("cannot copy %1 to %2: %3")
                     .arg(shownName(from), to.shown, systemError());
    if (out.valid())
        ok = ::close(out.release()) == 0 && ok;
    return ok;
}

// Removes the entry `name` of the folder `base` and, for a folder,
// everything in it, following no link.
bool removeTree(int base, const QByteArray& name)
{
    QString ignored;
    return removeEntry(base, name, name, &ignored);
}

// One process at a time works on an installation: an updater installing, or
// the program's start-up recovering. flock on the folder itself: no lock
// file to leave behind, and the kernel lets go when the holder is killed.
// The folder stays open for the work that the lock covers.
class FolderLock final
{
public:
    FolderLock(const QString& folder, int waitMs)
        : m_fd(::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (!m_fd.valid())
            return;
        QElapsedTimer clock;
        clock.start();
        while (::flock(m_fd.get(), LOCK_EX | LOCK_NB) != 0) {
            const bool taken = errno == EWOULDBLOCK || errno == EINTR;
            if (!taken || clock.elapsed() >= waitMs) {
                m_busy = taken;
                m_fd = Fd();
                return;
            }
            QThread::msleep(20);
        }
    }

    bool held() const { return m_fd.valid(); }
    // Not held because another process holds the lock.
    bool busy() const { return m_busy; }
    int folder() const { return m_fd.get(); }

private:
    Fd m_fd;
    bool m_busy = false;
};

// The record of an install: which files it puts in place, whether each
// replaces one, and the folders it creates (parents first).
struct Record
{
    struct File
    {
        QByteArray path; // relative to the installation
        bool replaces = false;
    };
    QString state;
    QVector<File> files;
    QList<QByteArray> folders;
};

// The record as text, one line each: a heading, the state, "folder <path>"
// and "file <0|1> <path>" (1: it replaces a file), paths percent-encoded,
// and "end" (a record without it is not taken).
const QByteArray recordHeading = "brimlet install record 1";

QByteArray encodePath(const QByteArray& path)
{
    return path.toPercentEncoding("/");
}

QByteArray encodeRecord(const Record& record)
{
    QByteArray text = recordHeading + '\n' + record.state.toUtf8() + '\n';
    for (const QByteArray& folder : record.folders)
        text += "folder " + encodePath(folder) + '\n';
    for (const Record::File& file : record.files)
        text += (file.replaces ? "file 1 " : "file 0 ") + encodePath(file.path) + '\n';
    return text + "end\n";
}

bool decodeRecord(const QByteArray& bytes, Record* record)
{
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() < 4 || lines.at(0) != recordHeading || lines.at(lines.size() - 2) != "end" ||
        !lines.last().isEmpty())
        return false;
    record->state = QString::fromUtf8(lines.at(1));
    if (record->state != stateInstalling && record->state != stateUndoing &&
        record->state != stateCommitted)
        return false;
    for (int i = 2; i < lines.size() - 2; ++i) {
        const QByteArray& line = lines.at(i);
        const bool folder = line.startsWith("folder ");
        if (!folder && !line.startsWith("file 0 ") && !line.startsWith("file 1 "))
            return false;
        // "folder " and "file 0 " are both seven bytes long.
        const QByteArray path = QByteArray::fromPercentEncoding(line.mid(7));
        // A name with a NUL would be checked as one path and acted on as
        // another: the system calls stop at the NUL.
        if (!insideInstallation(path))
            return false;
        if (folder)
            record->folders.append(path);
        else
            record->files.append(Record::File{path, line.at(5) == '1'});
    }
    return true;
}

// Where each file of an install is: in the installation, its new copy
// waiting, and the file it replaced kept aside.
struct Places
{
    QString target;
    int root = -1; // the installation, open
    Fd staging;    // the install's folder, once open

    Where installed(const QByteArray& relative) const
    {
        return {root, relative, target + QLatin1Char('/') + shownName(relative)};
    }
    Where fresh(const QByteArray& relative) const
    {
        return {staging.get(), newName + ('/' + relative),
                stagingFolder(target) + QStringLiteral("/new/") + shownName(relative)};
    }
    Where kept(const QByteArray& relative) const
    {
        return {staging.get(), oldName + ('/' + relative),
                stagingFolder(target) + QStringLiteral("/old/") + shownName(relative)};
    }
    QString shownRecord() const
    {
        return stagingFolder(target) + QLatin1Char('/') + QLatin1String(recordName);
    }
};

// Written whole or not at all: a temporary file, synced, renamed over the
// record, and the folder synced so that the rename itself is kept.
bool writeRecord(const Places& at, const Record& record, QString* error)
{
    const QByteArray bytes = encodeRecord(record);
    const int folder = at.staging.get();
    Fd fd(::openat(folder, recordTemporaryName,
                   O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    bool ok =
        fd.valid() && writeAll(fd.get(), bytes.constData(), bytes.size()) && ::fsync(fd.get()) == 0;
    if (fd.valid())
        ok = ::close(fd.release()) == 0 && ok;
    if (!ok) {
        *error = QStringLiteral("cannot write %1.tmp: %2").arg(at.shownRecord(), systemError());
        ::unlinkat(folder, recordTemporaryName, 0);
        return false;
    }
    if (::renameat(folder, recordTemporaryName, folder, recordName) != 0 || ::fsync(folder) != 0) {
        *error = QStringLiteral("cannot write %1: %2").arg(at.shownRecord(), systemError());
        return false;
    }
    return true;
}

// The record's bytes; else why it cannot be read, with `missing` set when
// there is none.
QString readRecord(const Places& at, QByteArray* bytes, bool* missing)
{
    // Not blocking: a pipe put there must not hold up the program's start.
    const Fd fd(
        ::openat(at.staging.get(), recordName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0) {
        *missing = errno == ENOENT;
        return systemError();
    }
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("not a file");
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return systemError();
        if (got == 0)
            return QString();
        bytes->append(buffer, int(got));
    }
}

// Opens the install's folder, which must be a real folder that this user or
// the installation's owner made: a link there, above all, is not followed,
// and no other user's record is acted on. (The installation's owner can
// change the installation anyway; that owner's folder gives nobody more.)
bool openStaging(Places& at, QString* error)
{
    const QString shown = stagingFolder(at.target);
    struct stat info;
    if (::fstatat(at.root, stagingName.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(info.st_mode)) {
        *error = QStringLiteral("%1 is a link, not an install's folder; left as it is").arg(shown);
        return false;
    }
    Fd staging = openFolderEntry(at.root, stagingName);
    struct stat installation;
    if (!staging.valid() || ::fstat(staging.get(), &info) != 0 ||
        ::fstat(at.root, &installation) != 0) {
        *error = errno == ENOTDIR || errno == ELOOP
                     ? QStringLiteral("%1 is not a folder; left as it is").arg(shown)
                     : QStringLiteral("cannot open %1: %2").arg(shown, systemError());
        return false;
    }
    if (info.st_uid != ::geteuid() && info.st_uid != installation.st_uid) {
        *error = QStringLiteral("%1 belongs to user %2, neither this one nor the installation's "
                                "owner; left as it is")
                     .arg(shown)
                     .arg(info.st_uid);
        return false;
    }
    at.staging = std::move(staging);
    return true;
}

// The install's folder goes, its record last but for the folder itself: a
// stop before that finds the record and cleans up again; a stop after it
// finds an empty folder without one.
bool removeStaging(Places& at, QString* error)
{
    const QByteArray shown = native(stagingFolder(at.target));
    QString why;
    bool ok = true;
    for (const char* name : {oldName, newName, forwardName, recordTemporaryName, recordName})
        ok = ok && removeEntry(at.staging.get(), name, shown + '/' + name, &why);
    ok = ok && removeEntry(at.root, stagingName, shown, &why);
    if (!ok)
        *error = why;
    return ok;
}

// Each step looks at what is on the disk, so that running it again after a
// stop at any point carries on where it stopped.
bool rollForward(const Places& at, const Record& record, const PlacingCheck& placing, bool* changed,
                 QString* error)
{
    for (const QByteArray& folder : record.folders) {
        const Where where = at.installed(folder);
        Spot spot;
        struct stat info;
        if (reach(where, &spot) &&
            ::fstatat(spot.folder.get(), spot.name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode))
            continue;
        if (!spot.folder.valid() ||
            ::mkdirat(spot.folder.get(), spot.name.constData(), 0755) != 0) {
            *error = QStringLiteral("cannot create %1: %2").arg(where.shown, systemError());
            return false;
        }
        *changed = true;
    }
    for (const Record::File& file : record.files) {
        const Where installed = at.installed(file.path);
        const Where fresh = at.fresh(file.path);
        const Where kept = at.kept(file.path);
        if (!exists(fresh)) {
            if (exists(installed))
                continue; // in place before the stop
            *error = QStringLiteral("%1 is neither waiting nor in place").arg(shownName(file.path));
            return false;
        }
        if (placing && !placing(shownName(file.path))) {
            *error = QStringLiteral("stopped before %1").arg(shownName(file.path));
            return false;
        }
        if (file.replaces && !exists(kept)) {
            if (!moveOver(installed, kept, true, error))
                return false;
            *changed = true;
        }
        if (!moveOver(fresh, installed, false, error))
            return false;
        *changed = true;
    }
    return true;
}

// Puts every kept file back and takes away every new one; goes on past a
// step that fails, so that as much as possible is old again.
bool rollBack(const Places& at, const Record& record, bool* changed, QString* error)
{
    bool ok = true;
    for (int i = record.files.size() - 1; i >= 0; --i) {
        const Record::File& file = record.files.at(i);
        const Where installed = at.installed(file.path);
        QString why;
        if (file.replaces) {
            if (!exists(at.kept(file.path)))
                continue; // never moved aside
            if (moveOver(at.kept(file.path), installed, false, &why)) {
                *changed = true;
                continue;
            }
        } else {
            if (exists(at.fresh(file.path)) || !exists(installed))
                continue; // never put in place
            Spot spot;
            if (reach(installed, &spot) &&
                ::unlinkat(spot.folder.get(), spot.name.constData(), 0) == 0) {
                *changed = true;
                continue;
            }
            why = QStringLiteral("cannot remove %1: %2").arg(installed.shown, systemError());
        }
        if (ok)
            *error = why;
        ok = false;
    }
    for (int i = record.folders.size() - 1; i >= 0; --i) {
        Spot spot;
        if (reach(at.installed(record.folders.at(i)), &spot) &&
            ::unlinkat(spot.folder.get(), spot.name.constData(), AT_REMOVEDIR) == 0)
            *changed = true;
    }
    return ok;
}

// The renames in the installation reach the disk before a record that
// counts on them.
void syncInstallation(const Places& at, const Record& record)
{
    QSet<QByteArray> folders{QByteArray()};
    for (const Record::File& file : record.files)
        folders.insert(parentOf(file.path));
    for (const QByteArray& folder : folders)
        syncFolder(at.root, folder);
}

bool commit(Places& at, Record record, QString* error)
{
    syncInstallation(at, record);
    record.state = stateCommitted;
    return writeRecord(at, record, error) && removeStaging(at, error);
}

// Undoes an install after the record was written.
bool undo(Places& at, Record record, bool* changed, QString* error)
{
    if (record.state != stateUndoing) {
        // The mark goes first: from here on, the folder alone no longer
        // shows what to do.
        if ((::unlinkat(at.staging.get(), forwardName, 0) != 0 && errno != ENOENT) ||
            ::fsync(at.staging.get()) != 0) {
            *error = QStringLiteral("cannot begin undoing in %1: %2")
                         .arg(stagingFolder(at.target), systemError());
            return false;
        }
        record.state = stateUndoing;
        if (!writeRecord(at, record, error))
            return false;
    }
    if (!rollBack(at, record, changed, error))
        return false;
    syncInstallation(at, record);
    return removeStaging(at, error);
}

// A record whose paths lead through a link or a file was not written by an
// install: acting on it could reach outside the installation. False with
// `stray` set for such a record, or with `error` set when a path could not
// be looked at.
bool checkPaths(const Places& at, const Record& record, QString* stray, QString* error)
{
    QVector<Where> places;
    for (const QByteArray& folder : record.folders)
        places << at.installed(folder);
    for (const Record::File& file : record.files)
        places << at.installed(file.path) << at.fresh(file.path) << at.kept(file.path);
    for (const Where& where : qAsConst(places)) {
        struct stat info;
        const int found = look(where, &info);
        if (strayError(found)) {
            *stray = found == EINVAL
                         ? QStringLiteral("%1 lies outside the installation").arg(where.shown)
                         : QStringLiteral("%1 is reached only through a link or a file")
                               .arg(where.shown);
            return false;
        }
        if (found != 0 && found != ENOENT) {
            *error = QStringLiteral("cannot look at %1: %2").arg(where.shown, systemError(found));
            return false;
        }
    }
    return true;
}

// Adds the files under the entry `name` of `folder` to `files`, by path
// below `prefix`; false when something there is neither a file nor a folder.
bool listStaged(int folder, const QByteArray& name, const QByteArray& prefix,
                QList<QByteArray>* files, QString* why)
{
    Fd fd = openFolderEntry(folder, name);
    DIR* dir = fd.valid() ? ::fdopendir(fd.get()) : nullptr;
    if (!dir) {
        if (errno == ENOENT && prefix.isEmpty())
            return true;
        *why = QStringLiteral("cannot read %1 in the install's folder: %2")
                   .arg(shownName(prefix.isEmpty() ? name : prefix), systemError());
        return false;
    }
    fd.release();
    bool ok = true;
    for (const QByteArray& child : folderEntries(dir)) {
        if (!ok)
            break;
        const QByteArray path = prefix + child;
        struct stat info;
        if (::fstatat(::dirfd(dir), child.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            *why = QStringLiteral("cannot read %1 in the install's folder: %2")
                       .arg(shownName(path), systemError());
            ok = false;
        } else if (S_ISDIR(info.st_mode)) {
            ok = listStaged(::dirfd(dir), child, path + '/', files, why);
        } else if (S_ISREG(info.st_mode)) {
            files->append(path);
        } else {
            *why = QStringLiteral("%1 in the install's folder is not a file").arg(shownName(path));
            ok = false;
        }
    }
    ::closedir(dir);
    return ok;
}

// What the install's folder shows of the install once its record is lost:
// the files waiting in new/ and those moved aside into old/. Certain only
// while the mark says no undo began (an undo takes new files away without a
// trace of which), and only for a folder as an install leaves it.
bool rebuildRecord(const Places& at, Record* record, QString* why)
{
    struct stat info;
    if (::fstatat(at.staging.get(), forwardName, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
        *why = QStringLiteral("its folder does not show whether an undo had begun");
        return false;
    }
    QList<QByteArray> waiting;
    QList<QByteArray> kept;
    if (!listStaged(at.staging.get(), newName, QByteArray(), &waiting, why) ||
        !listStaged(at.staging.get(), oldName, QByteArray(), &kept, why))
        return false;
    const QSet<QByteArray> waits(waiting.begin(), waiting.end());
    const QSet<QByteArray> keeps(kept.begin(), kept.end());
    QList<QByteArray> files = waiting + kept;
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());

    record->state = stateInstalling;
    QSet<QByteArray> looked;
    for (const QByteArray& path : qAsConst(files)) {
        if (!insideInstallation(path)) {
            *why = QStringLiteral("its folder holds %1").arg(shownName(path));
            return false;
        }
        // A waiting file's folders are made where missing; a file in place
        // has its folders.
        const QList<QByteArray> parts = path.split('/');
        QByteArray prefix;
        for (int i = 0; i + 1 < parts.size(); ++i) {
            prefix += (i == 0 ? QByteArray() : QByteArray("/")) + parts.at(i);
            if (looked.contains(prefix))
                continue;
            looked.insert(prefix);
            const int found = look(at.installed(prefix), &info);
            if (found == ENOENT && waits.contains(path)) {
                record->folders.append(prefix);
                continue;
            }
            if (found != 0 || !S_ISDIR(info.st_mode)) {
                *why =
                    QStringLiteral("%1 is not a folder of the installation").arg(shownName(prefix));
                return false;
            }
        }
        const int found = look(at.installed(path), &info);
        if ((found != 0 && found != ENOENT) || (found == 0 && S_ISDIR(info.st_mode)) ||
            (found != 0 && !waits.contains(path))) {
            *why = QStringLiteral("%1 is neither waiting nor in place").arg(shownName(path));
            return false;
        }
        record->files.append(
            Record::File{path, keeps.contains(path) || (waits.contains(path) && found == 0)});
    }
    return true;
}

// Only the newest of what was kept aside stays, for whoever looks into it:
// not one more with every damaged install. Nothing is followed on the way;
// what cannot be removed now goes with the next one.
void removeOlderAside(const Places& at, const QByteArray& newest)
{
    Fd root(::openat(at.root, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* dir = root.valid() ? ::fdopendir(root.get()) : nullptr;
    if (!dir)
        return;
    root.release();
    const QByteArray prefix = stagingName + ".damaged-";
    for (const QByteArray& name : folderEntries(dir)) {
        if (name.startsWith(prefix) && name != newest)
            removeTree(at.root, name);
    }
    ::closedir(dir);
}

// Moves the entry `name` of `folder` into the installation under a name of
// its own, beside the install's folder.
bool moveAside(const Places& at, int folder, const QByteArray& name, QString* aside, QString* error)
{
    const QByteArray stamp =
        stagingName + ".damaged-" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1();
    for (int n = 1; n <= 100; ++n) {
        const QByteArray candidate = n == 1 ? stamp : stamp + '-' + QByteArray::number(n);
        struct stat info;
        if (::fstatat(at.root, candidate.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (::renameat(folder, name.constData(), at.root, candidate.constData()) != 0)
            break;
        ::fsync(at.root);
        *aside = at.target + QLatin1Char('/') + QString::fromLatin1(candidate);
        removeOlderAside(at, candidate);
        return true;
    }
    *error =
        QStringLiteral("cannot keep %1 aside: %2")
            .arg(folder == at.root ? stagingFolder(at.target) : at.shownRecord(), systemError());
    return false;
}

// A record that cannot be taken is kept aside for whoever looks into it.
// Where the install's folder shows for certain what finishing the install
// takes, it is finished from that; otherwise the folder goes aside whole and
// the installation stays as it is, so that the next update can proceed.
InstallRecovery recoverDamaged(Places& at, const QString& damage)
{
    InstallRecovery result;
    result.found = true;
    const QString found = QStringLiteral("a damaged install record (%1)").arg(damage);
    Record rebuilt;
    QString why;
    QString aside;
    if (rebuildRecord(at, &rebuilt, &why) && rollForward(at, rebuilt, {}, &result.changed, &why)) {
        syncInstallation(at, rebuilt);
        // Without a record, a stop from here on discards the folder: the
        // installation is new by now.
        result.ok = moveAside(at, at.staging.get(), recordName, &aside, &result.error) &&
                    removeStaging(at, &result.error);
        if (result.ok)
            result.what = found + QStringLiteral(" was kept as %1; the install was completed "
                                                 "from what its folder held")
                                      .arg(aside);
        return result;
    }
    result.ok = moveAside(at, at.root, stagingName, &aside, &result.error);
    if (result.ok)
        result.what = found + QStringLiteral(" was kept with its folder as %1; the installation "
                                             "was left as it is (%2), for the next update to "
                                             "replace")
                                  .arg(aside, why);
    return result;
}

// Whether this process may change the installation `root` and the install's
// folder in it: an elevated install leaves both root's.
bool mayChange(int root)
{
    const auto rootsAndClosed = [root](const char* name) {
        struct stat info;
        return ::fstatat(root, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_uid == 0 &&
               ::faccessat(root, name, W_OK | X_OK, AT_EACCESS) != 0 &&
               (errno == EACCES || errno == EPERM);
    };
    return !rootsAndClosed(".") && !rootsAndClosed(stagingName.constData());
}

InstallRecovery recoverLocked(const QString& target, int root)
{
    InstallRecovery result;
    Places at{target, root, Fd()};
    struct stat info;
    const bool seen = ::fstatat(root, stagingName.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (!seen && errno == ENOENT)
        return result;
    result.found = true;
    if (seen && !S_ISDIR(info.st_mode)) {
        // No install of ours made it, and it is not followed; left where it
        // is, it would stop every later update.
        QString aside;
        result.ok = moveAside(at, root, stagingName, &aside, &result.error);
        if (result.ok)
            result.what = QStringLiteral("a damaged install's folder (%1 is %2) was kept as %3")
                              .arg(stagingFolder(target),
                                   S_ISLNK(info.st_mode) ? QStringLiteral("a link")
                                                         : QStringLiteral("not a folder"),
                                   aside);
        return result;
    }
    if (!openStaging(at, &result.error)) {
        result.ok = false;
        return result;
    }
    QByteArray bytes;
    bool missing = false;
    QString damage = readRecord(at, &bytes, &missing);
    if (missing) {
        // Stopped while copying the new files: the installation itself was
        // not touched. (Or stopped while removing a committed install's
        // folder, its record already gone.)
        result.what = QStringLiteral("an install that had not begun was discarded");
        result.ok = removeStaging(at, &result.error);
        return result;
    }
    Record record;
    if (damage.isEmpty() && !decodeRecord(bytes, &record))
        damage = bytes.isEmpty() ? QStringLiteral("empty")
                                 : QStringLiteral("incomplete or not an install's record");
    if (damage.isEmpty() && !checkPaths(at, record, &damage, &result.error) && damage.isEmpty()) {
        result.ok = false; // looked at again at the next start
        return result;
    }
    if (!damage.isEmpty())
        return recoverDamaged(at, QStringLiteral("%1: %2").arg(at.shownRecord(), damage));
    if (record.state == stateCommitted) {
        result.what = QStringLiteral("an install that had committed was cleaned up");
        result.ok = removeStaging(at, &result.error);
        return result;
    }
    QString why;
    if (record.state == stateInstalling) {
        if (rollForward(at, record, {}, &result.changed, &why) && commit(at, record, &why)) {
            result.what = QStringLiteral("an interrupted install was completed");
            return result;
        }
    }
    result.ok = undo(at, record, &result.changed, &result.error);
    result.what = QStringLiteral("an interrupted install was undone") +
                  (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'));
    return result;
}

// Adds the files under `root` + "/" + `relative` to `files`, by path
// relative to `root`, without following links.
bool listFolder(const QByteArray& root, const QByteArray& relative, QList<QByteArray>* files,
                QString* error)
{
    const QByteArray folder = relative.isEmpty() ? root : root + '/' + relative;
    DIR* dir = ::opendir(folder.constData());
    if (!dir) {
        *error = QStringLiteral("cannot read %1: %2").arg(QFile::decodeName(folder), systemError());
        return false;
    }
    bool ok = true;
    for (const QByteArray& name : folderEntries(dir)) {
        if (!ok)
            break;
        const QByteArray child = relative.isEmpty() ? name : relative + '/' + name;
        const QString shown = QFile::decodeName(root + '/' + child);
        struct stat info;
        if (::lstat((root + '/' + child).constData(), &info) != 0) {
            *error = QStringLiteral("cannot read %1: %2").arg(shown, systemError());
            ok = false;
        } else if (S_ISLNK(info.st_mode)) {
            *error = QStringLiteral("link in the update: %1").arg(shown);
            ok = false;
        } else if (tooDeep(child, S_ISDIR(info.st_mode))) {
            *error = QStringLiteral("the update goes more than %1 folders deep: %2")
                         .arg(maxUpdateFolders)
                         .arg(shownName(child));
            ok = false;
        } else if (S_ISDIR(info.st_mode)) {
            ok = listFolder(root, child, files, error);
        } else if (!S_ISREG(info.st_mode)) {
            *error = QStringLiteral("not a plain file in the update: %1").arg(shown);
            ok = false;
        } else {
            files->append(child);
        }
    }
    ::closedir(dir);
    return ok;
}

// The files of the update, sorted, relative to `source`.
bool listUpdate(const QString& source, QList<QByteArray>* files, QString* error)
{
    if (!listFolder(native(source), QByteArray(), files, error))
        return false;
    for (const QByteArray& relative : qAsConst(*files)) {
        if (!insideInstallation(relative)) {
            *error = QStringLiteral("the update may not hold %1").arg(shownName(relative));
            return false;
        }
    }
    std::sort(files->begin(), files->end());
    return true;
}

// What the install will do, looked at before anything is copied: a folder
// where a file goes, a file where a folder must be, or a link on the way
// fails it here.
bool planInstall(const Places& at, const QList<QByteArray>& files, Record* record, QString* error)
{
    QSet<QByteArray> looked;
    for (const QByteArray& relative : files) {
        const QList<QByteArray> parts = relative.split('/');
        QByteArray prefix;
        struct stat info;
        for (int i = 0; i + 1 < parts.size(); ++i) {
            prefix += (i == 0 ? QByteArray() : QByteArray("/")) + parts.at(i);
            if (looked.contains(prefix))
                continue;
            looked.insert(prefix);
            const Where where = at.installed(prefix);
            const int found = look(where, &info);
            if (found == ENOENT) {
                record->folders.append(prefix);
            } else if (found != 0) {
                *error =
                    QStringLiteral("cannot look at %1: %2").arg(where.shown, systemError(found));
                return false;
            } else if (S_ISLNK(info.st_mode)) {
                *error = QStringLiteral("%1 is a link, which an update does not go through")
                             .arg(where.shown);
                return false;
            } else if (!S_ISDIR(info.st_mode)) {
                *error = QStringLiteral("%1 is in the way of %2")
                             .arg(shownName(prefix), shownName(relative));
                return false;
            }
        }
        const Where installed = at.installed(relative);
        const int found = look(installed, &info);
        if (found != 0 && found != ENOENT) {
            *error =
                QStringLiteral("cannot look at %1: %2").arg(installed.shown, systemError(found));
            return false;
        }
        if (found == 0 && S_ISDIR(info.st_mode)) {
            *error = QStringLiteral("a folder is where %1 goes").arg(shownName(relative));
            return false;
        }
        record->files.append(Record::File{relative, found == 0});
    }
    return true;
}

// Makes the install's folder and copies the new files into it, each synced,
// and their folders synced, so that a record written after this can count
// on them.
bool stage(const QString& source, Places& at, const Record& record, QString* error)
{
    if (::mkdirat(at.root, stagingName.constData(), 0755) != 0) {
        *error =
            QStringLiteral("cannot create %1: %2").arg(stagingFolder(at.target), systemError());
        return false;
    }
    if (!openStaging(at, error))
        return false;
    const Fd mark(::openat(at.staging.get(), forwardName,
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!mark.valid() || ::mkdirat(at.staging.get(), newName, 0755) != 0) {
        *error =
            QStringLiteral("cannot write in %1: %2").arg(stagingFolder(at.target), systemError());
        return false;
    }
    QSet<QByteArray> folders{QByteArray(), QByteArray(newName)};
    const QByteArray from = native(source);
    for (const Record::File& file : record.files) {
        const Where fresh = at.fresh(file.path);
        for (QByteArray up = parentOf(fresh.relative); !folders.contains(up); up = parentOf(up))
            folders.insert(up);
        if (!copyDurably(from + '/' + file.path, fresh, error))
            return false;
    }
    for (const QByteArray& folder : folders)
        syncFolder(at.staging.get(), folder);
    ::fsync(at.root);
    return true;
}

} // namespace

QString stagingFolder(const QString& target)
{
    return target + QLatin1Char('/') + QString::fromLatin1(stagingName);
}

InstallRecovery recoverInstall(const QString& target, int lockWaitMs)
{
    // Most starts find nothing, and need no lock to see that.
    struct stat info;
    if (::lstat(native(stagingFolder(target)).constData(), &info) != 0)
        return {};
    FolderLock lock(target, lockWaitMs);
    if (!lock.held()) {
        const int error = errno;
        InstallRecovery busy;
        busy.ok = false;
        busy.found = true;
        busy.busy = lock.busy();
        busy.error = busy.busy
                         ? QStringLiteral("%1 is locked by an install that still runs").arg(target)
                         : QStringLiteral("cannot lock %1: %2").arg(target, systemError(error));
        return busy;
    }
    InstallRecovery result = recoverLocked(target, lock.folder());
    result.denied = !result.ok && ::geteuid() != 0 && !mayChange(lock.folder());
    return result;
}

bool installFiles(const QString& source, const QString& target, QString* error,
                  const PlacingCheck& placing)
{
    FolderLock lock(target, installLockWaitMs);
    if (!lock.held()) {
        *error = QStringLiteral("cannot lock %1").arg(target);
        return false;
    }
    const InstallRecovery earlier = recoverLocked(target, lock.folder());
    if (!earlier.ok) {
        *error = QStringLiteral("an earlier install is unfinished: ") + earlier.error;
        return false;
    }

    Places at{target, lock.folder(), Fd()};
    QList<QByteArray> files;
    Record record;
    record.state = stateInstalling;
    if (!listUpdate(source, &files, error) || !planInstall(at, files, &record, error))
        return false;
    QString ignored;
    if (!stage(source, at, record, error) || !writeRecord(at, record, error)) {
        // Only a folder this install made and opened is taken away.
        if (at.staging.valid())
            removeStaging(at, &ignored);
        return false;
    }
    bool changed = false;
    if (!rollForward(at, record, placing, &changed, error)) {
        QString why;
        if (!undo(at, record, &changed, &why))
            *error += QStringLiteral("; not undone, left for the next start: ") + why;
        return false;
    }
    return commit(at, record, error);
}
