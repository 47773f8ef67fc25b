#include "updater/installation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

namespace {

const QString stagingName = QStringLiteral(".brimlet-update");
const QString recordName = QStringLiteral("record");
const QString stateInstalling = QStringLiteral("installing");
const QString stateUndoing = QStringLiteral("undoing");
const QString stateCommitted = QStringLiteral("committed");
constexpr int installLockWaitMs = 30000;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Whether anything (a dangling link included) is at `path`.
bool pathExists(const QString& path)
{
    struct stat info;
    return ::lstat(native(path).constData(), &info) == 0;
}

bool isFolder(const QString& path)
{
    struct stat info;
    return ::stat(native(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRealFolder(const QString& path)
{
    struct stat info;
    return ::lstat(native(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool syncFolder(const QString& path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// rename(2) replaces `to` in one step, which QFile::rename refuses to do.
bool moveOver(const QString& from, const QString& to, QString* error)
{
    if (::rename(native(from).constData(), native(to).constData()) == 0)
        return true;
    *error = QStringLiteral("cannot move %1 to %2: %3").arg(from, to, systemError());
    return false;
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

// A copy that is on the disk when this returns, with the source's access
// bits (never set-user or set-group bits: the updater may run as root).
bool copyDurably(const QString& from, const QString& to, QString* error)
{
    const int in = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *error = QStringLiteral("cannot read %1: %2").arg(from, systemError());
        return false;
    }
    struct stat info;
    const int out = ::fstat(in, &info) == 0 ? ::open(native(to).constData(),
                                                     O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                                            : -1;
    bool ok = out >= 0;
    char buffer[65536];
    while (ok) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = writeAll(out, buffer, got);
    }
    ok = ok && ::fchmod(out, info.st_mode & 0777) == 0 && ::fsync(out) == 0;
    if (!ok)
        *error = QStringLiteral("cannot copy %1: %2").arg(from, systemError());
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    ::close(in);
    return ok;
}

// Written whole or not at all: a temporary file, synced, renamed over the
// record, and the folder synced so that the rename itself is kept.
bool writeFileSafely(const QString& path, const QByteArray& bytes, QString* error)
{
    const QString temporary = path + QStringLiteral(".tmp");
    const int fd =
        ::open(native(temporary).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && writeAll(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    if (!ok) {
        *error = QStringLiteral("cannot write %1: %2").arg(temporary, systemError());
        ::unlink(native(temporary).constData());
        return false;
    }
    if (!moveOver(temporary, path, error))
        return false;
    if (!syncFolder(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("cannot sync the folder of %1: %2").arg(path, systemError());
        return false;
    }
    return true;
}

// One process at a time works on an installation: an updater installing, or
// the program's start-up recovering. flock on the folder itself: no lock
// file to leave behind, and the kernel lets go when the holder is killed.
class FolderLock final
{
public:
    FolderLock(const QString& folder, int waitMs)
    {
        m_fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        QElapsedTimer clock;
        clock.start();
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || clock.elapsed() >= waitMs) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            QThread::msleep(20);
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The record of an install: which files it puts in place, whether each
// replaces one, and the folders it creates (parents first).
struct Record
{
    struct File
    {
        QString path; // relative to the installation
        bool replaces = false;
    };
    QString state;
    QVector<File> files;
    QStringList folders;
};

// A path the record may name: relative, inside the installation, and not
// inside the install's own folder.
bool insideInstallation(const QString& relative)
{
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')))
        return false;
    const QStringList parts = relative.split(QLatin1Char('/'));
    if (parts.first() == stagingName)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

// The record as text, one line each: a heading, the state, "folder <path>"
// and "file <0|1> <path>" (1: it replaces a file), paths percent-encoded,
// and "end" (a record without it is not taken).
const QByteArray recordHeading = "brimlet install record 1";

QByteArray encodePath(const QString& path)
{
    return QFile::encodeName(path).toPercentEncoding("/");
}

QByteArray encodeRecord(const Record& record)
{
    QByteArray text = recordHeading + '\n' + record.state.toUtf8() + '\n';
    for (const QString& folder : record.folders)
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
        const QString path = QFile::decodeName(QByteArray::fromPercentEncoding(line.mid(7)));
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
    QString staging;

    QString installed(const QString& relative) const
    {
        return target + QLatin1Char('/') + relative;
    }
    QString fresh(const QString& relative) const
    {
        return staging + QStringLiteral("/new/") + relative;
    }
    QString kept(const QString& relative) const
    {
        return staging + QStringLiteral("/old/") + relative;
    }
    QString record() const { return staging + QLatin1Char('/') + recordName; }
};

bool writeRecord(const Places& at, const Record& record, QString* error)
{
    return writeFileSafely(at.record(), encodeRecord(record), error);
}

// Removes `path` and, for a folder, everything in it, following no link.
bool removeTree(const QByteArray& path)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return ::unlink(path.constData()) == 0;
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return false;
    bool ok = true;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            ok = removeTree(path + '/' + name) && ok;
    }
    ::closedir(dir);
    return ::rmdir(path.constData()) == 0 && ok;
}

// The install's folder goes, its record last but for the folder itself: a
// stop before that finds the record and cleans up again; a stop after it
// finds an empty folder without one.
bool removeStaging(const Places& at, QString* error)
{
    const QByteArray staging = native(at.staging);
    bool ok = removeTree(staging + "/old") && removeTree(staging + "/new") &&
              removeTree(staging + '/' + native(recordName) + ".tmp") &&
              removeTree(native(at.record())) && removeTree(staging);
    if (!ok)
        *error = QStringLiteral("cannot remove %1: %2").arg(at.staging, systemError());
    return ok;
}

// Each step looks at what is on the disk, so that running it again after a
// stop at any point carries on where it stopped.
bool rollForward(const Places& at, const Record& record, const PlacingCheck& placing, bool* changed,
                 QString* error)
{
    for (const QString& folder : record.folders) {
        const QString path = at.installed(folder);
        if (isRealFolder(path))
            continue;
        if (::mkdir(native(path).constData(), 0755) != 0) {
            *error = QStringLiteral("cannot create %1: %2").arg(path, systemError());
            return false;
        }
        *changed = true;
    }
    for (const Record::File& file : record.files) {
        const QString installed = at.installed(file.path);
        const QString fresh = at.fresh(file.path);
        const QString kept = at.kept(file.path);
        if (!pathExists(fresh)) {
            if (pathExists(installed))
                continue; // in place before the stop
            *error = QStringLiteral("%1 is neither waiting nor in place").arg(file.path);
            return false;
        }
        if (placing && !placing(file.path)) {
            *error = QStringLiteral("stopped before %1").arg(file.path);
            return false;
        }
        if (file.replaces && !pathExists(kept)) {
            QDir().mkpath(QFileInfo(kept).absolutePath());
            if (!moveOver(installed, kept, error))
                return false;
            *changed = true;
        }
        if (!moveOver(fresh, installed, error))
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
        const QString installed = at.installed(file.path);
        QString why;
        if (file.replaces) {
            if (!pathExists(at.kept(file.path)))
                continue; // never moved aside
            if (moveOver(at.kept(file.path), installed, &why)) {
                *changed = true;
                continue;
            }
        } else {
            if (pathExists(at.fresh(file.path)) || !pathExists(installed))
                continue; // never put in place
            if (::unlink(native(installed).constData()) == 0) {
                *changed = true;
                continue;
            }
            why = QStringLiteral("cannot remove %1: %2").arg(installed, systemError());
        }
        if (ok)
            *error = why;
        ok = false;
    }
    for (int i = record.folders.size() - 1; i >= 0; --i) {
        if (::rmdir(native(at.installed(record.folders.at(i))).constData()) == 0)
            *changed = true;
    }
    return ok;
}

// The renames in the installation reach the disk before a record that
// counts on them.
void syncInstallation(const Places& at, const Record& record)
{
    QSet<QString> folders{at.target};
    for (const Record::File& file : record.files)
        folders.insert(QFileInfo(at.installed(file.path)).absolutePath());
    for (const QString& folder : folders)
        syncFolder(folder);
}

bool commit(const Places& at, Record record, QString* error)
{
    syncInstallation(at, record);
    record.state = stateCommitted;
    return writeRecord(at, record, error) && removeStaging(at, error);
}

// Undoes an install after the record was written.
bool undo(const Places& at, Record record, bool* changed, QString* error)
{
    if (record.state != stateUndoing) {
        record.state = stateUndoing;
        if (!writeRecord(at, record, error))
            return false;
    }
    if (!rollBack(at, record, changed, error))
        return false;
    syncInstallation(at, record);
    return removeStaging(at, error);
}

InstallRecovery recoverLocked(const QString& target)
{
    InstallRecovery result;
    const Places at{target, stagingFolder(target)};
    if (!pathExists(at.staging))
        return result;
    result.found = true;
    if (!pathExists(at.record())) {
        // Stopped while copying the new files: the installation itself was
        // not touched. (Or stopped while removing a committed install's
        // folder, its record already gone.)
        result.what = QStringLiteral("an install that had not begun was discarded");
        result.ok = removeStaging(at, &result.error);
        return result;
    }
    QFile file(at.record());
    Record record;
    if (!file.open(QIODevice::ReadOnly) || !decodeRecord(file.readAll(), &record)) {
        result.ok = false;
        result.error = QStringLiteral("unreadable record %1").arg(at.record());
        return result;
    }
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
bool listFolder(const QByteArray& root, const QByteArray& relative, QStringList* files,
                QString* error)
{
    const QByteArray folder = relative.isEmpty() ? root : root + '/' + relative;
    DIR* dir = ::opendir(folder.constData());
    if (!dir) {
        *error = QStringLiteral("cannot read %1: %2").arg(QFile::decodeName(folder), systemError());
        return false;
    }
    bool ok = true;
    while (ok) {
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray child = relative.isEmpty() ? name : relative + '/' + name;
        const QString shown = QFile::decodeName(root + '/' + child);
        struct stat info;
        if (::lstat((root + '/' + child).constData(), &info) != 0) {
            *error = QStringLiteral("cannot read %1: %2").arg(shown, systemError());
            ok = false;
        } else if (S_ISLNK(info.st_mode)) {
            *error = QStringLiteral("link in the update: %1").arg(shown);
            ok = false;
        } else if (S_ISDIR(info.st_mode)) {
            ok = listFolder(root, child, files, error);
        } else if (!S_ISREG(info.st_mode)) {
            *error = QStringLiteral("not a plain file in the update: %1").arg(shown);
            ok = false;
        } else {
            files->append(QFile::decodeName(child));
        }
    }
    ::closedir(dir);
    return ok;
}

// The files of the update, sorted, relative to `source`.
bool listUpdate(const QString& source, QStringList* files, QString* error)
{
    if (!listFolder(native(source), QByteArray(), files, error))
        return false;
    for (const QString& relative : qAsConst(*files)) {
        if (!insideInstallation(relative)) {
            *error = QStringLiteral("the update may not hold %1").arg(relative);
            return false;
        }
    }
    files->sort();
    return true;
}

// What the install will do, looked at before anything is copied: a folder
// where a file goes, or a file where a folder must be, fails it here.
bool planInstall(const Places& at, const QStringList& files, Record* record, QString* error)
{
    QSet<QString> looked;
    for (const QString& relative : files) {
        const QStringList parts = relative.split(QLatin1Char('/'));
        QString prefix;
        for (int i = 0; i + 1 < parts.size(); ++i) {
            prefix += (i == 0 ? QString() : QStringLiteral("/")) + parts.at(i);
            if (looked.contains(prefix))
                continue;
            looked.insert(prefix);
            const QString path = at.installed(prefix);
            if (!pathExists(path)) {
                record->folders.append(prefix);
            } else if (!isFolder(path)) {
                *error = QStringLiteral("%1 is in the way of %2").arg(prefix, relative);
                return false;
            }
        }
        const QString installed = at.installed(relative);
        if (isRealFolder(installed)) {
            *error = QStringLiteral("a folder is where %1 goes").arg(relative);
            return false;
        }
        record->files.append(Record::File{relative, pathExists(installed)});
    }
    return true;
}

// Copies the new files into the install's folder, each synced, and their
// folders synced, so that a record written after this can count on them.
bool stage(const QString& source, const Places& at, const Record& record, QString* error)
{
    if (::mkdir(native(at.staging).constData(), 0755) != 0) {
        *error = QStringLiteral("cannot create %1: %2").arg(at.staging, systemError());
        return false;
    }
    QSet<QString> folders{at.staging, at.staging + QStringLiteral("/new")};
    for (const Record::File& file : record.files) {
        const QString fresh = at.fresh(file.path);
        const QString folder = QFileInfo(fresh).absolutePath();
        if (!QDir().mkpath(folder)) {
            *error = QStringLiteral("cannot create %1").arg(folder);
            return false;
        }
        for (QString up = folder; !folders.contains(up); up = QFileInfo(up).absolutePath())
            folders.insert(up);
        if (!copyDurably(source + QLatin1Char('/') + file.path, fresh, error))
            return false;
    }
    for (const QString& folder : folders)
        syncFolder(folder);
    syncFolder(at.target);
    return true;
}

} // namespace

QString stagingFolder(const QString& target)
{
    return target + QLatin1Char('/') + stagingName;
}

InstallRecovery recoverInstall(const QString& target, int lockWaitMs)
{
    // Most starts find nothing, and need no lock to see that.
    if (!pathExists(stagingFolder(target)))
        return {};
    FolderLock lock(target, lockWaitMs);
    if (!lock.held()) {
        InstallRecovery busy;
        busy.ok = false;
        busy.found = true;
        busy.error = QStringLiteral("%1 is locked by an install that still runs").arg(target);
        return busy;
    }
    return recoverLocked(target);
}

bool installFiles(const QString& source, const QString& target, QString* error,
                  const PlacingCheck& placing)
{
    FolderLock lock(target, installLockWaitMs);
    if (!lock.held()) {
        *error = QStringLiteral("cannot lock %1").arg(target);
        return false;
    }
    const InstallRecovery earlier = recoverLocked(target);
    if (!earlier.ok) {
        *error = QStringLiteral("an earlier install is unfinished: ") + earlier.error;
        return false;
    }

    const Places at{target, stagingFolder(target)};
    QStringList files;
    Record record;
    record.state = stateInstalling;
    if (!listUpdate(source, &files, error) || !planInstall(at, files, &record, error))
        return false;
    QString ignored;
    if (!stage(source, at, record, error) || !writeRecord(at, record, error)) {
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
