#include "updater/removal_p.h"

#include "updater/folderentries_p.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A folder on the way down: its name in the one above, which file it is,
// and the folders in it still to remove (its other entries went when it was
// entered).
struct Level
{
    QByteArray name;
    dev_t device;
    ino_t inode;
    QList<QByteArray> folders;
    bool kept; // something in it stays
};

class Removal final
{
public:
    Removal(int top, const QByteArray& shown, QString* error)
        : m_top(top), m_shown(shown), m_error(error)
    {}
    ~Removal()
    {
        if (m_current >= 0)
            ::close(m_current);
    }
    Removal(const Removal&) = delete;
    Removal& operator=(const Removal&) = delete;

    bool run(const QByteArray& name, const struct stat& seen);

private:
    // The path of `name` in the deepest folder (of the top one, before it
    // was entered), as the error shows it.
    QByteArray pathOf(const QByteArray& name) const
    {
        if (m_levels.empty())
            return m_shown;
        QByteArray path = m_shown;
        for (size_t i = 1; i < m_levels.size(); ++i)
            path += '/' + m_levels[i].name;
        return path + '/' + name;
    }

    void failed(const QByteArray& name, const QString& reason)
    {
        if (m_error->isEmpty())
            *m_error =
                QStringLiteral("cannot remove %1: %2").arg(QFile::decodeName(pathOf(name)), reason);
        if (!m_levels.empty())
            m_levels.back().kept = true;
        m_ok = false;
    }
    void failed(const QByteArray& name)
    {
        failed(name, QString::fromLocal8Bit(std::strerror(errno)));
    }

    bool enter(int at, const QByteArray& name, const struct stat& seen);
    bool leave();

    int m_top;
    QByteArray m_shown;
    QString* m_error;
    int m_current = -1; // the deepest level's folder
    std::vector<Level> m_levels;
    bool m_ok = true;
};

// Opens the folder `name` of `at`, which must still be the one `seen`
// shows, removes all in it but its folders, and makes it the deepest level.
bool Removal::enter(int at, const QByteArray& name, const struct stat& seen)
{
    const int fd = ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened;
    if (fd < 0 || ::fstat(fd, &opened) != 0) {
        failed(name);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino) {
        ::close(fd);
        failed(name, QStringLiteral("it was replaced while it was removed"));
        return false;
    }
    const int listFd = ::dup(fd);
    DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        failed(name);
        if (listFd >= 0)
            ::close(listFd);
        ::close(fd);
        return false;
    }
    const QList<QByteArray> names = folderEntries(dir);
    ::closedir(dir);
    if (m_current >= 0)
        ::close(m_current);
    m_current = fd;
    m_levels.push_back(Level{name, opened.st_dev, opened.st_ino, {}, false});
    for (const QByteArray& child : names) {
        struct stat info;
        if (::fstatat(fd, child.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                failed(child);
        } else if (S_ISDIR(info.st_mode)) {
            m_levels.back().folders.append(child);
        } else if (::unlinkat(fd, child.constData(), 0) != 0 && errno != ENOENT) {
            failed(child);
        }
    }
    return true;
}

// Back to the folder above the deepest, which goes unless something in it
// stays. False when the way up does not lead back to where it came from.
bool Removal::leave()
{
    const Level done = m_levels.back();
    m_levels.pop_back();
    int above = m_top;
    if (!m_levels.empty()) {
        above = ::openat(m_current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat info;
        if (above < 0 || ::fstat(above, &info) != 0 || info.st_dev != m_levels.back().device ||
            info.st_ino != m_levels.back().inode) {
            if (above >= 0)
                ::close(above);
            failed(done.name, QStringLiteral("it was moved while it was removed"));
            return false;
        }
    }
    ::close(m_current);
    m_current = m_levels.empty() ? -1 : above;
    if (done.kept) {
        if (!m_levels.empty())
            m_levels.back().kept = true;
    } else if (::unlinkat(above, done.name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        failed(done.name);
    }
    return true;
}

bool Removal::run(const QByteArray& name, const struct stat& seen)
{
    if (!enter(m_top, name, seen))
        return false;
    while (!m_levels.empty()) {
        Level& level = m_levels.back();
        if (level.folders.isEmpty()) {
            if (!leave())
                return false;
            continue;
        }
        const QByteArray child = level.folders.takeFirst();
        struct stat info;
        if (::fstatat(m_current, child.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                failed(child);
        } else if (!S_ISDIR(info.st_mode)) {
            if (::unlinkat(m_current, child.constData(), 0) != 0 && errno != ENOENT)
                failed(child);
        } else {
            enter(m_current, child, info);
        }
    }
    return m_ok;
}

} // namespace

bool removeEntry(int folder, const QByteArray& name, const QByteArray& shown, QString* error)
{
    const auto failed = [&] {
        if (error->isEmpty())
            *error =
                QStringLiteral("cannot remove %1: %2")
                    .arg(QFile::decodeName(shown), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    struct stat info;
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || failed();
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(folder, name.constData(), 0) == 0 || errno == ENOENT || failed();
    Removal removal(folder, shown, error);
    return removal.run(name, info);
}
