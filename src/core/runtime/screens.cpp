#include "core/runtime/screens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace {

qint64 squaredDistance(const QPoint& a, const QPoint& b)
{
    const qint64 dx = a.x() - b.x();
    const qint64 dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

} // namespace

std::optional<QPoint> fitRectToScreens(const QRect& window, const QVector<QRect>& screens,
                                       const QRect& ownScreen, int visible, int margin)
{
    for (const QRect& screen : screens) {
        if (isRectOnScreen(window, screen, visible, margin))
            return std::nullopt;
    }

    // An empty area (no screen, or one whose whole area panels took) is
    // no place for a window: its centre is the corner 0,0.
    QRect own = ownScreen;
    if (own.isEmpty()) {
        const auto usable = std::find_if(screens.begin(), screens.end(),
                                         [](const QRect& s) { return !s.isEmpty(); });
        if (usable == screens.end())
            return std::nullopt;
        own = *usable;
    }
    const int w = window.width();
    const int h = window.height();
    const int x = window.x();
    const int y = window.y();
    const QPoint centre = own.center();
    QPoint target(qMax(centre.x() - w / 2, own.x()), qMax(centre.y() - h / 2, own.y()));

    qint64 best = std::numeric_limits<qint64>::max();
    for (const QRect& screen : screens) {
        // With `visible` the window may reach out of the screen as long as
        // that many pixels stay inside.
        const QRect area = visible > 0
                               ? screen.adjusted(visible - w, visible - h, w - visible, h - visible)
                               : screen.adjusted(margin, margin, -margin, -margin);
        const QPoint candidates[] = {
            {area.x(), area.y()},
            {area.right() - w, area.y()},
            {area.x(), area.bottom() - h},
            {area.right() - w, area.bottom() - h},
            {area.x(), y},
            {area.right() - w, y},
            {x, area.y()},
            {x, area.bottom() - h},
        };
        for (const QPoint& candidate : candidates) {
            const QRect placed(candidate, window.size());
            if (!area.contains(placed.topLeft()) || !area.contains(placed.bottomRight()))
                continue;
            const qint64 distance = squaredDistance(candidate, window.topLeft());
            if (distance < best) {
                best = distance;
                target = candidate;
            }
        }
    }
    return target;
}

bool fitWindowToScreen(QWidget* window, int visible, int margin)
{
    if (!window)
        return false;
    QVector<QRect> screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    QScreen* own = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect ownArea = own ? own->availableGeometry() : QRect();

    const QRect geometry = window->geometry();
    const std::optional<QPoint> target =
        fitRectToScreens(geometry, screens, ownArea, visible, margin);
    if (!target)
        return true;
    // move() places the frame; keep the frame's offset so the client area lands
    // where the rule put it.
    window->move(*target + (window->pos() - geometry.topLeft()));
    return false;
}

QScreen* screenAt(int x, int y)
{
    const QPoint point(x, y);
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().contains(point))
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

QScreen* screenUnderCursor()
{
    const QPoint cursor = QCursor::pos();
    return screenAt(cursor.x(), cursor.y());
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

int screenWidth()
{
    QScreen* screen = screenUnderCursor();
    return screen ? screen->geometry().width() : 0;
}

int screenHeight()
{
    QScreen* screen = screenUnderCursor();
    return screen ? screen->geometry().height() : 0;
}
