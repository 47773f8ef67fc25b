#include "widget/windows/appwindow.h"

#include "core/data/apptime.h"
#include "core/data/codec.h"
#include "core/data/globals.h"
#include "core/data/paths.h"
#include "core/data/settingsfile.h"
#include "core/runtime/globalconfig.h"
#include "core/runtime/screens.h"
#include "core/style/svg.h"
#include "platform/windowlayer.h"
#include "widget/windows/appdialog.h"
#include "widget/windows/icondownload_p.h"

#include <QCursor>
#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QScreen>

namespace {

const QString resourcePrefix = QStringLiteral(":res/");
const char* const keyLastRect = "__last_rect";
const char* const keyMax = "__max";
const char* const keyStayTop = "__stay_top";

int squaredDistance(const QPoint& a, const QPoint& b)
{
    const QPoint d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

// The four integers of a saved "__last_rect", when there is one.
bool savedRect(const JSON& config, qint64 (&values)[4])
{
    const JSON rect = config.get(keyLastRect);
    if (!rect.isArray() || rect.size() < 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        const JSON element = rect.at(i);
        values[i] = element.value() ? JSON::toInt64(*element.value(), 0) : 0;
    }
    return true;
}

// The shared default icon, made at start-up; before that (tests, tools run
// on their own) one of our own from the same resource.
SVG* fallbackIcon()
{
    if (defaultAppIcon)
        return defaultAppIcon;
    static SVG* icon = new SVG(QStringLiteral(":res/svg/img.svg"));
    return icon;
}

} // namespace

AppWindow::AppWindow(const AppInfo& info, QWidget* parent) : BaseWindow(parent)
{
    if (info.id > 0) {
        appInfo = info;
        readSettingsFile(config, appConfigPath(info.id));
    }
    rescaleFont = false;
    connect(this, &AppWindow::topHintChanged, this, &AppWindow::onTopHintChanged);
}

AppWindow::~AppWindow()
{
    // Dialogs still up over this window go with it; their callers are told.
    // Every one: a later dialog took the window's slot from an earlier one.
    for (AppDialog* child : findChildren<AppDialog*>(QString(), Qt::FindDirectChildrenOnly))
        child->parentWindowDestroyed();
}

void AppWindow::setTranslucentBackground()
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void AppWindow::setSystemMenuHint(QWidget* w, bool off)
{
    QWidget* target = w ? w : this;
    target->setWindowFlag(Qt::WindowSystemMenuHint, !off);
}

bool AppWindow::needShowDefault()
{
    return true;
}

bool AppWindow::isBusing()
{
    return false;
}

bool AppWindow::invalidApp()
{
    return appInfo.id < 1 || invalid;
}

void AppWindow::markInvalidApp()
{
    invalid = true;
}

void AppWindow::applyTopHint(bool on)
{
    const QSize before = size();
    platform::setStayOnTop(this, on);
    if (size() != before)
        qDebug() << "stay on top changed the size from" << before << "to" << size();
}

void AppWindow::setTopHint(bool on, bool manual, bool init)
{
    Q_UNUSED(init)
    topHint = on;
    applyTopHint(on);
    emit topHintChanged(topHint, manual);
}

void AppWindow::onTopHintChanged(bool on, bool manual)
{
    if (!manual || appInfo.id < 1)
        return;
    if ((config.getInt(keyStayTop) == 1) == on)
        return;
    config.put(keyStayTop, on);
    syncConfig();
}

void AppWindow::syncConfig()
{
    if (appInfo.id < 1)
        return;
    config.put("app_time", qint64(appInfo.time));
    config.put("_time", currentMSecsSinceEpoch() / 10000);
    QMutexLocker lock(&config.mutex);
    writeSettingsFile(config.toString(), appConfigPath(appInfo.id));
}

bool AppWindow::restoreLastWindow(int w, int h, int visibleSize, int margin, QPoint offset)
{
    qint64 saved[4];
    if (savedRect(config, saved)) {
        lastRect = QRect(int(saved[0]), int(saved[1]), int(qMax<qint64>(saved[2], 48)),
                         int(qMax<qint64>(saved[3], 240)));
        move(lastRect.topLeft());
        setGeometry(lastRect);
        fitWindowToScreen(this, visibleSize, margin);
        // Maximised as it was, but shown only by whoever shows the window:
        // shown here, a window the start keeps hidden would take the keyboard.
        if (config.getInt(keyMax) == 1) {
            if (isVisible())
                showMaximized();
            else
                setWindowState(windowState() | Qt::WindowMaximized);
        }
    } else {
        if (w > 0 && h > 0)
            resize(w, h);
        QScreen* own = screen() ? screen() : QGuiApplication::primaryScreen();
        if (own)
            move(centredWindowPosition(own->availableGeometry(), size(), offset));
        fitWindowToScreen(this, visibleSize, margin);
        lastRect = geometry();
    }
    if (config.getInt(keyStayTop) == 1 || topHint) {
        topHint = true;
        applyTopHint(true);
        emit topHintChanged(true, false);
    }
    geometrySaving = true;
    return true;
}

QRect AppWindow::getLastRect()
{
    qint64 saved[4];
    if (!savedRect(config, saved))
        return QRect();
    return QRect(int(saved[0]), int(saved[1]), int(qMax<qint64>(saved[2], 320)),
                 int(qMax<qint64>(saved[3], 240)));
}

void AppWindow::setResizeable(bool on)
{
    resizeable = on;
}

void AppWindow::closeDialog() {}

void AppWindow::showDialog() {}

void AppWindow::fitToResults(bool) {}

bool AppWindow::isResizeable()
{
    return resizeable;
}

QString AppWindow::getAppPath()
{
    return getAppPath(&appInfo);
}

QString AppWindow::getIconPath()
{
    return getIconPath(&appInfo);
}

QString AppWindow::getIconPath(const AppInfo* info)
{
    if (!info)
        return QString();
    if (info->icon.startsWith(resourcePrefix))
        return info->icon;
    return QStringLiteral("%1/icon/%2.%3")
        .arg(dataDirPath(), encodeEdbString(QString::number(info->id)),
             QFileInfo(appIconName(*info)).suffix());
}

QPixmap AppWindow::getIcon(const AppInfo* info, int px)
{
    if (!info)
        return fallbackIcon()->pixmap(px, QString());
    if (info->icon.startsWith(resourcePrefix))
        return SVG(info->icon).pixmap(px, QString());

    const QString path = getIconPath(info);
    const QFileInfo file(path);
    const bool exists = file.exists();
    const qint64 modified = exists ? file.lastModified().toMSecsSinceEpoch() : 0;
    if (iconNeedsDownload(exists, modified, iconVersion(*info)))
        queueIconDownload(*info);
    if (!exists)
        return fallbackIcon()->pixmap(px, QString());
    SVG icon(readEdbFile(path, true), path.contains(QLatin1String(".svg")));
    return icon.pixmap(px, QString());
}

QString AppWindow::getAppPath(const AppInfo* info)
{
    if (!info)
        return QString();
    return QStringLiteral("%1/app/%2.bpak")
        .arg(dataDirPath(), encodeEdbString(QString::number(info->id)));
}

void AppWindow::hideApp() {}

void AppWindow::unhideWithoutActivation() {}

qlonglong AppWindow::clipboardChangeCount()
{
    return -1;
}

bool AppWindow::isApplicationActive()
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void AppWindow::setMousePos(int x, int y)
{
    QCursor::setPos(x, y);
}

void AppWindow::applyPendingRestore()
{
    if (!pendingRestore)
        return;
    pendingRestore = false;
    if (lastRect.isEmpty() || isMinimized() || isMaximized() || isFullScreen())
        return;
    // lastRect holds client geometry; pos() would add the frame's offset.
    if (restoreSizeOnly)
        lastRect.moveTopLeft(geometry().topLeft());
    if (lastRect == geometry())
        return;
    move(lastRect.topLeft());
    setGeometry(lastRect);
    fitWindowToScreen(this, 48, 0);
}

void AppWindow::saveGeometryIfMoved()
{
    if (!geometrySaving || appInfo.id < 1 || !isVisible() || isMinimized() ||
        lastRect == geometry())
        return;
    if (isMouseButtonPressed(Qt::LeftButton) || isMouseButtonPressed(Qt::RightButton))
        return;
    // Only where the window system has placed the window: while a window
    // manager places a window being shown, Qt's geometry can still be a
    // passing one (its frame's first corner, 0,0), and a window put back
    // there at every later show never leaves it.
    const std::optional<QRect> placed = platform::placedGeometry(this);
    if (!placed)
        return;
    // Not before the window system has the size the program asked for: a
    // size saved meanwhile would bring every later show back to it.
    if (m_askedSize.isValid()) {
        if (placed->size() != m_askedSize && !isMaximized())
            return;
        m_askedSize = QSize();
    }
    const QRect current = *placed;
    if (lastRect == current || !geometryMovedEnough(lastRect, current, resizeable))
        return;
    lastRect = current;
    if (isMaximized()) {
        config.put(keyMax, true);
    } else {
        config.put(keyMax, false);
        const QByteArray rect = QStringLiteral("[%1,%2,%3,%4]")
                                    .arg(lastRect.x())
                                    .arg(lastRect.y())
                                    .arg(lastRect.width())
                                    .arg(lastRect.height())
                                    .toUtf8();
        config.put(keyLastRect, JSON(rect));
    }
    syncConfig();
}

bool AppWindow::event(QEvent* e)
{
    bool check = false;
    switch (e->type()) {
    case QEvent::WindowStateChange:
        emit windowStateChanged();
        check = true;
        break;
    case QEvent::ActivationChange:
        emit activeStateChanged();
        check = true;
        break;
    case QEvent::Hide:
        m_askedSize = QSize();
        check = true;
        break;
    case QEvent::Leave:
    case QEvent::Close:
        check = true;
        break;
    case QEvent::Show:
        applyPendingRestore();
        lastRect = geometry();
        if (dialogOverlay)
            dialogOverlay->resize(size());
        break;
    case QEvent::Resize:
        // Qt sends the program's own resizes at once, those of the window
        // system as they come.
        if (isVisible() && !e->spontaneous())
            m_askedSize = size();
        if (dialogOverlay)
            dialogOverlay->resize(size());
        break;
    default:
        break;
    }
    if (check)
        saveGeometryIfMoved();
    return BaseWindow::event(e);
}

bool geometryMovedEnough(const QRect& last, const QRect& current, bool resizeable)
{
    if (squaredDistance(last.topLeft(), current.topLeft()) > 256)
        return true;
    return resizeable && squaredDistance(last.bottomRight(), current.bottomRight()) > 256;
}

QPoint centredWindowPosition(const QRect& available, const QSize& size, const QPoint& offset)
{
    const QPoint c = available.center();
    const int x = c.x() + offset.x() - size.width() / 2;
    const int y = qMax(c.y() + offset.y() - size.height() / 2, available.top());
    return {x, y};
}

QString appDatabasePath(int id)
{
    return appConfigPath(id) + QLatin1Char('1');
}
