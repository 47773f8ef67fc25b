#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Border zones of our own frameless windows (float windows, the shadow band
// around a toolbar window), for the resize cursors and resizing.
enum class EdgeRegion : int
{
    Top = 0,
    Bottom = 1,
    Left = 2,
    Right = 3,
    TopLeft = 4,
    BottomLeft = 5,
    BottomRight = 6,
    TopRight = 7,
    None = 8,
};

// The zone under global point `p` of a window whose corners are `tl` and `br`
// (inclusive): corners 24 px, edges 16 px.
EdgeRegion edgeRegionAt(const QPoint& p, const QPoint& tl, const QPoint& br);
Qt::CursorShape edgeCursorShape(EdgeRegion region);
// Gives `window` the cursor of the zone under global point `p` (an arrow
// cursor is only set to replace another one) and answers the zone.
EdgeRegion showEdgeCursor(QWidget* window, const QPoint& p);

// The corner of the frame that a press in `region` holds on to while resizing
// (the top-left for moves).
QPoint resizeAnchor(const QRect& frame, EdgeRegion region);

// The window rectangle while resizing: `window` in global coordinates, `q` the
// cursor minus the press offset from the held corner, `minimum` the window's
// minimum size. The opposite edges stay put.
QRect resizedGeometry(const QRect& window, EdgeRegion region, const QPoint& q,
                      const QSize& minimum);
