#pragma once

#include "widget/windows/appwindow.h"

#include <QVector>

class BaseLabel;
class BaseWidget;
class QPainter;

// Border zones of a frameless window, for the resize cursors and resizing.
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

// The frameless tool window: translucent, with a rounded "rootWidget" inset
// by a painted shadow band, a background opacity, a tip overlay, resizing at
// the borders and moving by dragging anywhere. While a dialog is shown over
// it, it takes no input and raises the dialog instead.
class FloatWindow : public AppWindow
{
    Q_OBJECT
public:
    FloatWindow(const AppInfo& info, QWidget* parent, int shadowMargin, int radius);
    ~FloatWindow() override;

    BaseWidget* rootWidget() const { return m_rootWidget; }
    int shadowMargin() const { return m_shadowMargin; }
    int radius() const { return m_radius; }
    int opacity() const { return m_opacity; }
    bool isDark() const { return m_dark; }

    void setOpacity(int percent, bool save);
    void setDark(bool dark);
    void showTip(const QString& text);
    void hideTip();
    void cancelMove();
    bool isMoving() const;
    bool isResizing() const;

    BaseLabel* tipLabel() const { return m_tipLabel; }
    EdgeRegion edgeRegion() const { return m_edgeRegion; }

public slots:
    virtual void tipChange();
    void toggleTheme() override;
    void onScreenChanged() override;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void resizeContent(const QSize& s);
    void handleMouseMove();
    void updateEdgeCursor(const QPoint& p);
    void raiseDialog();

    bool m_pressedForMove = false;
    QPoint m_pressOffset;
    QPoint m_pressPos;
    bool m_moving = false;
    EdgeRegion m_edgeRegion = EdgeRegion::None;
    BaseWidget* m_rootWidget = nullptr;
    BaseLabel* m_tipLabel = nullptr;
    int m_shadowMargin;
    int m_radius;
    int m_opacity = 100;
    bool m_edgeCursorShown = false;
    bool m_dark = false;
};

// `value` (0 and up) in upper-case hexadecimal, left-padded with "0" to `width`.
QString hexString(int value, int width);

// The root widget's style sheet for an opacity in percent: white, or #202020
// when `dark`, with that alpha, and the corner radius.
QString floatRootStyleSheet(int opacity, int radius, bool dark);

// The zone under global point `p` of a window whose corners are `tl` and `br`
// (inclusive): corners 24 px, edges 16 px.
EdgeRegion edgeRegionAt(const QPoint& p, const QPoint& tl, const QPoint& br);
Qt::CursorShape edgeCursorShape(EdgeRegion region);
// Gives `window` the cursor of the zone under global point `p` (an arrow
// cursor is only set to replace another one) and answers the zone.
EdgeRegion showEdgeCursor(QWidget* window, const QPoint& p);

// A drag moves the window once the pointer left the press point by more than
// 10 px.
bool dragMoveStarted(const QPoint& pressPos, const QPoint& cursor);

// The corner of the frame that a press in `region` holds on to while resizing
// (the top-left for moves).
QPoint resizeAnchor(const QRect& frame, EdgeRegion region);

// The window rectangle while resizing: `window` in global coordinates, `q` the
// cursor minus the press offset from the held corner, `minimum` the window's
// minimum size. The opposite edges stay put.
QRect resizedGeometry(const QRect& window, EdgeRegion region, const QPoint& q,
                      const QSize& minimum);

// The alphas of `rings` shadow rings from the innermost outward, each below
// the one inside it and none below `floor`.
QVector<int> shadowAlphas(int rings, int floor = 1);

// Strokes `rings` shadow rings inside a widget of `size`, the outermost at its
// edge, ring i (from 1, innermost) with corner radius i + `extraRadius`.
void paintShadowRings(QPainter& painter, const QSize& size, int rings, int extraRadius, int floor);

// Events a window under a dialog must not take.
bool isInputEvent(QEvent::Type type);
