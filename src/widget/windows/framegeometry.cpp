#include "widget/windows/framegeometry.h"

#include <QCursor>
#include <QWidget>

namespace {

// Zone widths in pixels, both ends counted: 24 and 16 px from the outermost
// pixel.
constexpr int cornerZone = 25;
constexpr int edgeZone = 17;

} // namespace

platform::FrameZone frameZoneAt(const QRect& window, const QPoint& p)
{
    platform::FrameHitInput in;
    in.window = window;
    in.pos = p;
    in.border = edgeZone;
    in.sideBorder = edgeZone;
    in.corner = cornerZone;
    return platform::frameHitTest(in).zone;
}

platform::FrameZone showFrameCursor(QWidget* window, const QPoint& p)
{
    const platform::FrameZone zone =
        frameZoneAt(QRect(window->mapToGlobal(window->rect().topLeft()),
                          window->mapToGlobal(window->rect().bottomRight())),
                    p);
    const Qt::CursorShape shape = platform::frameCursor(zone);
    if (shape != Qt::ArrowCursor || window->cursor().shape() != Qt::ArrowCursor)
        window->setCursor(shape);
    return zone;
}

QPoint resizeAnchor(const QRect& frame, platform::FrameZone zone)
{
    const Qt::Edges edges = platform::frameEdges(zone);
    const bool bottom = edges & Qt::BottomEdge;
    const bool right = edges & Qt::RightEdge;
    if (bottom && right)
        return frame.bottomRight();
    if (bottom)
        return frame.bottomLeft();
    if (right)
        return frame.topRight();
    return frame.topLeft();
}

QRect resizedGeometry(const QRect& window, platform::FrameZone zone, const QPoint& q,
                      const QSize& minimum)
{
    const Qt::Edges edges = platform::frameEdges(zone);
    if (!edges)
        return window;
    QRect r = window;
    // The held corner is an inclusive pixel: the new right (bottom) edge is at
    // q, so a press without motion keeps the size.
    const bool leftMoved = edges & Qt::LeftEdge;
    const bool topMoved = edges & Qt::TopEdge;
    if (leftMoved)
        r.setLeft(q.x());
    if (topMoved)
        r.setTop(q.y());
    if (edges & Qt::RightEdge)
        r.setWidth(q.x() - window.left() + 1);
    if (edges & Qt::BottomEdge)
        r.setHeight(q.y() - window.top() + 1);
    if (topMoved && window.bottom() - r.top() <= minimum.height())
        r.setTop(window.bottom() - minimum.height());
    if (leftMoved && window.right() - r.left() <= minimum.width())
        r.setLeft(window.right() - minimum.width());
    return r;
}
