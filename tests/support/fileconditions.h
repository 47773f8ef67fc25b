#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>

#include <csignal>

#include <cerrno>
#include <cstring>

#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// Conditions of the file system and the process that file tests set up for
// as long as an object lives. Each one holds for root too.
namespace testsupport {

// Makes every write beyond `bytes` fail (EFBIG): a full disk.
class FileSizeLimit final
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_old.rlim_max};
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

// Lets file permissions hold for root too, in the calling thread: the
// capabilities that override them leave its effective set while the object
// lives. Without them nothing changes (they were never there).
class NoPermissionOverride final
{
public:
    NoPermissionOverride()
    {
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &=
            ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_changed = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~NoPermissionOverride()
    {
        if (m_changed)
            syscall(SYS_capset, &m_header, m_saved);
    }
    NoPermissionOverride(const NoPermissionOverride&) = delete;
    NoPermissionOverride& operator=(const NoPermissionOverride&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_changed = false;
};

// A small tmpfs mounted on `folder` (mount options such as "size=64k" or
// "nr_inodes=2"), unmounted when the object goes. Needs the right to mount
// (root in CI); error() says why it was refused.
class TmpfsMount final
{
public:
    TmpfsMount(const QString& folder, const QByteArray& options)
        : m_folder(QFile::encodeName(folder))
    {
        m_ok = ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       options.constData()) == 0;
        if (!m_ok)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~TmpfsMount()
    {
        if (m_ok)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

private:
    QByteArray m_folder;
    bool m_ok = false;
    QString m_error;
};

// Writes a file into `folder` until the file system is full; true when it
// filled up.
inline bool fillFileSystem(const QString& folder)
{
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(512, 'f');
    while (filler.write(block) == block.size()) {
        if (filler.size() > (qint64(1) << 30))
            return false;
    }
    return true;
}

// A full disk at `folder`: a small tmpfs mounted there that holds `files`
// (a path inside the folder and its bytes) and is then filled up, so that
// writing more of anything there fails. Unmounted when the object goes.
class FullDisk final
{
public:
    FullDisk(const QString& folder, const QList<QPair<QString, QByteArray>>& files)
        : m_mount((QDir().mkpath(folder), folder), "size=64k")
    {
        if (!m_mount.ok())
            return;
        for (const auto& [name, bytes] : files) {
            const QString path = folder + QLatin1Char('/') + name;
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return;
        }
        m_full = fillFileSystem(folder);
    }

    // False when mounting was refused (it needs root); reason() says why.
    bool mounted() const { return m_mount.ok(); }
    QString reason() const
    {
        return QStringLiteral("mounting a small tmpfs was refused (%1): a full-disk test needs "
                              "the right to mount")
            .arg(m_mount.error());
    }
    // Whether the files were written and the disk then filled up.
    bool full() const { return m_full; }

private:
    TmpfsMount m_mount;
    bool m_full = false;
};

// PATH pointing first at a folder of stand-in programs.
class ScopedPath final
{
public:
    explicit ScopedPath(const QString& folder) : m_old(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(folder) + ':' + m_old);
    }
    ~ScopedPath() { qputenv("PATH", m_old); }
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

private:
    QByteArray m_old;
};

// Writes an executable script (a stand-in program).
inline bool writeScript(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return false;
    file.close();
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace testsupport
