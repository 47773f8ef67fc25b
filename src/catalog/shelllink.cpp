#include "catalog/shelllink.h"

#include "catalog/desktopentry.h"
#include "core/data/appinfo.h"
#include "core/data/codec.h"
#include "core/data/fileutil.h"
#include "core/data/paths.h"
#include "core/runtime/programpath.h"
#include "core/style/svg.h"
#include "platform/autostart.h"
#include "widget/windows/appwindow.h"

#include <QBuffer>
#include <QDir>
#include <QLoggingCategory>
#include <QPixmap>

namespace {

Q_LOGGING_CATEGORY(lcShortcut, "brimlet.shortcut")

constexpr int iconSize = 256;

QString encodedId(const AppInfo* info)
{
    return encodeEdbString(QString::number(info->id));
}

QString linkFolder()
{
    return dataDirPath() + QLatin1String("/lnk");
}

QString shortcutPath(const QString& folder, const AppInfo* info)
{
    return folder + QLatin1Char('/') + shortcutFileName(info->name, QString::number(info->id)) +
           QLatin1String(".desktop");
}

// The tool's icon drawn at 256 px with its own colours, as the shortcut's
// icon file; empty when it cannot be saved.
QString saveShortcutIcon(const AppInfo* info)
{
    const QString source = AppWindow::getIconPath(info);
    SVG svg(readEdbFile(source, true), source.contains(QLatin1String(".svg")));
    const QString iconFile =
        linkFolder() + QLatin1Char('/') + encodedId(info) + QLatin1String(".png");
    QDir().mkpath(linkFolder());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!svg.pixmap(iconSize).save(&buffer, "PNG") || !replaceFile(iconFile, png)) {
        qCWarning(lcShortcut) << "cannot save the shortcut icon" << iconFile;
        return QString();
    }
    return iconFile;
}

} // namespace

bool createShellLink(const QString& target, const QString& linkFile, const QStringList& arguments,
                     const QString& iconFile, const QString& name)
{
    const QByteArray text = desktopEntryText(name, platform::execLine(target, arguments), iconFile);
    if (!writeDesktopEntry(linkFile, text)) {
        qCWarning(lcShortcut) << "cannot write the shortcut" << linkFile;
        return false;
    }
    return true;
}

bool createAppShortcut(const AppInfo* info, const QString& folder)
{
    if (!info)
        return false;
    const QString iconFile = saveShortcutIcon(info);
    const QString where = folder.isEmpty() ? standardPath(QStandardPaths::DesktopLocation) : folder;
    return createShellLink(programFilePath(), shortcutPath(where, info),
                           {QStringLiteral("--appid=") + encodedId(info)}, iconFile, info->name);
}

QString appShortcutPath(const AppInfo* info)
{
    return info ? shortcutPath(linkFolder(), info) : QString();
}
