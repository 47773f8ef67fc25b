#pragma once

#include "platform/windowlayer.h"
#include "widget/containers/basewidget.h"
#include "widget/windows/appwindow.h"
#include "widget/windows/framegeometry.h"

#include <QMargins>

class ResizeHelperWindow;
class Toolbar;

// Between AppWindow and the toolbar window; it adds nothing.
class BaseToolbarWindow : public AppWindow
{
    Q_OBJECT

public:
    explicit BaseToolbarWindow(const AppInfo& info, QWidget* parent = nullptr);
};

// The program's normal resizable window: frameless, with the program's own
// title bar above the content area "mainView". It still moves, resizes and
// maximises as a framed window does: the window layer hands drags on the
// empty title bar and at the borders to the window manager. A separate band
// window around it draws a soft shadow and resizes from outside the frame.
class ToolbarWindow : public BaseToolbarWindow
{
    Q_OBJECT

public:
    explicit ToolbarWindow(const AppInfo& info, QWidget* parent = nullptr);
    ~ToolbarWindow() override;

    Toolbar* toolbar = nullptr; // null once the title bar is destroyed
    BaseWidget* mainView = nullptr;
    int resizeBorder = 12;
    QMargins baseMargins;
    bool captionButtonHit = false; // the last hit test: a top corner over a caption button
    ResizeHelperWindow* resizeHelper = nullptr;

    // Where a global point lies on the window; remembers captionButtonHit.
    // Within 200 ms after a popup of the program closed, it answers None, so
    // the click that closed the popup does not also move the window.
    platform::FrameHit hitTest(const QPoint& global);

public Q_SLOTS:
    void onTitleBarDestroyed();
    void showFullScreen();
    void setResizeable(bool resizeable = true);

protected:
    bool event(QEvent* e) override;

private:
    void placeResizeHelper();
    void showResizeHelper();
};

// The band window of a toolbar window: a translucent window 16 px around the
// window's frame, behind it, that paints a soft shadow and lets the user
// resize from outside the frame. Shown only where a compositor can blend it.
class ResizeHelperWindow final : public BaseWidget
{
    Q_OBJECT

public:
    explicit ResizeHelperWindow(ToolbarWindow* window);

    int border = 16;
    bool cursorShown = false;
    bool pressed = false;
    QPoint pressOffset;
    platform::FrameZone edgeRegion = platform::FrameZone::None;
    ToolbarWindow* window;

    // The left button went down on the band and is still held.
    bool isDragging() const;

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void handleMouseMove(const QPoint& cursor);
    void updateEdgeCursor(const QPoint& p);
    void raiseWindow();
};

// The window's new geometry while its band is dragged in `zone`: `g` the
// window's geometry, `q` the cursor minus the press offset from the held
// corner. Never smaller than `minimum` nor larger than the larger of
// `maximum` and the current size.
QRect bandResizedGeometry(const QRect& g, platform::FrameZone zone, const QPoint& q,
                          const QSize& minimum, const QSize& maximum);
