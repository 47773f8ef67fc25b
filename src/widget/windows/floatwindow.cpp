#include "widget/windows/floatwindow.h"

#include "core/globals.h"
#include "platform/windowlayer.h"
#include "widget/containers/basewidget.h"
#include "widget/text/baselabel.h"
#include "widget/windows/appdialog.h"

#include <QCursor>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>

namespace {

constexpr int cornerZone = 24;
constexpr int edgeZone = 16;

bool within(int value, int low, int high)
{
    return low <= value && value <= high;
}

bool moveButtonHeld()
{
    return isMouseButtonPressed(Qt::LeftButton) || isMouseButtonPressed(Qt::RightButton);
}

double shadowCurve(double i)
{
    return 6.46305300581794 * i + 208.678945054944 - 0.231056884292192 * i * i;
}

} // namespace

QString hexString(int value, int width)
{
    return QString::number(value, 16).toUpper().rightJustified(width, QLatin1Char('0'));
}

QString floatRootStyleSheet(int opacity, int radius, bool dark)
{
    return QStringLiteral("QWidget#rootWidget{background: #%1%2;border:0px;border-radius:%3px}")
        .arg(hexString(opacity * 255 / 100, 2),
             dark ? QStringLiteral("202020") : QStringLiteral("ffffff"))
        .arg(radius);
}

EdgeRegion edgeRegionAt(const QPoint& p, const QPoint& tl, const QPoint& br)
{
    const bool left = within(p.x(), tl.x(), tl.x() + cornerZone);
    const bool right = within(p.x(), br.x() - cornerZone, br.x());
    const bool top = within(p.y(), tl.y(), tl.y() + cornerZone);
    const bool bottom = within(p.y(), br.y() - cornerZone, br.y());
    if (left && top)
        return EdgeRegion::TopLeft;
    if (right && bottom)
        return EdgeRegion::BottomRight;
    if (left && bottom)
        return EdgeRegion::BottomLeft;
    if (right && top)
        return EdgeRegion::TopRight;
    if (within(p.x(), tl.x(), tl.x() + edgeZone))
        return EdgeRegion::Left;
    if (within(p.x(), br.x() - edgeZone, br.x()))
        return EdgeRegion::Right;
    if (within(p.y(), tl.y(), tl.y() + edgeZone))
        return EdgeRegion::Top;
    if (within(p.y(), br.y() - edgeZone, br.y()))
        return EdgeRegion::Bottom;
    return EdgeRegion::None;
}

Qt::CursorShape edgeCursorShape(EdgeRegion region)
{
    switch (region) {
    case EdgeRegion::TopLeft:
    case EdgeRegion::BottomRight:
        return Qt::SizeFDiagCursor;
    case EdgeRegion::BottomLeft:
    case EdgeRegion::TopRight:
        return Qt::SizeBDiagCursor;
    case EdgeRegion::Left:
    case EdgeRegion::Right:
        return Qt::SizeHorCursor;
    case EdgeRegion::Top:
    case EdgeRegion::Bottom:
        return Qt::SizeVerCursor;
    case EdgeRegion::None:
        break;
    }
    return Qt::ArrowCursor;
}

EdgeRegion showEdgeCursor(QWidget* window, const QPoint& p)
{
    const EdgeRegion region = edgeRegionAt(p, window->mapToGlobal(window->rect().topLeft()),
                                           window->mapToGlobal(window->rect().bottomRight()));
    const Qt::CursorShape shape = edgeCursorShape(region);
    if (shape != Qt::ArrowCursor || window->cursor().shape() != Qt::ArrowCursor)
        window->setCursor(shape);
    return region;
}

bool dragMoveStarted(const QPoint& pressPos, const QPoint& cursor)
{
    const QPoint d = cursor - pressPos;
    return d.x() * d.x() + d.y() * d.y() > 100;
}

QPoint resizeAnchor(const QRect& frame, EdgeRegion region)
{
    switch (region) {
    case EdgeRegion::Bottom:
    case EdgeRegion::BottomLeft:
        return frame.bottomLeft();
    case EdgeRegion::Right:
    case EdgeRegion::TopRight:
        return frame.topRight();
    case EdgeRegion::BottomRight:
        return frame.bottomRight();
    default:
        return frame.topLeft();
    }
}

