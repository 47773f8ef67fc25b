#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Installation folders as the updater's tests make, copy and compare them.

namespace installtree {

inline void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Unbuffered: no 16 KiB buffer for each of the many small files.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? file.readAll() : QByteArray();
}

// The entries of one folder, without "." and "..".
inline QList<QByteArray> folderEntries(const QByteArray& folder)
{
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        ::closedir(dir);
    }
    return names;
}

inline QByteArray fileBytes(const QByteArray& path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, int(got));
    if (fd >= 0)
        ::close(fd);
    return bytes;
}

// Plain system calls below: the test of kills looks at a few hundred files
// a hundred times, and Qt's file classes allocate a lot for each under the
// address sanitizer.
inline void addContents(const QByteArray& root, const QByteArray& relative,
                        QMap<QString, QByteArray>* entries)
{
    for (const QByteArray& name :
         folderEntries(relative.isEmpty() ? root : root + '/' + relative)) {
        const QByteArray child = relative.isEmpty() ? name : relative + '/' + name;
        const QByteArray path = root + '/' + child;
        struct stat info;
        if (::lstat(path.constData(), &info) != 0)
            continue;
        QByteArray value;
        if (S_ISLNK(info.st_mode)) {
            char target[4096];
            const ssize_t size = ::readlink(path.constData(), target, sizeof target);
            value = "-> " + QByteArray(target, size < 0 ? 0 : int(size));
        } else if (S_ISDIR(info.st_mode)) {
            value = "dir";
            addContents(root, child, entries);
        } else {
            value = QByteArray::number(info.st_mode & 07777, 8) + ' ' + fileBytes(path);
        }
        entries->insert(QFile::decodeName(child), value);
    }
}

// Everything under `folder` by relative path: a folder as "dir", a link as
// "-> target", a file as its access bits and content.
inline QMap<QString, QByteArray> contents(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    addContents(QFile::encodeName(folder), QByteArray(), &entries);
    return entries;
}

// A copy of the folder `from` whose files are hard links to the originals.
inline bool linkTree(const QByteArray& from, const QByteArray& to)
{
    if (::mkdir(to.constData(), 0755) != 0)
        return false;
    for (const QByteArray& name : folderEntries(from)) {
        struct stat info;
        if (::lstat((from + '/' + name).constData(), &info) != 0)
            return false;
        const bool ok = S_ISDIR(info.st_mode) ? linkTree(from + '/' + name, to + '/' + name)
                                              : ::link((from + '/' + name).constData(),
                                                       (to + '/' + name).constData()) == 0;
        if (!ok)
            return false;
    }
    return true;
}

inline bool removeTree(const QByteArray& path)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return ::unlink(path.constData()) == 0;
    bool ok = true;
    for (const QByteArray& name : folderEntries(path))
        ok = removeTree(path + '/' + name) && ok;
    return ::rmdir(path.constData()) == 0 && ok;
}

// The names two states differ in, for a failure message.
inline QString differences(const QMap<QString, QByteArray>& found,
                           const QMap<QString, QByteArray>& wanted)
{
    QStringList names;
    for (auto it = found.begin(); it != found.end(); ++it)
        if (wanted.value(it.key(), "(none)") != it.value())
            names << it.key();
    for (auto it = wanted.begin(); it != wanted.end(); ++it)
        if (!found.contains(it.key()))
            names << "missing " + it.key();
    return names.mid(0, 8).join(", ") + (names.size() > 8 ? ", ..." : "");
}

// A folder in memory where there is one: a hundred installs of small files
// stay quick, and syncing to a disk is nothing a kill could test.
inline QString quickTempRoot()
{
    const QFileInfo shm("/dev/shm");
    return shm.isDir() && shm.isWritable() ? shm.absoluteFilePath() : QDir::tempPath();
}

} // namespace installtree
