#pragma once

#include "catalog/launcherbean.h"
#include "widget/text/floaticon.h"

#include <QPoint>

class LauncherHolder;
class QGraphicsDropShadowEffect;

// One launcher item floating on the desktop as its own small window: a tile
// in float mode with a shadow that grows under the mouse. Dragged freely
// unless fixed; kept inside a screen on release.
class FloatWidget final : public FloatIcon
{
    Q_OBJECT

public:
    FloatWidget();

    LauncherBean bean;
    QPoint storedPos;
    bool fixed = false;
    LauncherHolder* holder = nullptr;
    int itemWidth = 0;
    int itemHeight = 0;
    int blurRadius = 16;
    bool hovered = false;
    QPoint pressOffset;

    void setItemSize(int width, int height);
    // Moves it to its stored position and keeps it inside a screen; the
    // fitted position becomes the stored one.
    void placeAtStored();
    QGraphicsDropShadowEffect* shadow() const { return m_shadow; }

signals:
    void positionChanged();

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void setHovered(bool on);

    QGraphicsDropShadowEffect* m_shadow;
};
