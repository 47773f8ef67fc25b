#include "widget/windows/toolbarwindow.h"

#include "core/data/apptime.h"
#include "core/data/globals.h"
#include "widget/containers/appmenu.h"
#include "widget/containers/basewidget.h"
#include "widget/layouts/vlayout.h"
#include "widget/windows/baseaction.h"
#include "widget/windows/toolbar_p.h"
#include "widget/windows/windowshadow_p.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

constexpr qint64 popupClickGuardMs = 200;
constexpr int screenChangeHideDelayMs = 180;

// The band lies behind the window: shown, then the window raised above it.
void showBandBehind(QWidget* band, QWidget* window)
{
    band->show();
    window->raise();
}

} // namespace

BaseToolbarWindow::BaseToolbarWindow(const AppInfo& info, QWidget* parent) : AppWindow(info, parent)
{}

ToolbarWindow::ToolbarWindow(const AppInfo& info, QWidget* parent) : BaseToolbarWindow(info, parent)
{
    resizeHelper = new ResizeHelperWindow(this);
    connect(this, &AppWindow::topHintChanged, resizeHelper, [this](bool topHint, bool) {
        platform::setStayOnTop(resizeHelper, topHint);
        // A restore before the first show must not show a band around nothing.
        if (isVisible())
            showResizeHelper();
    });

    setObjectName(QStringLiteral("ToolbarWindow"));
    setWindowFlags(windowFlags() | Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
    setResizeable(resizeable);
    setAttribute(Qt::WA_AlwaysShowToolTips);

    auto* central = new BaseWidget(this);
    setCentralWidget(central);
    auto* layout = new VLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->QVBoxLayout::setSpacing(0);

    toolbar = new Toolbar(this, 22);
    toolbar->setHeight(22, pt);
    layout->addWidget(toolbar);
    connect(toolbar, &QObject::destroyed, this, &ToolbarWindow::onTitleBarDestroyed);

    mainView = new BaseWidget(central);
    mainView->setObjectName(QStringLiteral("mainView"));
    layout->addWidget(mainView, 1);

    // The band's shadow needs a compositor; without one, a border.
    if (!platform::hasCompositor())
        new WindowBorder(this);
    setAttribute(Qt::WA_Hover);
    new platform::FrameMover(this, [this](const QPoint& global) { return hitTest(global).zone; });
}

ToolbarWindow::~ToolbarWindow()
{
    // The title bar dies with the QWidget part, after this class is gone.
    if (toolbar)
        disconnect(toolbar, nullptr, this, nullptr);
    delete resizeHelper;
    resizeHelper = nullptr;
}

platform::FrameHit ToolbarWindow::hitTest(const QPoint& global)
{
    if (popupClosedPending && currentMSecsSinceEpoch() - popupClosedAt < popupClickGuardMs)
        return {};
    popupClosedPending = false;
    captionButtonHit = false;

    platform::FrameHitInput in;
    in.window = frameGeometry();
    in.pos = global;
    in.border = resizeBorder;
    in.resizeable = resizeable;
    in.maximized = isMaximized() || isFullScreen();
    in.fixedWidth = minimumWidth() == maximumWidth();
    in.fixedHeight = minimumHeight() == maximumHeight();
    if (toolbar) {
        in.overCaptionButton = qobject_cast<BaseAction*>(childAt(mapFromGlobal(global)));
        const QPoint onBar = toolbar->mapFromGlobal(global);
        in.overEmptyTitleBar =
            toolbar->isVisible() && toolbar->rect().contains(onBar) && !toolbar->childAt(onBar);
    }
    const platform::FrameHit hit = platform::frameHitTest(in);
    captionButtonHit = hit.captionButtonHit;
    return hit;
}

void ToolbarWindow::onTitleBarDestroyed()
{
    if (sender() == toolbar)
        toolbar = nullptr;
}

void ToolbarWindow::showFullScreen()
{
    if (isMaximized())
        setContentsMargins(baseMargins);
    QWidget::showFullScreen();
}

void ToolbarWindow::setResizeable(bool r)
{
    resizeable = r;
    const bool visible = isVisible();
    // Changing a window flag hides the window.
    setWindowFlag(Qt::WindowMaximizeButtonHint, r);
    if (visible)
        setVisible(true);
}

void ToolbarWindow::placeResizeHelper()
{
    if (!resizeHelper || resizeHelper->isDragging())
        return;
    const int b = resizeHelper->border;
    const QRect band = frameGeometry().adjusted(-b, -b, b, b);
    if (resizeHelper->geometry() != band)
        resizeHelper->setGeometry(band);
}

void ToolbarWindow::showResizeHelper()
{
    // Without a compositor the translucent band would be drawn black; a
    // maximised or full-screen window has no border to resize from.
    if (!platform::hasCompositor() || isMaximized() || isFullScreen() || isMinimized()) {
        resizeHelper->hide();
        return;
    }
    showBandBehind(resizeHelper, this);
}

bool ToolbarWindow::event(QEvent* e)
{
    const QEvent::Type type = e->type();
    if (resizeHelper && type != QEvent::Paint && type != QEvent::MouseMove &&
        type != QEvent::HoverMove) {
        placeResizeHelper();
        switch (type) {
        case QEvent::Show:
        case QEvent::WindowActivate:
            showResizeHelper();
            break;
        case QEvent::Hide:
            resizeHelper->hide();
            break;
        case QEvent::WindowStateChange:
            if (isVisible())
                showResizeHelper();
            break;
        case QEvent::ScreenChangeInternal:
            if (resizeHelper->isVisible()) {
                QTimer::singleShot(screenChangeHideDelayMs, resizeHelper, [this] {
                    if (isMinimized() || !isVisible() || isHidden())
                        resizeHelper->hide();
                });
            }
            break;
        default:
            break;
        }
    }
    return BaseToolbarWindow::event(e);
}

ResizeHelperWindow::ResizeHelperWindow(ToolbarWindow* window) : BaseWidget(nullptr), window(window)
{
    setObjectName(QStringLiteral("ResizeHelperWindow"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_Hover);
}

bool ResizeHelperWindow::isDragging() const
{
    return pressed && isMouseButtonPressed(Qt::LeftButton);
}

void ResizeHelperWindow::updateEdgeCursor(const QPoint& p)
{
    edgeRegion = showFrameCursor(this, p);
    cursorShown = cursor().shape() != Qt::ArrowCursor;
}

void ResizeHelperWindow::raiseWindow()
{
    showBandBehind(this, window);
}

void ResizeHelperWindow::mousePressEvent(QMouseEvent* e)
{
    raiseWindow();
    if (e->button() == Qt::LeftButton) {
        pressed = true;
        pressOffset = e->globalPos() - resizeAnchor(window->frameGeometry(), edgeRegion);
    }
    BaseWidget::mousePressEvent(e);
}

void ResizeHelperWindow::handleMouseMove(const QPoint& cursor)
{
    if (!isDragging()) {
        updateEdgeCursor(cursor);
        return;
    }
    if (edgeRegion == platform::FrameZone::None)
        return;
    const QRect g = window->geometry();
    const QRect rect = bandResizedGeometry(g, edgeRegion, cursor - pressOffset,
                                           window->minimumSize(), window->maximumSize());
    if (rect != g) {
        window->setGeometry(rect);
        setGeometry(rect.adjusted(-border, -border, border, border));
    }
}

void ResizeHelperWindow::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        raiseWindow();
        if (QWindow* handle = window->windowHandle())
            handle->requestActivate();
        cursorShown = false;
        pressed = false;
    }
    BaseWidget::mouseReleaseEvent(e);
}

