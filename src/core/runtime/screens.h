#pragma once

#include <QPoint>
#include <QRect>
#include <QVector>

#include <optional>

class QScreen;
class QWidget;

// Where a window of geometry `window` must go so that it lies on one of the
// `screens` (available geometries, in screen order); `ownScreen` is the
// available geometry of the window's own screen, used when no candidate
// fits (the first non-empty one of `screens` when it is empty). Empty when
// the window already lies on a screen and stays, or when no screen has an
// area to put it in.
// With `visible` not 0, `visible` pixels of the window must stay on a screen;
// otherwise the whole window must, `margin` pixels inside the screen's edges.
std::optional<QPoint> fitRectToScreens(const QRect& window, const QVector<QRect>& screens,
                                       const QRect& ownScreen, int visible = 0, int margin = 0);

// Keeps a window on a screen: true when it was left where it is, false when it
// was moved (never resized) or when there is no window.
bool fitWindowToScreen(QWidget* window, int visible = 0, int margin = 0);

// The first screen whose geometry contains the point, else the primary screen.
QScreen* screenAt(int x, int y);

// The screen under the mouse pointer, else the primary screen.
QScreen* screenUnderCursor();

// Geometry tests (QRect right and bottom are inclusive).
bool isPointInRect(int x, int y, const QRect& rect, int inset = 0);
bool isRectOnScreen(const QRect& rect, const QRect& screen, int margin = 0, int inset = 0);
// The size of the whole (not only the available) geometry of the screen
// under the mouse pointer; 0 without any screen.
int screenWidth();
int screenHeight();
