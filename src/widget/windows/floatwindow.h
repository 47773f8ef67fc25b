#pragma once

#include "widget/windows/appwindow.h"
#include "widget/windows/framegeometry.h"

class BaseLabel;
class BaseWidget;
class WindowBorder;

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
    platform::FrameZone edgeRegion() const { return m_edgeRegion; }

public slots:
    virtual void tipChange();
    void toggleTheme() override;
    void onScreenChanged() override;

protected:
    // Whether the window grows, with its minimum size, to what its root's
    // layout needs (on at first). A window that sets its own minimum size
    // turns it off.
    void setFitsContent(bool on) { m_fitsContent = on; }

    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void resizeContent(const QSize& s);
    // Grows the window, and its minimum size, to what the root's layout needs.
    void fitContent();
    void handleMouseMove();
    void updateEdgeCursor(const QPoint& p);
    void raiseDialog();

    bool m_pressedForMove = false;
    QPoint m_pressOffset;
    QPoint m_pressPos;
    bool m_moving = false;
    platform::FrameZone m_edgeRegion = platform::FrameZone::None;
    BaseWidget* m_rootWidget = nullptr;
    BaseLabel* m_tipLabel = nullptr;
    int m_shadowMargin;
    int m_radius;
    int m_opacity = 100;
    bool m_edgeCursorShown = false;
    bool m_fitsContent = true;
    bool m_dark = false;
    WindowBorder* m_border = nullptr; // only without a compositor
};

// `value` (0 and up) in upper-case hexadecimal, left-padded with "0" to `width`.
QString hexString(int value, int width);

// The root widget's style sheet for an opacity in percent: white, or #202020
// when `dark`, with that alpha, and the corner radius.
QString floatRootStyleSheet(int opacity, int radius, bool dark);

// Events a window under a dialog must not take.
bool isInputEvent(QEvent::Type type);
