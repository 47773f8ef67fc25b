#include "catalog/desktopentry.h"
#include "catalog/launcherbean.h"
#include "core/data/globals.h"
#include "core/runtime/seams.h"
#include "core/style/svg.h"
#include "widget/windows/appwindow.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>

namespace {

QPixmap defaultIcon(int size)
{
    return AppWindow::getIcon(nullptr, size);
}

// A desktop entry's Icon: a file, else a name of the icon theme.
QPixmap entryIcon(const QString& icon, int size)
{
    QPixmap pixmap;
    if (QFileInfo(icon).isAbsolute())
        pixmap = QIcon(icon).pixmap(size, size);
    else if (!icon.isEmpty())
        pixmap = QIcon::fromTheme(icon).pixmap(size, size);
    return pixmap;
}

QPixmap fileIcon(const QString& path, int size)
{
    const QIcon icon = QFileIconProvider().icon(QFileInfo(path));
    return icon.pixmap(size, size, QIcon::Normal, QIcon::Off);
}

} // namespace

QPixmap LauncherBean::pixmap(int size) const
{
    QPixmap pixmap;
    switch (type) {
    case Tool:
        return AppWindow::getIcon(appId >= 0 ? appInfoById(appId) : nullptr, size);
    case File:
        if (isDesktopEntryPath(path)) {
            QString icon = m_entryIcon;
            if (!resolved) {
                if (const auto entry = readDesktopEntry(path))
                    icon = entry->icon;
            }
            pixmap = entryIcon(icon, size);
        } else {
            pixmap = fileIcon(path, size);
        }
        break;
    case AddTile:
        if (source == 0)
            return SVG(QStringLiteral(":res/svg/add.svg"))
                .pixmap(size, darkTheme ? QStringLiteral("#dddddd") : QStringLiteral("#333333"));
        break;
    case Special:
        if (record)
            pixmap = record->icon(size);
        break;
    default:
        break;
    }
    if (pixmap.isNull())
        return defaultIcon(size);
    if (pixmap.width() != size || pixmap.height() != size)
        pixmap = pixmap.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return pixmap;
}

QPixmap launcherPixmap(const LauncherBean& bean, int size)
{
    LauncherBean copy = bean;
    copy.resolve();
    return copy.pixmap(size);
}
