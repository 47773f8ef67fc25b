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
    const QByteArray key = QCryptographicHash::hash(
        QFileInfo(path).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1);
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QLatin1String("/kept/") + QString::fromLatin1(key.toHex());
}

// WORKAROUND: QFileDevice buffers small writes, and QSaveFile::commit in Qt
// 5.15 does not report a failed final flush (a full disk): flush and check
// before anything is committed.
bool writeAll(QFileDevice& file, const QByteArray& data)
{
    return file.write(data) == data.size() && file.flush() &&
           file.error() == QFileDevice::NoError;
}

bool writeAndSync(QFile& file, const QByteArray& data)
{
    return file.seek(0) && writeAll(file, data) && file.resize(data.size()) &&
           fsync(file.handle()) == 0;
}

// The folder takes no temporary file, but the file itself can be written:
// its old bytes go aside first, so a crash mid-write leaves them readable.
FileWrite writeInPlace(const QString& path, const std::function<QByteArray()>& produce)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        qWarning().noquote() << path + QLatin1String(" not open");
        return FileWrite::Failed;
    }
    const QString kept = keptPath(path);
    // A copy still kept aside means the last write was cut short: that copy,
    // not the file, holds the last complete content.
    if (!QFileInfo::exists(kept)) {
        const QByteArray old = file.readAll();
        QDir().mkpath(QFileInfo(kept).absolutePath());
        QSaveFile aside(kept);
        if (file.error() != QFileDevice::NoError || !aside.open(QIODevice::WriteOnly) ||
            !writeAll(aside, old) || !aside.commit()) {
            qWarning().noquote() << path + QLatin1String(" write failed");
            return FileWrite::Failed;
        }
    }
    const QByteArray data = produce();
    if (!writeAndSync(file, data)) {
        // Put the old bytes back; when even that fails the kept copy stays.
        if (writeAndSync(file, readWholeFile(kept)))
            QFile::remove(kept);
        qWarning().noquote() << path + QLatin1String(" write failed");
        return FileWrite::Failed;
    }
    QFile::remove(kept);
    qWarning().noquote() << path + QLatin1String(" written in place: its folder takes no new file");
    return FileWrite::InPlace;
}

} // namespace

FileWrite writeFileSafely(const QString& path, const std::function<QByteArray()>& produce)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (QFileInfo(path).isFile())
            return writeInPlace(path, produce);
        qWarning().noquote() << path + QLatin1String(" not open");
        return FileWrite::Failed;
    }
    const QByteArray data = produce();
    if (!writeAll(file, data) || !file.commit()) {
        file.cancelWriting();
        qWarning().noquote() << path + QLatin1String(" write failed");
        return FileWrite::Failed;
    }
    QFile::remove(keptPath(path));
    return FileWrite::Replaced;
}

bool replaceFile(const QString& path, const std::function<QByteArray()>& produce)
{
    return writeFileSafely(path, produce) != FileWrite::Failed;
}

QByteArray readKeptFile(const QString& path)
{
    return readWholeFile(keptPath(path));
}

} // namespace platform
