#include "updater/invoker_p.h"

#include "updater/folderentries_p.h"
#include "updater/processplace_p.h"
#include "updater/processstate_p.h"
#include "updater/removal_p.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString systemError(int code = errno)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

uid_t uidFromEnvironment(const char* name)
{
    bool ok = false;
    const uint uid = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? uid_t(uid) : 0;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// False at the end of the stream before `size` bytes came.
bool readAll(int fd, char* data, size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= size_t(got);
    }
    return true;
}

// Whether `fd` has something to read, or its end, before `deadline`.
bool readable(int fd, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const qint64 left = deadline.remainingTime();
        const int polled = ::poll(&ready, 1, left < 0 ? -1 : int(std::min<qint64>(left, INT_MAX)));
        if (polled < 0 && errno == EINTR)
            continue;
        return polled > 0;
    }
}

// What comes until the end, or until `deadline`.
QByteArray readToEnd(int fd, const QDeadlineTimer& deadline = QDeadlineTimer::Forever)
{
    QByteArray bytes;
    char buffer[4096];
    while (readable(fd, deadline)) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, int(got));
    }
    return bytes;
}

// Descriptors of this process's staging folders, locked while it runs.
std::vector<int> stagingLocks;

// All of the user's ids and groups, with no way back to root.
bool dropTo(const Invoker& invoker)
{
    return ::setgroups(invoker.groups.size(), invoker.groups.data()) == 0 &&
           ::setresgid(invoker.gid, invoker.gid, invoker.gid) == 0 &&
           ::setresuid(invoker.uid, invoker.uid, invoker.uid) == 0 && ::getuid() == invoker.uid &&
           ::geteuid() == invoker.uid && ::getegid() == invoker.gid && ::setuid(0) != 0;
}

// Runs `work` in a child process with the user's rights, handing it one end
// of a socket; the other end is `*channel`. The updater has a single thread,
// so the child may allocate and use Qt's plain classes. It ends with _exit:
// what it allocated is no leak to report. With `callersPlace` it runs where
// and as the caller ran (which takes root), else where the updater runs.
pid_t startChild(const Invoker& invoker, const std::function<int(int)>& work, int* channel,
                 bool callersPlace = false)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pair[0]);
        // A child the user stops must not keep our staging folders locked.
        for (const int lock : stagingLocks)
            ::close(lock);
        if (callersPlace)
            restoreCallersPlace();
        if (!dropTo(invoker)) {
            const QByteArray why = "cannot take the rights of user " + invoker.name;
            writeAll(pair[1], why.constData(), size_t(why.size()));
            ::_exit(126);
        }
        restoreCallersUmask();
        ::_exit(work(pair[1]));
    }
    ::close(pair[1]);
    if (pid < 0) {
        ::close(pair[0]);
        return -1;
    }
    *channel = pair[0];
    return pid;
}

// The child's exit code, or -1 when it was killed. The user can stop it or
// keep it waiting: one still there at `deadline` is killed, and `late` set.
int finishChild(pid_t pid, const QDeadlineTimer& deadline, bool* late = nullptr)
{
    int status = 0;
    int pauseMs = 1;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            break;
        if (ended < 0 && errno != EINTR)
            return -1;
        if (deadline.hasExpired()) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            if (late)
                *late = true;
            return -1;
        }
        const qint64 left = std::max<qint64>(deadline.remainingTime(), 1);
        ::usleep(useconds_t(std::min<qint64>(pauseMs, left)) * 1000);
        pauseMs = std::min(pauseMs * 2, 20);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QString lateError(int boundMs)
{
    return QStringLiteral("the user's process did not end within %1 s and was ended")
        .arg(boundMs / 1000.0);
}

