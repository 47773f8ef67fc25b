#include "core/data/fileops.h"

#include "platform/elevate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcFileOps, "brimlet.files")

constexpr qint64 copyChunk = 256 * 1024;

bool isSamePath(const QString& a, const QString& b)
{
    return a == b || QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

bool pathExists(const QString& path)
{
    return QFile::exists(path);
}

bool canReadPath(const QString& path)
{
    return QFileInfo(path).isReadable();
}

bool requestReadAccess(QWidget*, const QString&)
{
    return true;
}

QString lastPathComponent(const QString& path)
{
    QString rest = path;
    if (rest.endsWith(QLatin1Char('/')) || rest.endsWith(QLatin1Char('\\')))
        rest.chop(1);
    const int slash = rest.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        return rest.mid(slash + 1);
    return rest.mid(rest.lastIndexOf(QLatin1Char('\\')) + 1);
}

bool copyFileOver(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QFileInfo to(target);
    QTemporaryFile out(to.absolutePath() + QLatin1String("/.") + to.fileName() +
                       QLatin1String(".XXXXXX"));
    if (!out.open())
        return false;
    while (true) {
        const QByteArray chunk = in.read(copyChunk);
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                return false;
            break;
        }
        if (out.write(chunk) != chunk.size())
            return false;
    }
    if (!out.flush() || fsync(out.handle()) != 0 || !out.setPermissions(in.permissions()))
        return false;
    // rename(2) puts the copy in the target's place in one step; a link there
    // is replaced, not written through.
    if (std::rename(QFile::encodeName(out.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0)
        return false;
    out.setAutoRemove(false);
    return true;
}

bool renamePath(const QString& oldName, const QString& newName, bool force)
{
    if (isSamePath(oldName, newName))
        return true;
    const QFileInfo target(newName);
    if (!force || !(target.exists() || target.isSymLink())) {
        if (force)
            QDir().mkpath(target.absolutePath());
        return QFile::rename(oldName, newName);
    }
    // rename(2) replaces the target in one step; the old target stays when
    // it fails. Across file systems a file is copied over and then removed.
    if (std::rename(QFile::encodeName(oldName).constData(),
                    QFile::encodeName(newName).constData()) == 0)
        return true;
    if (errno != EXDEV || QFileInfo(oldName).isDir())
        return false;
    if (!copyFileOver(oldName, newName))
        return false;
    if (!QFile::remove(oldName)) {
        qCWarning(lcFileOps) << "moved" << oldName << "to" << newName << "but cannot remove it";
        return false;
    }
    return true;
}

bool deleteDir(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // A link to a folder goes as a link; what it points to is never entered.
    if (info.isSymLink())
        return !info.isDir() || QFile::remove(path);
    if (!info.isDir())
        return true;
    bool ok = true;
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::Files | QDir::Dirs | QDir::Drives | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString entryPath = entry.filePath();
        const bool removed =
            entry.isDir() && !entry.isSymLink() ? deleteDir(entryPath) : QFile::remove(entryPath);
        ok = removed && ok;
    }
    return QDir().rmdir(path) && ok;
}

bool runAdmin(const QString& path, const QStringList& args, const QString& workPath)
{
    return platform::runElevated(path, args, workPath);
}
