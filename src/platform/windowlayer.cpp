#include "platform/windowlayer.h"

#include "platform/platforminfo_p.h"
#include "platform/windowlayer_x11_p.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <utility>

namespace platform {

namespace {

SystemMoves windowManagerMoves;
SystemMoves* currentMoves = &windowManagerMoves;

bool within(int value, int from, int to)
{
    return value >= from && value < to;
}

// Watches the X events of the program for the DestroyNotify of its window,
// which Qt selects (StructureNotify) but does nothing with. Only the native
// window Qt has now counts: one Qt destroyed itself is no longer there.
class NativeDestroyWatcher final : public QObject, public QAbstractNativeEventFilter
{
public:
    NativeDestroyWatcher(QWidget* window, std::function<void()> gone)
        : QObject(window), m_window(window), m_gone(std::move(gone))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~NativeDestroyWatcher() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, long*) override
    {
        if (eventType != "xcb_generic_event_t" || !m_gone)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        QWindow* handle = m_window->windowHandle();
        if (!handle || !handle->handle() || destroyed->window != handle->winId())
            return false;
        // Once, and after Qt had the event too.
        QTimer::singleShot(0, this, std::exchange(m_gone, nullptr));
        return false;
    }

private:
    QWidget* m_window;
    std::function<void()> m_gone;
};

// A window manager drops a window's states when it is withdrawn, and Qt
// states them anew from its native window's flags, which keep the value the
// window was made with: ask again once the window is mapped anew.
class StayOnTopKeeper final : public QObject
{
public:
    explicit StayOnTopKeeper(QWidget* window) : QObject(window), m_window(window)
    {
        setObjectName(name());
        window->installEventFilter(this);
    }

    static void ensure(QWidget* window)
    {
        if (!window->findChild<QObject*>(name(), Qt::FindDirectChildrenOnly))
            new StayOnTopKeeper(window);
    }

protected:
    static QString name() { return QStringLiteral("platform::StayOnTopKeeper"); }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // QWidget sends Show before it maps its native window; the request
        // must come after the map, which a window manager handles first.
        if (watched == m_window && e->type() == QEvent::Show)
            QTimer::singleShot(0, this, [this] { restate(); });
        return false;
    }

private:
    void restate()
    {
        QWindow* handle = m_window->windowHandle();
        if (handle && handle->isVisible() &&
            m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            x11::requestAbove(handle->winId(), true, false);
    }

    QWidget* m_window;
};

} // namespace

void setStayOnTop(QWidget* window, bool on)
{
    if (!window)
        return;
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    // setWindowFlags() would re-create the native window and hide it.
    window->overrideWindowFlags(flags);
    QWindow* handle = window->windowHandle();
    if (!handle || !window->testAttribute(Qt::WA_WState_Created))
        return; // the flag goes with the native window when it is made
    // WORKAROUND: QWindow::setFlags() with a changed stay-on-top flag makes
    // the xcb platform re-create the native window at the next show, behind
    // QWidget's back (its winId() goes stale). The window manager is asked
    // directly instead, here and after every show.
    if (!isX11())
        return;
    StayOnTopKeeper::ensure(window);
    x11::requestAbove(handle->winId(), on, !handle->isVisible());
}

