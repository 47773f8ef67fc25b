#include "view/viewevent.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTabletEvent>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>

namespace {

// `read` applied to the event when it is an `E` (or derived from it), else
// `neutral`.
template <typename E, typename Read,
          typename T = std::decay_t<std::invoke_result_t<Read, const E&>>>
T ask(QEvent* e, Read read, T neutral = T())
{
    const auto* specific = dynamic_cast<const E*>(e);
    return specific ? T(std::invoke(read, *specific)) : neutral;
}

// The same for the data of a drag or drop; drag-leave events carry none.
template <typename Read, typename T = std::decay_t<std::invoke_result_t<Read, const QMimeData&>>>
T askMime(QEvent* e, Read read)
{
    const auto* drop = dynamic_cast<const QDropEvent*>(e);
    const QMimeData* mime = drop ? drop->mimeData() : nullptr;
    return mime ? T(std::invoke(read, *mime)) : T();
}

int truncToInt(qreal value)
{
    const qreal t = std::trunc(value);
    if (!(t > qreal(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (t > qreal(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(t);
}

struct Points
{
    QPoint local;
    QPoint global;
};

// Positions of the events that have one, asked in this order: enter, mouse,
// tablet, context menu, help; wheel positions rounded; a move event has only
// a local one.
Points pointsOf(QEvent* e)
{
    if (auto* enter = dynamic_cast<QEnterEvent*>(e))
        return {enter->pos(), enter->globalPos()};
    if (auto* mouse = dynamic_cast<QMouseEvent*>(e))
        return {mouse->pos(), mouse->globalPos()};
    if (auto* tablet = dynamic_cast<QTabletEvent*>(e))
        return {tablet->pos(), tablet->globalPos()};
    if (auto* menu = dynamic_cast<QContextMenuEvent*>(e))
        return {menu->pos(), menu->globalPos()};
    if (auto* help = dynamic_cast<QHelpEvent*>(e))
        return {help->pos(), help->globalPos()};
    if (auto* wheel = dynamic_cast<QWheelEvent*>(e))
        return {wheel->position().toPoint(), wheel->globalPosition().toPoint()};
    if (auto* move = dynamic_cast<QMoveEvent*>(e))
        return {move->pos(), QPoint()};
    return {};
}

// x() and y() truncate a wheel position where pos() rounds it.
Points truncatedPointsOf(QEvent* e)
{
    if (auto* wheel = dynamic_cast<QWheelEvent*>(e)) {
        const QPointF local = wheel->position();
        const QPointF global = wheel->globalPosition();
        return {{truncToInt(local.x()), truncToInt(local.y())},
                {truncToInt(global.x()), truncToInt(global.y())}};
    }
    return pointsOf(e);
}

} // namespace

int ViewEvent::type()
{
    return event->type();
}

void ViewEvent::ignore()
{
    event->ignore();
}

void ViewEvent::accept()
{
    event->accept();
}

ulong ViewEvent::timestamp()
{
    return ask<QInputEvent>(event, &QInputEvent::timestamp);
}

int ViewEvent::modifiers()
{
    return ask<QInputEvent>(event, [](const QInputEvent& e) { return int(e.modifiers()); });
}

int ViewEvent::x()
{
    return truncatedPointsOf(event).local.x();
}

int ViewEvent::y()
{
    return truncatedPointsOf(event).local.y();
}

int ViewEvent::globalX()
{
    return truncatedPointsOf(event).global.x();
}

int ViewEvent::globalY()
{
    return truncatedPointsOf(event).global.y();
}

QPoint ViewEvent::pos()
{
    return pointsOf(event).local;
}

QPoint ViewEvent::oldPos()
{
    return ask<QMoveEvent>(event, &QMoveEvent::oldPos);
}

QSize ViewEvent::size()
{
    return ask<QResizeEvent>(event, &QResizeEvent::size, QSize(0, 0));
}

QSize ViewEvent::oldSize()
{
    return ask<QResizeEvent>(event, &QResizeEvent::oldSize, QSize(0, 0));
}

QPoint ViewEvent::position()
{
    return pos();
}

QPoint ViewEvent::globalPos()
{
    return pointsOf(event).global;
}

QPoint ViewEvent::globalPosition()
{
    return globalPos();
}

int ViewEvent::button()
{
    if (auto* tablet = dynamic_cast<QTabletEvent*>(event))
        return tablet->button();
    return ask<QMouseEvent>(event, [](const QMouseEvent& e) { return int(e.button()); });
}

int ViewEvent::buttons()
{
    if (auto* tablet = dynamic_cast<QTabletEvent*>(event))
        return int(tablet->buttons());
    return ask<QMouseEvent>(event, [](const QMouseEvent& e) { return int(e.buttons()); });
}

int ViewEvent::key()
{
    return ask<QKeyEvent>(event, &QKeyEvent::key);
}

int ViewEvent::nativeScanCode()
{
    return int(ask<QKeyEvent>(event, &QKeyEvent::nativeScanCode));
}

int ViewEvent::nativeVirtualKey()
{
    return int(ask<QKeyEvent>(event, &QKeyEvent::nativeVirtualKey));
}

int ViewEvent::nativeModifiers()
{
    return int(ask<QKeyEvent>(event, &QKeyEvent::nativeModifiers));
}

QString ViewEvent::text()
{
    if (auto* key = dynamic_cast<QKeyEvent*>(event))
        return key->text();
    return askMime(event, &QMimeData::text);
}

QString ViewEvent::html()
{
    return askMime(event, &QMimeData::html);
}

QVariant ViewEvent::image()
{
    return askMime(event, &QMimeData::imageData);
}

QVariant ViewEvent::color()
{
    return askMime(event, &QMimeData::colorData);
}

bool ViewEvent::hasText()
{
    return askMime(event, &QMimeData::hasText);
}

bool ViewEvent::hasColor()
{
    return askMime(event, &QMimeData::hasColor);
}

bool ViewEvent::hasHtml()
{
    return askMime(event, &QMimeData::hasHtml);
}

bool ViewEvent::hasImage()
{
    return askMime(event, &QMimeData::hasImage);
}

bool ViewEvent::hasUrls()
{
    return askMime(event, &QMimeData::hasUrls);
}

QPoint ViewEvent::angleDelta()
{
    return ask<QWheelEvent>(event, &QWheelEvent::angleDelta);
}

QPoint ViewEvent::pixelDelta()
{
    return ask<QWheelEvent>(event, &QWheelEvent::pixelDelta);
}

QList<QUrl> ViewEvent::urls()
{
    return askMime(event, &QMimeData::urls);
}

QStringList ViewEvent::formats()
{
    return askMime(event, &QMimeData::formats);
}

CustomerEvent::CustomerEvent(int type, QObject* parent) : QObject(parent), type(type)
{
    setObjectName(QStringLiteral("CustomerEvent"));
}