QRect resizedGeometry(const QRect& window, EdgeRegion region, const QPoint& q, const QSize& minimum)
{
    QRect r = window;
    // The held corner is an inclusive pixel: the new right (bottom) edge is at
    // q, so a press without motion keeps the size.
    const auto setRight = [&] { r.setWidth(q.x() - window.left() + 1); };
    const auto setBottom = [&] { r.setHeight(q.y() - window.top() + 1); };
    bool topMoved = false;
    bool leftMoved = false;
    switch (region) {
    case EdgeRegion::Top:
        r.setTop(q.y());
        topMoved = true;
        break;
    case EdgeRegion::Bottom:
        setBottom();
        break;
    case EdgeRegion::Left:
        r.setLeft(q.x());
        leftMoved = true;
        break;
    case EdgeRegion::Right:
        setRight();
        break;
    case EdgeRegion::TopLeft:
        r.setLeft(q.x());
        r.setTop(q.y());
        topMoved = leftMoved = true;
        break;
    case EdgeRegion::BottomLeft:
        r.setLeft(q.x());
        setBottom();
        leftMoved = true;
        break;
    case EdgeRegion::BottomRight:
        setRight();
        setBottom();
        break;
    case EdgeRegion::TopRight:
        setRight();
        r.setTop(q.y());
        topMoved = true;
        break;
    case EdgeRegion::None:
        return window;
    }
    if (topMoved && window.bottom() - r.top() <= minimum.height())
        r.setTop(window.bottom() - minimum.height());
    if (leftMoved && window.right() - r.left() <= minimum.width())
        r.setLeft(window.right() - minimum.width());
    return r;
}

QVector<int> shadowAlphas(int rings, int floor)
{
    QVector<int> alphas;
    const double outer = shadowCurve(rings);
    int previous = 255;
    for (int i = 1; i <= rings; ++i) {
        const int alpha =
            std::max(floor, std::min(int(outer - (shadowCurve(i) - 3.0)), previous - 1));
        previous = alpha;
        alphas << alpha;
    }
    return alphas;
}

void paintShadowRings(QPainter& painter, const QSize& size, int rings, int extraRadius, int floor)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QColor base = darkTheme ? QColor(0x33, 0x33, 0x33) : QColor(Qt::black);
    const QVector<int> alphas = shadowAlphas(rings, floor);
    for (int i = 1; i <= rings; ++i) {
        const int inset = rings - i;
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(inset, inset, size.width() - 2 * inset, size.height() - 2 * inset,
                            i + extraRadius, i + extraRadius);
        QColor color = base;
        color.setAlpha(alphas.at(i - 1));
        painter.setPen(color);
        painter.drawPath(path);
    }
}

bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