bool runInChild(const Invoker& invoker, const std::function<QString()>& work, QString* error,
                int boundMs, bool callersPlace)
{
    const QDeadlineTimer deadline(boundMs);
    int channel = -1;
    const pid_t pid = startChild(
        invoker,
        [&work](int out) {
            const QByteArray why = work().toUtf8();
            return why.isEmpty() || writeAll(out, why.constData(), size_t(why.size())) ? 0 : 1;
        },
        &channel, callersPlace);
    if (pid < 0) {
        *error = QStringLiteral("cannot start a process as the user: %1").arg(systemError());
        return false;
    }
    const QString message = QString::fromUtf8(readToEnd(channel, deadline));
    ::close(channel);
    bool late = false;
    const int code = finishChild(pid, deadline, &late);
    if (late) {
        *error = lateError(boundMs);
        return false;
    }
    if (code == 0 && message.isEmpty())
        return true;
    *error =
        message.isEmpty() ? QStringLiteral("the user's process failed (%1)").arg(code) : message;
    return false;
}

} // namespace

bool runAsUser(const Invoker& invoker, const std::function<QString()>& work, QString* error,
               int boundMs)
{
    return runInChild(invoker, work, error, boundMs, false);
}

namespace {

bool sendFd(int channel, int fd)
{
    char byte = 'F';
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    return ::sendmsg(channel, &message, MSG_NOSIGNAL) == 1;
}

// The descriptor sent, or -1 with the text sent in its place in `text`;
// -1 too when nothing came before `deadline`.
int receiveFd(int channel, QByteArray* text, const QDeadlineTimer& deadline)
{
    if (!readable(channel, deadline))
        return -1;
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got;
    while ((got = ::recvmsg(channel, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    int fd = -1;
    for (cmsghdr* header = got > 0 ? CMSG_FIRSTHDR(&message) : nullptr; header;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS)
            std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    }
    if (fd < 0 && got > 0)
        *text = QByteArray(1, byte) + readToEnd(channel, deadline);
    return fd;
}

// The update's copy goes from the user's child to root as a stream of
// entries: a kind, a length-prefixed relative path, and for a file its
// access bits and its bytes in length-prefixed chunks up to an empty one.
// An error ends it with its text, a good copy with the end mark.
constexpr char folderEntry = 'D';
constexpr char fileEntry = 'F';
constexpr char failedEntry = 'E';
constexpr char endEntry = 'Z';
constexpr quint32 chunkSize = 65536;

QString tooDeepError(const QString& relative)
{
    return QStringLiteral("the update goes more than %1 folders deep: %2")
        .arg(maxUpdateFolders)
        .arg(relative);
}

bool sendField(int out, const QByteArray& bytes)
{
    const quint32 size = quint32(bytes.size());
    return writeAll(out, reinterpret_cast<const char*>(&size), sizeof size) &&
           writeAll(out, bytes.constData(), size);
}

bool sendEntry(int out, char kind, const QByteArray& text)
{
    return writeAll(out, &kind, 1) && sendField(out, text);
}

bool sendFile(int out, int fd, const QByteArray& relative, mode_t mode)
{
    const quint32 bits = quint32(mode & 0777);
    if (!sendEntry(out, fileEntry, relative) ||
        !writeAll(out, reinterpret_cast<const char*>(&bits), sizeof bits))
        return false;
    static char buffer[chunkSize];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (!sendField(out, QByteArray::fromRawData(buffer, int(got))))
            return false;
        if (got == 0)
            return true;
    }
}

// Sends the folder `dirFd` (which this takes over) with everything in it,
// as `relative` under the update; `source` names it in errors.
bool sendFolder(int out, int dirFd, const QByteArray& relative, const QByteArray& source,
                QString* error)
{
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        const QByteArray folder = relative.isEmpty() ? source : source + '/' + relative;
        *error = QStringLiteral("cannot read %1: %2").arg(QFile::decodeName(folder), systemError());
        ::close(dirFd);
        return false;
    }
    bool ok = true;
    for (const QByteArray& name : folderEntries(dir)) {
        if (!ok)
            break;
        const QByteArray child = relative.isEmpty() ? name : relative + '/' + name;
        const QString shown = QFile::decodeName(source + '/' + child);
        // What failed, with the system's reason where there is one.
        const auto failed = [&](const char* what, bool withReason = true) {
            const QString reason = systemError();
            *error = withReason
                         ? QStringLiteral("%1 %2: %3").arg(QLatin1String(what), shown, reason)
                         : QStringLiteral("%1: %2").arg(QLatin1String(what), shown);
            ok = false;
        };
        struct stat info;
        if (::fstatat(::dirfd(dir), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            failed("cannot read");
        } else if (S_ISLNK(info.st_mode)) {
            failed("link in the update", false);
        } else if (tooDeep(child, S_ISDIR(info.st_mode))) {
            *error = tooDeepError(QFile::decodeName(child));
            ok = false;
        } else if (S_ISDIR(info.st_mode)) {
            const int fd = ::openat(::dirfd(dir), name.constData(),
                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                failed("cannot read");
            } else if (!sendEntry(out, folderEntry, child)) {
                failed("cannot pass on");
                ::close(fd);
            } else {
                ok = sendFolder(out, fd, child, source, error);
            }
        } else if (!S_ISREG(info.st_mode)) {
            failed("not a plain file in the update", false);
        } else {
            // Non-blocking: a pipe put in the file's place must not hold us.
            const int fd = ::openat(::dirfd(dir), name.constData(),
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 || ::fstat(fd, &info) != 0)
                failed("cannot read");
            else if (!S_ISREG(info.st_mode))
                failed("not a plain file in the update", false);
            else if (!sendFile(out, fd, child, info.st_mode))
                failed("cannot copy");
            if (fd >= 0)
                ::close(fd);
        }
    }
    ::closedir(dir);
    return ok;
}

// In the user's child.
int sendUpdate(int out, const QByteArray& source)
{
    QString error;
    const int fd = ::open(source.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        error = QStringLiteral("cannot read %1: %2").arg(QFile::decodeName(source), systemError());
    if (fd >= 0 && sendFolder(out, fd, QByteArray(), source, &error))
        return writeAll(out, &endEntry, 1) ? 0 : 1;
    sendEntry(out, failedEntry, error.toUtf8());
    return 1;
}

// The user's child as root reads it: it may stop sending at any time, and
// is given up when it sends nothing for `stallMs`, or when the whole copy
// takes longer than `totalMs` however it paces what it sends.
class ChildStream final
{
public:
    ChildStream(int fd, int stallMs, int totalMs)
        : m_fd(fd), m_stallMs(stallMs), m_totalMs(totalMs), m_deadline(totalMs)
    {}

    // False at the end of the stream before `size` bytes came, on an
    // error, or when the child stalled or the copy ran out of time.
    bool read(char* data, size_t size)
    {
        while (size > 0) {
            const qint64 left = m_deadline.remainingTime();
            if (left == 0) {
                m_late = true;
                return false;
            }
            const bool lastWait = left < m_stallMs;
            pollfd ready{m_fd, POLLIN, 0};
            const int polled = ::poll(&ready, 1, lastWait ? int(left) : m_stallMs);
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled == 0) {
                m_late = lastWait;
                m_stalled = !lastWait;
            }
            if (polled <= 0)
                return false;
            const ssize_t got = ::read(m_fd, data, size);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            data += got;
            size -= size_t(got);
        }
        return true;
    }

    bool field(QByteArray* bytes, quint32 limit)
    {
        quint32 size = 0;
        if (!read(reinterpret_cast<char*>(&size), sizeof size) || size > limit)
            return false;
        bytes->resize(int(size));
        return read(bytes->data(), size);
    }

    bool stalled() const { return m_stalled; }
    bool late() const { return m_late; }
    int stallMs() const { return m_stallMs; }
    int totalMs() const { return m_totalMs; }

private:
    int m_fd;
    int m_stallMs;
    int m_totalMs;
    QDeadlineTimer m_deadline;
    bool m_stalled = false;
    bool m_late = false;
};

// A path the copy may write: relative, and no part of it leaves the folder.
bool plainRelative(const QByteArray& path)
{
    if (path.isEmpty() || path.contains('\0'))
        return false;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty() || part == "." || part == "..")
            return false;
    }
    return true;
}

