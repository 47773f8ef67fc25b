#pragma once

#include "platform/windowlayer.h"

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Border zones of our own frameless windows that resize themselves (float
// windows, the shadow band around a toolbar window), on the platform's hit
// test.

// The zone under global point `p` of a window of geometry `window` (global):
// corners 24 px and edges 16 px from the window's outermost pixel, that
// pixel and the 24th (16th) included.
platform::FrameZone frameZoneAt(const QRect& window, const QPoint& p);

// Gives `window` the cursor of the zone under global point `p` (an arrow
// cursor is only set to replace another one) and answers the zone.
platform::FrameZone showFrameCursor(QWidget* window, const QPoint& p);

// The corner of the frame that a press in `zone` holds on to while resizing
// (the top-left for moves).
QPoint resizeAnchor(const QRect& frame, platform::FrameZone zone);

// The window rectangle while resizing: `window` in global coordinates, `q` the
// cursor minus the press offset from the held corner, `minimum` the window's
// minimum size. The opposite edges stay put.
QRect resizedGeometry(const QRect& window, platform::FrameZone zone, const QPoint& q,
                      const QSize& minimum);
