#pragma once

#include <QColor>
#include <QVector>
#include <QWidget>

class QPainter;
class QSize;

// The soft shadow painted around float windows and toolbar windows, and the
// border that stands in for it without a compositor.

// The alphas of `rings` shadow rings from the innermost outward, each below
// the one inside it and none below `floor`.
QVector<int> shadowAlphas(int rings, int floor = 1);

// Strokes `rings` shadow rings inside a widget of `size`, the outermost at its
// edge, ring i (from 1, innermost) with corner radius i + `extraRadius`.
void paintShadowRings(QPainter& painter, const QSize& size, int rings, int extraRadius, int floor);

// Without a compositor a window has no shadow, and a light window melts into
// a light desktop: a one-pixel border drawn above the window's content, left
// out while the window is maximised or full screen. Made by the window, as a
// child that passes the mouse through and follows the window's size.
class WindowBorder final : public QWidget
{
public:
    explicit WindowBorder(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};

// The colour of that border in the light or the dark theme.
QColor windowBorderColor(bool dark);
