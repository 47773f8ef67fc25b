#pragma once

#include "widget/containers/basewidget.h"

#include <QLine>
#include <QVector>

class AppWindow;

// A caption button that paints its own glyph (no icon, no style sheet) and
// acts on the window it belongs to: close, maximise or restore, minimise,
// stay on top, back; More and Menu only draw. Scripts create them too.
class BaseAction final : public BaseWidget
{
    Q_OBJECT

public:
    enum ActionFlag
    {
        Close = 1,
        Maximize = 2,
        Minimize = 3,
        Top = 4,
        Back = 5,
        More = 6,
        Menu = 7,
    };
    Q_ENUM(ActionFlag)

    // The target is also the parent.
    Q_INVOKABLE BaseAction(QWidget* target, BaseAction::ActionFlag action, bool bigIcon = false,
                           bool onToolbar = false);

    bool isHover() const { return m_hover; }
    bool isPressed() const { return m_pressed; }
    bool isPinned() const { return m_pinned; }
    bool isBigIcon() const { return m_bigIcon; }
    bool isOnToolbar() const { return m_onToolbar; }
    AppWindow* targetWindow() const { return m_window; }

public Q_SLOTS:
    bool sendCustomerEvent(CustomerEvent* e) override;
    // A Back button closes its parent view when clicked from then on.
    void enableAction();
    BaseAction::ActionFlag action();

protected:
    bool event(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void setHover(bool hover);
    // Whether the window's last hit test put the pointer in a resize corner
    // over a caption button.
    bool captionButtonHit() const;
    void updateMaximizeTip();

    ActionFlag m_action;
    bool m_hover = false;
    bool m_pressed = false;
    bool m_pinned = false;
    bool m_bigIcon;
    bool m_onToolbar;
    AppWindow* m_window;
};

// The sizes of a caption glyph in a w x h button: s (even), the centre
// (cx, cy) and the half-size g.
struct CaptionGlyph
{
    int s;
    int cx;
    int cy;
    int g;
};
CaptionGlyph captionGlyph(int w, int h, bool bigIcon);

// The strokes of a caption glyph, in the button's whole-pixel coordinates;
// squares come as their four sides. None for More, whose dots are filled.
QVector<QLine> captionGlyphLines(BaseAction::ActionFlag action, const CaptionGlyph& glyph,
                                 bool maximized);

// `p` moved onto the device pixel grid of a paint device of ratio `dpr`, so
// that a pen `penPixels` device pixels wide drawn through it covers whole
// pixels instead of smearing over two half-covered rows.
QPointF pixelAligned(const QPointF& p, qreal dpr, int penPixels);

// Colours of a caption button: the fill behind the glyph (invalid when none
// is drawn) and the glyph's pen.
struct CaptionColors
{
    QColor background;
    QColor foreground;
};
CaptionColors captionColors(BaseAction::ActionFlag action, bool dark, bool windowActive,
                            bool hovering, bool pinned);
