#include "core/data/paths.h"

#include "core/data/codec.h"

#include <QDir>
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
