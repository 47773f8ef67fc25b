#include "widget/windows/icondownload_p.h"

#include "core/data/codec.h"
#include "core/data/fileio.h"
#include "core/data/globals.h"
#include "core/runtime/seams.h"
#include "net/nethelper.h"
#include "widget/windows/appwindow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QImage>
#include <QMutexLocker>
#include <QSvgRenderer>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

namespace {

// Guarded by iconQueueMutex, like the queue itself.
bool iconDownloadBusy = false;

// An icon is a small picture: a container declaring more is refused before
// anything is inflated.
constexpr quint32 maxIconBytes = 4u << 20;

void endIconDownload(const AppInfo& record)
{
    {
        QMutexLocker lock(&iconQueueMutex);
        for (int i = iconQueue.size() - 1; i >= 0; --i) {
            if (iconQueue.at(i).id == record.id)
                iconQueue.removeAt(i);
        }
        iconDownloadBusy = false;
    }
    downloadNextIcon();
}

void storeIcon(const AppInfo& record, const QByteArray& body, const QString& path, bool picture)
{
    // A server that answers with an error page must not replace the icon.
    if (picture) {
        writeFile(body, path);
        // The record is the queue's copy, alive for this emission only.
        emit appNotifier()->appIconReady(&record);
    } else {
        qWarning() << "icon of app" << record.id << "is no picture; not stored";
    }
    endIconDownload(record);
}

void finishIconDownload(const AppInfo& record, int code, const QByteArray& body)
{
    if (code != 0) {
        endIconDownload(record);
        return;
    }
    const QString path = AppWindow::getIconPath(&record);
    // Decoding and checking the picture takes a while for a big body: it runs
    // off the GUI thread, which stores the icon afterwards.
    QThreadPool::globalInstance()->start([record, body, path] {
        const bool picture = isIconBody(body, path.contains(QLatin1String(".svg")));
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [record, body, path, picture] { storeIcon(record, body, path, picture); },
                Qt::QueuedConnection);
    });
}

} // namespace

QString appIconName(const AppInfo& info)
{
    return info.icon.section(QLatin1Char('#'), 0, 0);
}

int iconVersion(const AppInfo& info)
{
    const int mark = info.icon.indexOf(QLatin1Char('#'));
    if (mark < 0)
        return 0;
    bool ok = false;
    const int version = info.icon.mid(mark + 1).toInt(&ok, 10);
    return ok ? version : 0;
}

bool iconNeedsDownload(bool exists, qint64 modifiedMs, int version)
{
    if (!exists)
        return true;
    const qint64 stamp = modifiedMs / 1000000;
    return version > 0 && stamp != 0 && stamp < version;
}

bool isIconBody(const QByteArray& body, bool svg)
{
    QByteArray payload = body;
    if (!decodeEdb(payload, maxIconBytes) || payload.isEmpty())
        return false;
    if (svg)
        return QSvgRenderer(payload).isValid();
    QImage image;
    return image.loadFromData(payload);
}

void queueIconDownload(const AppInfo& info)
{
    bool queued = false;
    {
        QMutexLocker lock(&iconQueueMutex);
        for (const AppInfo& waiting : qAsConst(iconQueue))
            queued = queued || waiting.id == info.id;
        if (!queued)
            iconQueue.append(info);
    }
    if (!queued)
        downloadNextIcon();
}

void downloadNextIcon()
{
    // Requests and their replies belong to the GUI thread.
    if (QCoreApplication::instance() &&
        QThread::currentThread() != QCoreApplication::instance()->thread()) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), &downloadNextIcon,
                                  Qt::QueuedConnection);
        return;
    }
    AppInfo record;
    {
        QMutexLocker lock(&iconQueueMutex);
        if (iconDownloadBusy || iconQueue.isEmpty())
            return;
        iconDownloadBusy = true;
        while (iconQueue.size() > maxDownloadIconCount + 1)
            iconQueue.removeFirst();
        if (iconQueue.isEmpty()) {
            iconDownloadBusy = false;
            return;
        }
        record = iconQueue.first();
    }
    // One path segment under "icon/", whatever the catalogue's name holds.
    const QString name = appIconName(record);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        qWarning() << "icon of app" << record.id << "has no usable name:" << name;
        endIconDownload(record);
        return;
    }
    NetHelper::getBytes(
        QStringLiteral("icon/") + QString::fromLatin1(QUrl::toPercentEncoding(name)),
        GetOptions().attempts(3).retryDelay(1800),
        [record](int code, QByteArray& body) { finishIconDownload(record, code, body); });
}
