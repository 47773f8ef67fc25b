#include "platform/filewrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDebug>

#include <unistd.h>

namespace platform {

namespace {

// The file's bytes; empty when it cannot be read.
QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where an in-place write keeps the old content of `path` until the new one
// is complete: outside the file's folder, which takes no new file.
QString keptPath(const QString& path)
{
    const QByteArray key = QCryptographicHash::hash(QFileInfo(path).absoluteFilePath().toUtf8(),
                                                    QCryptographicHash::Sha1);
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QLatin1String("/kept/") + QString::fromLatin1(key.toHex());
}

// WORKAROUND: QFileDevice buffers small writes, and QSaveFile::commit in Qt
// 5.15 does not report a failed final flush (a full disk): flush and check
// before anything is committed.
bool writeAll(QFileDevice& file, const QByteArray& data)
{
    return file.write(data) == data.size() && file.flush() && file.error() == QFileDevice::NoError;
}

bool writeAndSync(QFile& file, const QByteArray& data)
{
    return file.seek(0) && writeAll(file, data) && file.resize(data.size()) &&
           fsync(file.handle()) == 0;
}

// Logs the failure and hands its reason to the caller.
FileWrite failed(const QString& path, const char* what, const QString& reason, QString* error)
{
    qWarning().noquote() << path + QLatin1String(what);
    if (error)
        *error = reason;
    return FileWrite::Failed;
}

bool applyPermissions(QFileDevice& file, QFileDevice::Permissions permissions)
{
    return !permissions || file.setPermissions(permissions);
}

// The folder takes no temporary file, but the file itself can be written:
// its old bytes go aside first, so a crash mid-write leaves them readable.
FileWrite writeInPlace(const QString& path, const std::function<QByteArray()>& produce,
                       QString* error, QFileDevice::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return failed(path, " not open", file.errorString(), error);
    const QString kept = keptPath(path);
    // A copy still kept aside means the last write was cut short: that copy,
    // not the file, holds the last complete content.
    if (!QFileInfo::exists(kept)) {
        const QByteArray old = file.readAll();
        QDir().mkpath(QFileInfo(kept).absolutePath());
        QSaveFile aside(kept);
        if (file.error() != QFileDevice::NoError)
            return failed(path, " write failed", file.errorString(), error);
        if (!aside.open(QIODevice::WriteOnly) || !writeAll(aside, old) || !aside.commit())
            return failed(path, " write failed", aside.errorString(), error);
    }
    const QByteArray data = produce();
    if (!writeAndSync(file, data) || !applyPermissions(file, permissions)) {
        const QString reason = file.errorString();
        // Put the old bytes back; when even that fails the kept copy stays.
        if (writeAndSync(file, readWholeFile(kept)))
            QFile::remove(kept);
        return failed(path, " write failed", reason, error);
    }
    QFile::remove(kept);
    qWarning().noquote() << path + QLatin1String(" written in place: its folder takes no new file");
    return FileWrite::InPlace;
}

} // namespace

FileWrite writeFileSafely(const QString& path, const std::function<QByteArray()>& produce,
                          QString* error, QFileDevice::Permissions permissions)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (QFileInfo(path).isFile())
            return writeInPlace(path, produce, error, permissions);
        return failed(path, " not open", file.errorString(), error);
    }
    const QByteArray data = produce();
    // The permissions go on the temporary file, so the file never stands in
    // its place without them.
    if (!writeAll(file, data) || !applyPermissions(file, permissions) || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failed(path, " write failed", reason, error);
    }
    QFile::remove(keptPath(path));
    return FileWrite::Replaced;
}

bool replaceFile(const QString& path, const std::function<QByteArray()>& produce, QString* error,
                 QFileDevice::Permissions permissions)
{
    return writeFileSafely(path, produce, error, permissions) != FileWrite::Failed;
}

bool replaceFile(const QString& path, const QByteArray& bytes, QString* error,
                 QFileDevice::Permissions permissions)
{
    return replaceFile(
        path, [&bytes] { return bytes; }, error, permissions);
}

QByteArray readKeptFile(const QString& path)
{
    return readWholeFile(keptPath(path));
}

} // namespace platform