std::optional<QRect> placedGeometry(QWidget* window)
{
    if (!window || !window->isVisible())
        return std::nullopt;
    if (!isX11())
        return window->geometry();
    if (!window->testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    return x11::viewableGeometry(window->winId());
}

bool adoptPlacedPosition(QWidget* window)
{
    const std::optional<QRect> placed = placedGeometry(window);
    if (!placed)
        return false;
    const QPoint believed = window->geometry().topLeft();
    if (placed->topLeft() == believed)
        return false;
    // move() places the frame: keep Qt's offset between frame and client.
    window->move(placed->topLeft() + (window->pos() - believed));
    return true;
}

bool hasCompositor()
{
    return isX11() ? x11::compositorRunning() : true;
}

void flushWindowSystem()
{
    if (isX11())
        x11::flush();
}

void whenNativeWindowDestroyed(QWidget* window, const std::function<void()>& gone)
{
    if (window && gone && isX11())
        new NativeDestroyWatcher(window, gone);
}

FrameHit frameHitTest(const FrameHitInput& in)
{
    FrameHit hit;
    const QRect& r = in.window;
    const int x = in.pos.x();
    const int y = in.pos.y();
    const int b = in.border;
    const int side = in.sideBorder < 0 ? b / 2 : in.sideBorder;
    const int corner = in.corner < 0 ? b : in.corner;
    const int left = r.x();
    const int top = r.y();
    const int right = r.x() + r.width(); // exclusive, as the zones are half-open
    const int bottom = r.y() + r.height();
    FrameZone zone = FrameZone::None;
    if (in.resizeable && !in.maximized) {
        if (!in.fixedWidth && !in.fixedHeight) {
            const bool atLeft = within(x, left, left + corner);
            const bool atRight = within(x, right - corner, right);
            const bool atTop = within(y, top, top + corner);
            const bool atBottom = within(y, bottom - corner, bottom);
            if (atLeft && atTop)
                zone = FrameZone::TopLeft;
            else if (atRight && atBottom)
                zone = FrameZone::BottomRight;
            else if (atLeft && atBottom)
                zone = FrameZone::BottomLeft;
            else if (atRight && atTop)
                zone = FrameZone::TopRight;
        }
        if (zone == FrameZone::None && !in.fixedWidth) {
            if (within(x, left, left + side))
                zone = FrameZone::Left;
            else if (within(x, right - side, right))
                zone = FrameZone::Right;
        }
        if (zone == FrameZone::None && !in.fixedHeight) {
            if (within(y, top, top + b))
                zone = FrameZone::Top;
            else if (within(y, bottom - b, bottom))
                zone = FrameZone::Bottom;
        }
        if (zone != FrameZone::None && in.overCaptionButton) {
            if (zone == FrameZone::TopLeft || zone == FrameZone::TopRight)
                hit.captionButtonHit = true;
            else
                zone = FrameZone::None;
        }
    }
    if (zone == FrameZone::None && in.overEmptyTitleBar)
        zone = FrameZone::Caption;
    hit.zone = zone;
    return hit;
}

Qt::Edges frameEdges(FrameZone zone)
{
    switch (zone) {
    case FrameZone::Left:
        return Qt::LeftEdge;
    case FrameZone::Right:
        return Qt::RightEdge;
    case FrameZone::Top:
        return Qt::TopEdge;
    case FrameZone::Bottom:
        return Qt::BottomEdge;
    case FrameZone::TopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case FrameZone::TopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case FrameZone::BottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case FrameZone::BottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    case FrameZone::None:
    case FrameZone::Caption:
        break;
    }
    return {};
}

Qt::CursorShape frameCursor(FrameZone zone)
{
    switch (zone) {
    case FrameZone::Left:
    case FrameZone::Right:
        return Qt::SizeHorCursor;
    case FrameZone::Top:
    case FrameZone::Bottom:
        return Qt::SizeVerCursor;
    case FrameZone::TopLeft:
    case FrameZone::BottomRight:
        return Qt::SizeFDiagCursor;
    case FrameZone::TopRight:
    case FrameZone::BottomLeft:
        return Qt::SizeBDiagCursor;
    case FrameZone::None:
    case FrameZone::Caption:
        break;
    }
    return Qt::ArrowCursor;
}

bool isDragStarted(const QPoint& press, const QPoint& now, int threshold)
{
    const qint64 dx = now.x() - press.x();
    const qint64 dy = now.y() - press.y();
    return dx * dx + dy * dy > qint64(threshold) * threshold;
}

SystemMoves::~SystemMoves() = default;

bool SystemMoves::startMove(QWindow* window)
{
    return window && window->startSystemMove();
}

bool SystemMoves::startResize(QWindow* window, Qt::Edges edges)
{
    return window && window->startSystemResize(edges);
}

SystemMoves* systemMoves()
{
    return currentMoves;
}

void setSystemMoves(SystemMoves* moves)
{
    currentMoves = moves ? moves : &windowManagerMoves;
}

FrameMover::FrameMover(QWidget* window, HitTest hitTest)
    : QObject(window), m_window(window), m_hitTest(std::move(hitTest))
{
    window->installEventFilter(this);
    attach();
}

void FrameMover::attach()
{
    QWindow* handle = m_window->windowHandle();
    if (handle == m_handle)
        return;
    if (m_handle)
        m_handle->removeEventFilter(this);
    m_handle = handle;
    m_movePending = false;
    if (m_handle)
        m_handle->installEventFilter(this);
}

bool FrameMover::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_window) {
        // The native window is made (or made anew) lazily.
        if (e->type() == QEvent::WinIdChange || e->type() == QEvent::Show)
            attach();
        return false;
    }
    if (watched == m_handle)
        return handleWindowEvent(e);
    return false;
}

bool FrameMover::handleWindowEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseMove: {
        const auto* me = static_cast<QMouseEvent*>(e);
        if (m_movePending) {
            if (!(me->buttons() & Qt::LeftButton)) {
                m_movePending = false;
            } else if (isDragStarted(m_pressPos, me->globalPos(),
                                     QGuiApplication::styleHints()->startDragDistance())) {
                m_movePending = false;
                systemMoves()->startMove(m_handle);
            }
            return false;
        }
        if (me->buttons() == Qt::NoButton)
            showZoneCursor(m_hitTest(me->globalPos()));
        return false;
    }
    case QEvent::MouseButtonPress: {
        const auto* me = static_cast<QMouseEvent*>(e);
        m_movePending = false;
        if (me->button() != Qt::LeftButton)
            return false;
        const FrameZone zone = m_hitTest(me->globalPos());
        showZoneCursor(zone);
        if (zone == FrameZone::Caption) {
            // The title bar still gets the press: its click machinery
            // sees double clicks.
            m_movePending = true;
            m_pressPos = me->globalPos();
            return false;
        }
        const Qt::Edges edges = frameEdges(zone);
        // The press ends here when the window manager took it over.
        return edges && systemMoves()->startResize(m_handle, edges);
    }
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        m_movePending = false;
        return false;
    case QEvent::Leave:
        showZoneCursor(FrameZone::None);
        return false;
    default:
        return false;
    }
}

void FrameMover::showZoneCursor(FrameZone zone)
{
    const Qt::CursorShape shape = frameCursor(zone);
    if (shape == Qt::ArrowCursor) {
        if (m_cursorSet) {
            m_window->unsetCursor();
            m_cursorSet = false;
        }
        return;
    }
    // The window's cursor, inherited by every child without one of its own.
    if (!m_cursorSet || m_window->cursor().shape() != shape) {
        m_window->setCursor(shape);
        m_cursorSet = true;
    }
}

} // namespace platform