// What a file or folder takes on the disk at least, whatever its size.
constexpr qint64 blockSize = 4096;

// Whether `size` more bytes and `entries` more files or folders fit on the
// file system of `folder` with what `limits` keeps free there. Counted in
// what a user may fill: root's own reserve is not the copy's either.
bool fitsOnDisk(const QByteArray& folder, qint64 size, qint64 entries, const CopyLimits& limits)
{
    struct statvfs disk;
    if (::statvfs(folder.constData(), &disk) != 0)
        return false;
    const qint64 block = qint64(disk.f_frsize);
    const qint64 keep = limits.keepFree >= 0
                            ? limits.keepFree
                            : std::min(qint64(disk.f_blocks) * block / 10, qint64(256) << 20);
    if (qint64(disk.f_bavail) * block - size < keep)
        return false;
    // A file system that counts no entries (f_files 0) has no bound on them.
    if (disk.f_files == 0)
        return true;
    const qint64 keepEntries = limits.keepFreeEntries >= 0
                                   ? limits.keepFreeEntries
                                   : std::min(qint64(disk.f_files) / 10, qint64(65536));
    return qint64(disk.f_favail) - entries >= keepEntries;
}

// In root's process: what the user's child sends is taken as it comes from
// anyone, and written only inside `staging`, which only root can change. It
// stops at the first thing that fails, with no more read.
bool receiveUpdate(ChildStream& in, const QByteArray& staging, const CopyLimits& limits,
                   QString* error)
{
    const auto brokenOff = [&] {
        *error = in.stalled()
                     ? QStringLiteral("the copy of the update stopped: nothing came for %1 s")
                           .arg(in.stallMs() / 1000.0)
                 : in.late() ? QStringLiteral("the copy of the update took more than %1 s")
                                   .arg(in.totalMs() / 1000.0)
                             : QStringLiteral("the copy of the update broke off");
        return false;
    };
    qint64 total = 0;
    // Takes `size` more bytes (and `entries` more files or folders) for the
    // copy, if it may have them.
    const auto reserve = [&](qint64 size, qint64 entries) {
        total += size;
        if (total > limits.maxBytes) {
            *error = QStringLiteral("the update is larger than %1 MB, more than an update may be")
                         .arg(limits.maxBytes / double(1 << 20), 0, 'f', 1);
            return false;
        }
        if (!fitsOnDisk(staging, size, entries, limits)) {
            *error = QStringLiteral("not enough free space for the update in %1")
                         .arg(QFile::decodeName(staging));
            return false;
        }
        return true;
    };
    QByteArray buffer;
    for (;;) {
        char kind = 0;
        QByteArray text;
        if (!in.read(&kind, 1) || (kind != endEntry && !in.field(&text, 1 << 16)))
            return brokenOff();
        if (kind == endEntry)
            return true;
        if (kind == failedEntry) {
            *error = QString::fromUtf8(text);
            return false;
        }
        if ((kind != folderEntry && kind != fileEntry) || !plainRelative(text))
            return brokenOff();
        if (tooDeep(text, kind == folderEntry)) {
            *error = tooDeepError(QFile::decodeName(text));
            return false;
        }
        if (!reserve(blockSize, 1))
            return false;
        const QByteArray path = staging + '/' + text;
        if (kind == folderEntry) {
            if (::mkdir(path.constData(), 0700) != 0) {
                *error = QStringLiteral("cannot create %1: %2")
                             .arg(QFile::decodeName(path), systemError());
                return false;
            }
            continue;
        }
        quint32 bits = 0;
        if (!in.read(reinterpret_cast<char*>(&bits), sizeof bits))
            return brokenOff();
        const int fd =
            ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            *error =
                QStringLiteral("cannot create %1: %2").arg(QFile::decodeName(path), systemError());
            return false;
        }
        bool ok = true;
        for (;;) {
            if (!in.field(&buffer, chunkSize)) {
                ok = brokenOff();
                break;
            }
            if (buffer.isEmpty())
                break;
            if (!reserve(buffer.size(), 0)) {
                ok = false;
                break;
            }
            if (!writeAll(fd, buffer.constData(), size_t(buffer.size()))) {
                *error = QStringLiteral("cannot write %1: %2")
                             .arg(QFile::decodeName(path), systemError());
                ok = false;
                break;
            }
        }
        if (ok && ::fchmod(fd, mode_t(bits & 0777)) != 0) {
            *error =
                QStringLiteral("cannot write %1: %2").arg(QFile::decodeName(path), systemError());
            ok = false;
        }
        if (::close(fd) != 0 && ok) {
            *error =
                QStringLiteral("cannot write %1: %2").arg(QFile::decodeName(path), systemError());
            ok = false;
        }
        if (!ok)
            return false;
    }
}

