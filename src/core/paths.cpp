#include "core/paths.h"

#include "core/codec.h"
#include "core/fileutil.h"
#include "core/globals.h"
#include "core/json.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QtDebug>

namespace {

void ensureFolder(const QString& path)
{
    QDir dir(path);
    if (!dir.exists() && !dir.mkpath(QStringLiteral(".")))
        qWarning().noquote() << QStringLiteral(" create path fail: ") + dir.absolutePath();
}

QString settingsFilePath(const QString& token)
{
    const QString folder = dataDirPath() + QStringLiteral("/bdb");
    ensureFolder(folder);
    return folder + QLatin1Char('/') + token + QStringLiteral(".bdb");
}

bool isWindowsAtLeast(const QOperatingSystemVersion& version)
{
    const QOperatingSystemVersion current = QOperatingSystemVersion::current();
    return current.type() == QOperatingSystemVersion::Windows && current >= version;
}

} // namespace

QString dataDirPath()
{
    static const QString path = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) +
                                QStringLiteral("/.Brimlet");
    return path;
}

QString globalConfigPath()
{
    static const QString token = encodeEdbString(QStringLiteral("global"));
    return settingsFilePath(token);
}

QString shortcutConfigPath()
{
    static const QString token = encodeEdbString(QStringLiteral("shortcut"));
    return settingsFilePath(token);
}

QString appConfigPath(int appId)
{
    return settingsFilePath(encodeEdbString(QString::number(appId)));
}

QString globalBackupPath()
{
    static const QString token = encodeEdbString(QStringLiteral("global2"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    ensureFolder(folder);
    return QDir(folder).absolutePath() + QLatin1Char('/') + token + QStringLiteral(".bak");
}

QString programsMenuPath(bool sub)
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    if (sub) {
        path += QStringLiteral("/Brimlet");
        QDir().mkpath(path);
    }
    return path;
}

QString standardPath(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

QString homeDirName()
{
    return QDir::home().dirName();
}

qint64 currentMSecsSinceEpoch(qint64 since)
{
    return QDateTime::currentMSecsSinceEpoch() - since;
}

qint64 appElapsedTime()
{
    return appElapsedTimer->isValid() ? appElapsedTimer->elapsed() : 0;
}

bool openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool isWindows11()
{
    static const bool result =
        isWindowsAtLeast(QOperatingSystemVersion(QOperatingSystemVersion::Windows, 10, 0, 22000));
    return result;
}

bool isWindows7OrOlder()
{
    static const bool result =
        QOperatingSystemVersion::current().type() == QOperatingSystemVersion::Windows &&
        QOperatingSystemVersion::current() <= QOperatingSystemVersion::Windows7;
    return result;
}

bool isPointInRect(int x, int y, const QRect& rect, int inset)
{
    return rect.x() + inset <= x && x <= rect.right() - inset && rect.y() + inset <= y &&
           y <= rect.bottom() - inset;
}

bool isRectOnScreen(const QRect& rect, const QRect& screen, int margin, int inset)
{
    if (margin == 0) {
        return isPointInRect(rect.left(), rect.top(), screen, inset) &&
               isPointInRect(rect.right(), rect.bottom(), screen, inset);
    }
    // At least a margin-sized part of the window, counted from one of its
    // corners, lies on the screen.
    return isPointInRect(rect.left(), rect.top(), screen.adjusted(0, 0, -margin, -margin), 0) ||
           isPointInRect(rect.right(), rect.bottom(), screen.adjusted(margin, margin, 0, 0), 0) ||
           isPointInRect(rect.right(), rect.top(), screen.adjusted(margin, 0, 0, -margin), 0) ||
           isPointInRect(rect.left(), rect.bottom(), screen.adjusted(0, margin, -margin, 0), 0);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString readTextFile(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString(QLatin1String(""));
    return QString::fromUtf8(file.readAll());
}

bool writeFile(const char* data, int size, const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    return replaceFile(path, [data, size] { return QByteArray::fromRawData(data, size); });
}

bool writeFile(const QByteArray& data, const QString& path)
{
    return writeFile(data.constData(), data.size(), path);
}

void removeDuplicates(QStringList& list)
{
    // Keeps the first occurrence of each text in its place.
    list.removeDuplicates();
}

bool matchesPlatform(const JSON& item)
{
    if (!item.isObject() || !item.contains("match1"))
        return true;
    const QString match = item.getString(QStringLiteral("match1"), QString());
    return !match.contains(QLatin1String("@mac")) && !match.contains(QLatin1String("@win64"));
}
