#include "widget/windows/framegeometry.h"

#include <QCursor>
#include <QWidget>

namespace {

constexpr int cornerZone = 24;
constexpr int edgeZone = 16;

bool within(int value, int low, int high)
{
    return low <= value && value <= high;
}

} // namespace

EdgeRegion edgeRegionAt(const QPoint& p, const QPoint& tl, const QPoint& br)
{
    const bool left = within(p.x(), tl.x(), tl.x() + cornerZone);
    const bool right = within(p.x(), br.x() - cornerZone, br.x());
    const bool top = within(p.y(), tl.y(), tl.y() + cornerZone);
    const bool bottom = within(p.y(), br.y() - cornerZone, br.y());
    if (left && top)
        return EdgeRegion::TopLeft;
    if (right && bottom)
        return EdgeRegion::BottomRight;
    if (left && bottom)
        return EdgeRegion::BottomLeft;
    if (right && top)
        return EdgeRegion::TopRight;
    if (within(p.x(), tl.x(), tl.x() + edgeZone))
        return EdgeRegion::Left;
    if (within(p.x(), br.x() - edgeZone, br.x()))
        return EdgeRegion::Right;
    if (within(p.y(), tl.y(), tl.y() + edgeZone))
        return EdgeRegion::Top;
    if (within(p.y(), br.y() - edgeZone, br.y()))
        return EdgeRegion::Bottom;
    return EdgeRegion::None;
}

Qt::CursorShape edgeCursorShape(EdgeRegion region)
{
    switch (region) {
    case EdgeRegion::TopLeft:
    case EdgeRegion::BottomRight:
        return Qt::SizeFDiagCursor;
    case EdgeRegion::BottomLeft:
    case EdgeRegion::TopRight:
        return Qt::SizeBDiagCursor;
    case EdgeRegion::Left:
    case EdgeRegion::Right:
        return Qt::SizeHorCursor;
    case EdgeRegion::Top:
    case EdgeRegion::Bottom:
        return Qt::SizeVerCursor;
    case EdgeRegion::None:
        break;
    }
    return Qt::ArrowCursor;
}

EdgeRegion showEdgeCursor(QWidget* window, const QPoint& p)
{
    const EdgeRegion region = edgeRegionAt(p, window->mapToGlobal(window->rect().topLeft()),
                                           window->mapToGlobal(window->rect().bottomRight()));
    const Qt::CursorShape shape = edgeCursorShape(region);
    if (shape != Qt::ArrowCursor || window->cursor().shape() != Qt::ArrowCursor)
        window->setCursor(shape);
    return region;
}

QPoint resizeAnchor(const QRect& frame, EdgeRegion region)
{
    switch (region) {
    case EdgeRegion::Bottom:
    case EdgeRegion::BottomLeft:
        return frame.bottomLeft();
    case EdgeRegion::Right:
    case EdgeRegion::TopRight:
        return frame.topRight();
    case EdgeRegion::BottomRight:
        return frame.bottomRight();
    default:
        return frame.topLeft();
    }
}

QRect resizedGeometry(const QRect& window, EdgeRegion region, const QPoint& q, const QSize& minimum)
{
    QRect r = window;
    // The held corner is an inclusive pixel: the new right (bottom) edge is at
    // q, so a press without motion keeps the size.
    const auto setRight = [&] { r.setWidth(q.x() - window.left() + 1); };
    const auto setBottom = [&] { r.setHeight(q.y() - window.top() + 1); };
    bool topMoved = false;
    bool leftMoved = false;
    switch (region) {
    case EdgeRegion::Top:
        r.setTop(q.y());
        topMoved = true;
        break;
    case EdgeRegion::Bottom:
        setBottom();
        break;
    case EdgeRegion::Left:
        r.setLeft(q.x());
        leftMoved = true;
        break;
    case EdgeRegion::Right:
        setRight();
        break;
    case EdgeRegion::TopLeft:
        r.setLeft(q.x());
        r.setTop(q.y());
        topMoved = leftMoved = true;
        break;
    case EdgeRegion::BottomLeft:
        r.setLeft(q.x());
        setBottom();
        leftMoved = true;
        break;
    case EdgeRegion::BottomRight:
        setRight();
        setBottom();
        break;
    case EdgeRegion::TopRight:
        setRight();
        r.setTop(q.y());
        topMoved = true;
        break;
    case EdgeRegion::None:
        return window;
    }
    if (topMoved && window.bottom() - r.top() <= minimum.height())
        r.setTop(window.bottom() - minimum.height());
    if (leftMoved && window.right() - r.left() <= minimum.width())
        r.setLeft(window.right() - minimum.width());
    return r;
}