bool ResizeHelperWindow::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Leave:
    case QEvent::FocusOut:
    case QEvent::HoverLeave:
    case QEvent::WindowDeactivate:
        pressed = false;
        break;
    default:
        break;
    }
    const bool hover = e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave ||
                       e->type() == QEvent::HoverMove || e->type() == QEvent::MouseMove;
    if (hover) {
        if (window->resizeable && !window->dialog) {
            const QPoint cursor = e->type() == QEvent::MouseMove
                                      ? static_cast<QMouseEvent*>(e)->globalPos()
                                      : mapToGlobal(static_cast<QHoverEvent*>(e)->pos());
            handleMouseMove(cursor);
        } else {
            cursorShown = false;
            if (cursor().shape() != Qt::ArrowCursor)
                setCursor(Qt::ArrowCursor);
        }
    }
    return BaseWidget::event(e);
}

void ResizeHelperWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The band's rings fade out completely at its outer edge.
    paintShadowRings(painter, size(), border, 0, 0);
}

QRect bandResizedGeometry(const QRect& g, platform::FrameZone zone, const QPoint& q,
                          const QSize& minimum, const QSize& maximum)
{
    const QSize max = maximum.expandedTo(g.size());
    const QPoint tl = g.topLeft();
    const QPoint br = g.bottomRight();
    QRect r(tl, br);
    const Qt::Edges edges = platform::frameEdges(zone);
    const bool movesTop = edges & Qt::TopEdge;
    const bool movesLeft = edges & Qt::LeftEdge;
    const bool movesBottom = edges & Qt::BottomEdge;
    const bool movesRight = edges & Qt::RightEdge;
    if (movesTop)
        r.setTop(q.y());
    if (movesLeft)
        r.setLeft(q.x());
    if (movesBottom)
        r.setHeight(q.y() - tl.y());
    if (movesRight)
        r.setWidth(q.x() - tl.x());
    // The far edge stays where it was while the near one is held back.
    if (movesTop) {
        if (r.height() < minimum.height())
            r.setTop(br.y() - minimum.height() + 1);
        else if (r.height() > max.height())
            r.setTop(br.y() - max.height() + 1);
    }
    if (movesLeft) {
        if (r.width() < minimum.width())
            r.setLeft(br.x() - minimum.width() + 1);
        else if (r.width() > max.width())
            r.setLeft(br.x() - max.width() + 1);
    }
    r.setWidth(std::min(std::max(r.width(), minimum.width()), max.width()));
    r.setHeight(std::min(std::max(r.height(), minimum.height()), max.height()));
    return r;
}