constexpr char stagingPrefix[] = "brimlet-update-";

// A name mkdtemp gives a staging folder.
bool isStagingName(const QByteArray& name)
{
    const int prefix = int(sizeof stagingPrefix) - 1;
    if (name.size() != prefix + 6 || !name.startsWith(stagingPrefix))
        return false;
    return std::all_of(name.cbegin() + prefix, name.cend(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Removes the staging folders of updaters that were killed: root's own
// folders of that name whose lock no running updater holds. Whatever else
// is in `rootFd` (anyone may make things there) is left alone.
void removeLeftovers(int rootFd)
{
    const int listFd = ::dup(rootFd);
    DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    const QList<QByteArray> names = folderEntries(dir);
    ::closedir(dir);
    for (const QByteArray& name : names) {
        struct stat seen;
        if (!isStagingName(name) ||
            ::fstatat(rootFd, name.constData(), &seen, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(seen.st_mode) || seen.st_uid != 0)
            continue;
        const int fd =
            ::openat(rootFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Only root can rename or remove root's folder in a sticky folder:
        // the one locked here is still the one removed.
        struct stat opened;
        if (::fstat(fd, &opened) == 0 && opened.st_dev == seen.st_dev &&
            opened.st_ino == seen.st_ino && opened.st_uid == 0 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            QString ignored;
            removeEntry(rootFd, name, name, &ignored);
        }
        ::close(fd);
    }
}

} // namespace

Elevation findInvoker(const QString& source, Invoker* invoker, QString* error)
{
    if (::geteuid() != 0)
        return Elevation::None;
    // Who asked for root: the real user when that is not root (a set-user-id
    // start); else the user pkexec names (it sets the variable itself, the
    // user cannot choose it); else, for any other way to root, the owner of
    // the update's folder, who can change it as we read it. None of them:
    // root runs it on root's own folders.
    uid_t uid = ::getuid();
    if (uid == 0)
        uid = uidFromEnvironment("PKEXEC_UID");
    struct stat info;
    if (uid == 0 && ::lstat(native(source).constData(), &info) == 0)
        uid = info.st_uid;
    if (uid == 0)
        return Elevation::None;

    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(size > 0 ? int(size) : 16384, '\0');
    passwd entry;
    passwd* found = nullptr;
    while (::getpwuid_r(uid, &entry, buffer.data(), size_t(buffer.size()), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found) {
        *error =
            QStringLiteral("started as administrator for user id %1, which names no user").arg(uid);
        return Elevation::UnknownUser;
    }
    invoker->uid = uid;
    invoker->gid = entry.pw_gid;
    invoker->name = entry.pw_name;
    invoker->home = entry.pw_dir;
    int count = 32;
    invoker->groups.resize(size_t(count));
    // On a short list getgrouplist says how long it must be.
    while (::getgrouplist(entry.pw_name, entry.pw_gid, invoker->groups.data(), &count) < 0)
        invoker->groups.resize(std::max(size_t(count), invoker->groups.size() * 2));
    invoker->groups.resize(size_t(count));
    return Elevation::ForUser;
}

int openLog(const QString& path, QString* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Non-blocking: opening a pipe put in its place must not hold us.
    const int fd = ::open(
        native(path).constData(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        *error = QStringLiteral("cannot open the log %1: %2").arg(path, systemError());
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = QStringLiteral("the log %1 is not a plain file").arg(path);
        ::close(fd);
        return -1;
    }
    return fd;
}

int openLogAsUser(const Invoker& invoker, const QString& path, QString* error, int boundMs)
{
    const int fd = receiveFileFromUser(
        invoker,
        [&path](int out) {
            QString why;
            const int fd = openLog(path, &why);
            if (fd >= 0)
                return sendFd(out, fd) ? 0 : 1;
            const QByteArray text = why.toUtf8();
            writeAll(out, text.constData(), size_t(text.size()));
            return 1;
        },
        error, boundMs);
    if (fd < 0 && error->isEmpty())
        *error = QStringLiteral("cannot open the log %1").arg(path);
    return fd;
}

int receiveFileFromUser(const Invoker& invoker, const std::function<int(int)>& send, QString* error,
                        int boundMs)
{
    const QDeadlineTimer deadline(boundMs);
    error->clear();
    int channel = -1;
    const pid_t pid = startChild(invoker, send, &channel);
    if (pid < 0) {
        *error = QStringLiteral("cannot start a process as the user: %1").arg(systemError());
        return -1;
    }
    QByteArray text;
    int fd = receiveFd(channel, &text, deadline);
    ::close(channel);
    struct stat info;
    const bool plainFile = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    bool late = false;
    if ((finishChild(pid, deadline, &late) != 0 || !plainFile) && fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (late)
        *error = lateError(boundMs);
    else if (fd < 0)
        *error = QString::fromUtf8(text);
    return fd;
}

QString makeStaging(QString* error, const QString& root)
{
    // On a disk, as an update may be large; and in a sticky folder, where
    // no one but root can move or remove what root made.
    const QByteArray folder = native(root);
    const int rootFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) {
        *error = QStringLiteral("cannot create a folder for the update: %1").arg(systemError());
        return QString();
    }
    removeLeftovers(rootFd);
    QString made;
    // Another updater's clean-up may take a folder made here before it is
    // locked: then it is gone, and another is made.
    for (int attempt = 0; attempt < 5 && made.isEmpty(); ++attempt) {
        QByteArray path = folder + '/' + stagingPrefix + "XXXXXX";
        if (!::mkdtemp(path.data())) {
            *error = QStringLiteral("cannot create a folder for the update: %1").arg(systemError());
            break;
        }
        const QByteArray name = path.mid(folder.size() + 1);
        const int fd =
            ::openat(rootFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info;
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &info) == 0 &&
            info.st_nlink > 0 && info.st_uid == ::geteuid()) {
            stagingLocks.push_back(fd);
            made = QFile::decodeName(path);
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
    if (made.isEmpty() && error->isEmpty())
        *error = QStringLiteral("cannot create a folder for the update: it was taken away");
    ::close(rootFd);
    return made;
}

bool copyUpdateAsUser(const Invoker& invoker, const QString& source, const QString& staging,
                      QString* error, const CopyLimits& limits)
{
    const QByteArray from = native(source);
    return receiveUpdateFromUser(
        invoker, [&from](int out) { return sendUpdate(out, from); }, staging, limits, error);
}

bool receiveUpdateFromUser(const Invoker& invoker, const std::function<int(int)>& send,
                           const QString& staging, const CopyLimits& limits, QString* error)
{
    int channel = -1;
    const pid_t pid = startChild(invoker, send, &channel);
    if (pid < 0) {
        *error = QStringLiteral("cannot start a process as the user: %1").arg(systemError());
        return false;
    }
    ChildStream in(channel, limits.stallMs, limits.totalMs);
    QString why;
    bool ok = receiveUpdate(in, native(staging), limits, &why);
    // After its end mark the child ends, which closes its side.
    char more = 0;
    if (ok && (in.read(&more, 1) || in.stalled() || in.late())) {
        ok = false;
        why = in.stalled() || in.late() ? QStringLiteral("the copy of the update did not end")
                                        : QStringLiteral("the copy of the update broke off");
    }
    // A child given up on may be stopped or still reading: it goes. It is
    // not reaped yet, so its number still names it.
    if (!ok)
        ::kill(pid, SIGKILL);
    ::close(channel);
    const int code = finishChild(pid, QDeadlineTimer(limits.stallMs));
    if (ok && code != 0) {
        ok = false;
        why = QStringLiteral("the copy of the update failed (%1)").arg(code);
    }
    if (!ok)
        *error = why;
    return ok;
}

bool removeTree(const QString& path, QString* error)
{
    const QByteArray clean = native(QDir::cleanPath(path));
    const int slash = clean.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? "." : slash == 0 ? "/" : clean.left(slash);
    const QByteArray name = clean.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..") {
        *error = QStringLiteral("will not remove %1").arg(path);
        return false;
    }
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("cannot remove %1: %2").arg(path, systemError());
        return false;
    }
    error->clear();
    const bool ok = removeEntry(fd, name, clean, error);
    ::close(fd);
    return ok;
}

bool removeTreeAsUser(const Invoker& invoker, const QString& path, QString* error, int boundMs)
{
    return runAsUser(
        invoker,
        [&path] {
            QString why;
            return removeTree(path, &why) ? QString() : why;
        },
        error, boundMs);
}

QList<QByteArray> sessionEnvironment(const Invoker& invoker, qint64 pid)
{
    QList<QByteArray> session;
    if (pid <= 0)
        return session;
    // Read through the process's own folder: should it end and its number
    // go to another process meanwhile, the read fails instead of reading
    // that one.
    const QByteArray path = "/proc/" + QByteArray::number(pid);
    const int dirFd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return session;
    const auto theUsers = [&] {
        struct stat info;
        return ::fstat(dirFd, &info) == 0 && info.st_uid == invoker.uid;
    };
    QByteArray environment;
    if (theUsers()) {
        const int fd = ::openat(dirFd, "environ", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            environment = readToEnd(fd);
            ::close(fd);
        }
    }
    // It may have become another user's program since.
    if (!theUsers())
        environment.clear();
    ::close(dirFd);

    for (const char* name : sessionNames) {
        const QByteArray prefix = QByteArray(name) + '=';
        for (const QByteArray& entry : environment.split('\0')) {
            if (!entry.startsWith(prefix))
                continue;
            // The first one, as getenv takes it.
            const QByteArray value = entry.mid(prefix.size());
            const bool plain = std::none_of(value.cbegin(), value.cend(),
                                            [](char c) { return uchar(c) < 0x20 || c == 0x7f; });
            if (plain && !value.isEmpty() && value.size() <= 4096)
                session.append(entry);
            break;
        }
    }
    return session;
}

bool startAsUser(const Invoker& invoker, const QString& program, const QString& workDir,
                 QString* error, int boundMs)
{
    // Everything the exec needs is made here, before the forks.
    const QByteArray file = native(program);
    const QByteArray folder = native(workDir);
    QList<QByteArray> replaced{"HOME=", "USER=", "LOGNAME="};
    for (const QByteArray& entry : invoker.session)
        replaced.append(entry.left(entry.indexOf('=') + 1));
    QList<QByteArray> environment;
    for (char** variable = environ; *variable; ++variable) {
        const QByteArray entry(*variable);
        if (std::none_of(replaced.cbegin(), replaced.cend(),
                         [&entry](const QByteArray& name) { return entry.startsWith(name); }))
            environment.append(entry);
    }
    environment << "HOME=" + invoker.home << "USER=" + invoker.name << "LOGNAME=" + invoker.name
                << invoker.session;
    std::vector<char*> envp;
    for (QByteArray& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(file.constData()), nullptr};

    return runInChild(
        invoker,
        [&] {
            // The program's own process is a grandchild, left to init when
            // this child ends. A pipe that closes on exec tells whether
            // the exec happened.
            int execPipe[2];
            if (::pipe2(execPipe, O_CLOEXEC) != 0)
                return QStringLiteral("cannot start %1: %2").arg(program, systemError());
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(execPipe[0]);
                restoreCallersState();
                ::setsid();
                if (::chdir(folder.constData()) == 0)
                    ::execvpe(file.constData(), argv, envp.data());
                const int code = errno;
                writeAll(execPipe[1], reinterpret_cast<const char*>(&code), sizeof code);
                ::_exit(127);
            }
            int code = errno;
            ::close(execPipe[1]);
            const bool failed =
                pid < 0 || readAll(execPipe[0], reinterpret_cast<char*>(&code), sizeof code);
            ::close(execPipe[0]);
            return failed ? QStringLiteral("cannot start %1: %2").arg(program, systemError(code))
                          : QString();
        },
        error, boundMs, true);
}
