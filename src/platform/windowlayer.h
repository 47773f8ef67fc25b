#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

class QWidget;
class QWindow;

// Window stacking and moves of our own windows on X11: stay on top through
// the EWMH state, and frameless windows that move and resize through the
// window manager, driven by a pure hit test.
namespace platform {

// Keeps `window` above others (or not) without re-creating its native window,
// which would hide it: Qt's flag is kept in step and the window manager is
// asked for _NET_WM_STATE_ABOVE (the property itself is written while the
// window is withdrawn). Nothing else on platforms other than X11.
void setStayOnTop(QWidget* window, bool on = true);

// Where the window system has placed `window`'s client area, in global
// coordinates, and its size there. On X11 it is asked of the server, since
// Qt's geometry can lag behind a window manager that is still placing a
// window being shown, or hold its late answer to an earlier request; nothing
// while the window is not viewable (hidden, or not placed yet). Qt's geometry
// on other platforms.
std::optional<QRect> placedGeometry(QWidget* window);

// Makes Qt's idea of a shown window's position the window system's (see
// placedGeometry): a window manager's report read while its new frame still
// sat at 0,0 leaves Qt believing the window is there, and every later resize
// would send that corner to the server. Nothing while the window is not
// viewable or Qt already agrees; true when the window was moved.
bool adoptPlacedPosition(QWidget* window);

// Whether translucent windows are composited. Without a compositor a
// translucent band is drawn black, so shadows are left out. True on
// platforms other than X11, which compose by themselves.
bool hasCompositor();

// Sends the requests the window system connection still holds (a tray
// icon's dock request) now, not when the event loop next waits. Nothing on
// platforms other than X11.
void flushWindowSystem();

// Calls `gone` once when another program destroys `window`'s native window
// (as a tool that destroys the windows it is pointed at does): Qt still
// takes the window for shown though nothing of it is left on the screen.
// Nothing on platforms other than X11.
void whenNativeWindowDestroyed(QWidget* window, const std::function<void()>& gone);

// Where a point lies on a frameless window; the numbers are the classic
// non-client codes, so they read the same in logs as elsewhere.
enum class FrameZone : int
{
    None = 0,
    Caption = 2,
    Left = 10,
    Right = 11,
    Top = 12,
    TopLeft = 13,
    TopRight = 14,
    Bottom = 15,
    BottomLeft = 16,
    BottomRight = 17,
};

struct FrameHitInput
{
    QRect window;        // the window's frame, global coordinates
    QPoint pos;          // the pointer, global coordinates
    int border = 12;     // the top and bottom edges
    int sideBorder = -1; // the left and right edges; border / 2 when negative
    int corner = -1;     // the corners, both ways; border when negative
    bool resizeable = true;
    bool maximized = false;         // maximised or full screen: no resize zones
    bool fixedWidth = false;        // minimum width equals maximum width
    bool fixedHeight = false;       // minimum height equals maximum height
    bool overCaptionButton = false; // a caption button of the title bar is under pos
    bool overEmptyTitleBar = false; // the title bar is shown, pos on it, no child under pos
};

struct FrameHit
{
    FrameZone zone = FrameZone::None;
    bool captionButtonHit = false; // a top corner over a caption button
};

// Left and right borders are border/2 wide, top, bottom and the corners
// border, unless sideBorder and corner say otherwise. The first match wins:
// the top-left, bottom-right, bottom-left and top-right corners, then the
// left, right, top and bottom edges (this matters only on a window too small
// for its zones). Over a caption button only the top corners stay (so the
// buttons get their clicks near the top edge); elsewhere the empty title bar
// is the caption.
FrameHit frameHitTest(const FrameHitInput& in);

// The edges a zone resizes (none for None and Caption), and its cursor.
Qt::Edges frameEdges(FrameZone zone);
Qt::CursorShape frameCursor(FrameZone zone);

// Whether a press at `press` has become a drag at `now`: moved by more than
// `threshold` px (straight-line distance).
bool isDragStarted(const QPoint& press, const QPoint& now, int threshold);

// Hands moves and resizes to the window manager. Tests install a recording
// stand-in, since the offscreen platform refuses system moves.
class SystemMoves
{
public:
    virtual ~SystemMoves();
    virtual bool startMove(QWindow* window);
    virtual bool startResize(QWindow* window, Qt::Edges edges);
};

// The moves in use; setSystemMoves(nullptr) restores the window manager's.
// The object is not owned.
SystemMoves* systemMoves();
void setSystemMoves(SystemMoves* moves);

// Moves and resizes a frameless top-level window as the window manager would
// a framed one. It watches the window's native window, so it sees the
// pointer over every child: on hover it shows the resize cursor of the zone
// under the pointer; a left press in a resize zone starts a system resize
// (and goes no further); a left press on the caption starts a system move
// once the pointer has been dragged by the platform's drag distance, so a
// double click on the caption still reaches the title bar.
class FrameMover final : public QObject
{
    Q_OBJECT

public:
    using HitTest = std::function<FrameZone(const QPoint& global)>;

    // Owned by `window`; `hitTest` answers for a global pointer position.
    FrameMover(QWidget* window, HitTest hitTest);

    // Whether a caption press waits for a drag.
    bool isMovePending() const { return m_movePending; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void attach();
    void showZoneCursor(FrameZone zone);
    bool handleWindowEvent(QEvent* e);

    QWidget* m_window;
    HitTest m_hitTest;
    QPointer<QWindow> m_handle;
    bool m_movePending = false;
    bool m_cursorSet = false;
    QPoint m_pressPos;
};

} // namespace platform