FloatWindow::FloatWindow(const AppInfo& info, QWidget* parent, int shadowMargin, int radius)
    // Without a compositor the shadow band would be drawn black: leave it out
    // and let the root widget cover the window.
    : AppWindow(info, parent), m_shadowMargin(platform::hasCompositor() ? shadowMargin : 0),
      m_radius(radius)
{
    const int m = m_shadowMargin;
    setWindowTitle(QStringLiteral("FloatWindow"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
    setWindowFlag(Qt::Tool, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setContentsMargins(0, 0, 0, 0);
    if (platform::hasCompositor())
        setTranslucentBackground();
    setSystemMenuHint(this, false);

    m_rootWidget = new BaseWidget(this);
    m_rootWidget->setObjectName(QStringLiteral("rootWidget"));
    m_rootWidget->setGeometry(m, m, 64 - 2 * m, 48 - 2 * m);
    setOpacity(100, false);

    m_tipLabel = new BaseLabel(this);
    m_tipLabel->hide();
    m_tipLabel->setStyleSheet(QStringLiteral("font-size:10pt;background: #88888888; "
                                             "color:#000000;border:0px;border-radius:%1px")
                                  .arg(radius));
    m_tipLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tipLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_tipLabel->setGeometry(m, m, 64 - 2 * m, 48 - 2 * m);
    QFont font = m_tipLabel->font();
    font.setPointSize(12);
    font.setWeight(57);
    m_tipLabel->setFont(font);
    m_tipLabel->setWordWrap(true);

    setAttribute(Qt::WA_Hover);
}

FloatWindow::~FloatWindow() = default;

void FloatWindow::setOpacity(int percent, bool save)
{
    if (save) {
        config.put("opacity", percent);
        syncConfig();
    }
    m_opacity = percent;
    m_rootWidget->QWidget::setStyleSheet(
        floatRootStyleSheet(percent, m_radius, darkTheme || m_dark));
}

void FloatWindow::setDark(bool dark)
{
    m_dark = dark;
    setOpacity(m_opacity, false);
}

void FloatWindow::showTip(const QString& text)
{
    m_tipLabel->setFixedSize(width() - 2 * m_shadowMargin, height() - 2 * m_shadowMargin);
    m_tipLabel->show();
    m_tipLabel->raise();
    m_tipLabel->setText(text);
    tipChange();
}

void FloatWindow::hideTip()
{
    m_tipLabel->hide();
}

void FloatWindow::tipChange() {}

void FloatWindow::toggleTheme()
{
    setOpacity(m_opacity, false);
}

void FloatWindow::onScreenChanged()
{
    AppWindow::onScreenChanged();
    resizeContent(size());
}

void FloatWindow::resizeContent(const QSize& s)
{
    const int m = m_shadowMargin;
    m_rootWidget->setFixedSize(s.width() - 2 * m, s.height() - 2 * m);
    m_tipLabel->setFixedSize(width() - 2 * m, height() - 2 * m);
}

void FloatWindow::cancelMove()
{
    m_moving = false;
    m_pressedForMove = false;
    if (cursor().shape() == Qt::OpenHandCursor) {
        setCursor(Qt::ArrowCursor);
        m_edgeCursorShown = false;
    }
}

bool FloatWindow::isMoving() const
{
    return m_pressedForMove && moveButtonHeld();
}

bool FloatWindow::isResizing() const
{
    return m_edgeCursorShown && cursor().shape() != Qt::ArrowCursor;
}

void FloatWindow::updateEdgeCursor(const QPoint& p)
{
    m_edgeRegion = showEdgeCursor(this, p);
    m_edgeCursorShown = cursor().shape() != Qt::ArrowCursor;
}

void FloatWindow::handleMouseMove()
{
    const QPoint c = QCursor::pos();
    if (isMoving()) {
        if (m_edgeRegion != EdgeRegion::None && isMouseButtonPressed(Qt::LeftButton)) {
            const QRect window(mapToGlobal(rect().topLeft()), mapToGlobal(rect().bottomRight()));
            setGeometry(resizedGeometry(window, m_edgeRegion, c - m_pressOffset, minimumSize()));
            return;
        }
        if (fixedPosition)
            return;
        if (!m_moving && !dragMoveStarted(m_pressPos, c))
            return;
        m_moving = true;
        setCursor(Qt::OpenHandCursor);
        m_edgeCursorShown = false;
        move(c - m_pressOffset);
        return;
    }
    if (resizeable)
        updateEdgeCursor(c);
}

void FloatWindow::mousePressEvent(QMouseEvent* e)
{
    const QPoint global = e->globalPos();
    if (e->button() == Qt::RightButton ||
        (e->button() == Qt::LeftButton && m_edgeRegion == EdgeRegion::None)) {
        m_pressedForMove = true;
        m_pressPos = global;
        m_pressOffset = global - frameGeometry().topLeft();
    } else if (e->button() == Qt::LeftButton) {
        m_pressedForMove = true;
        m_pressOffset = global - resizeAnchor(frameGeometry(), m_edgeRegion);
    }
    AppWindow::mousePressEvent(e);
}

void FloatWindow::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_edgeRegion != EdgeRegion::None) {
        setCursor(Qt::ArrowCursor);
        m_edgeCursorShown = false;
    }
    AppWindow::mouseReleaseEvent(e);
}

void FloatWindow::raiseDialog()
{
    if (dialog->dialog) {
        dialog->dialog->raise();
        return;
    }
    if (clipboardWindow && clipboardWindow->isVisible())
        return;
    dialog->raise();
}

bool FloatWindow::event(QEvent* e)
{
    const QEvent::Type type = e->type();
    if (dialog && isVisible()) {
        if (type == QEvent::WindowActivate || isInputEvent(type)) {
            raiseDialog();
            return false;
        }
    } else if (type == QEvent::HoverEnter || type == QEvent::HoverLeave ||
               type == QEvent::HoverMove) {
        handleMouseMove();
    }

    switch (type) {
    case QEvent::ActivationChange:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::ContextMenu:
        cancelMove();
        break;
    default:
        if (!isMoving())
            cancelMove();
        break;
    }
    if (type == QEvent::Resize)
        update();
    return AppWindow::event(e);
}

bool FloatWindow::eventFilter(QObject* watched, QEvent* e)
{
    // Only input is kept from the watched views: paint, resize and deferred
    // deletes must go on while the dialog is up.
    if (dialog && isInputEvent(e->type())) {
        e->ignore();
        return true;
    }
    return AppWindow::eventFilter(watched, e);
}

void FloatWindow::paintEvent(QPaintEvent* e)
{
    Q_UNUSED(e)
    if (m_shadowMargin <= 0)
        return;
    QPainter painter(this);
    paintShadowRings(painter, size(), m_shadowMargin, m_radius, 1);
}

void FloatWindow::resizeEvent(QResizeEvent* e)
{
    AppWindow::resizeEvent(e);
    resizeContent(e->size());
}

void FloatWindow::changeEvent(QEvent* e)
{
    AppWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange)
        return;
    if (windowState() == Qt::WindowMinimized) {
        qDebug() << "WindowMinimized()";
    } else if (windowState() == Qt::WindowFullScreen) {
        qDebug() << "WindowFullscreen()";
        showNormal();
        update();
    }
}
