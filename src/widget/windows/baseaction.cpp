#include "widget/windows/baseaction.h"

#include "core/data/fileutil.h"
#include "core/data/globals.h"
#include "core/data/translations.h"
#include "view/viewevent.h"
#include "widget/windows/appwindow.h"
#include "widget/windows/toolbarwindow.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

bool isMaximizedOrFullScreen(const QWidget* w)
{
    return w && (w->isMaximized() || w->isFullScreen());
}

} // namespace

CaptionGlyph captionGlyph(int w, int h, bool bigIcon)
{
    CaptionGlyph glyph;
    glyph.s = int(std::min(w, h) * 0.3);
    if (glyph.s % 2)
        --glyph.s;
    glyph.cx = w / 2;
    glyph.cy = h / 2 + 1;
    glyph.g = int(glyph.s * (bigIcon ? 1.6 : 1.0) * 0.5);
    return glyph;
}

QVector<QLine> captionGlyphLines(BaseAction::ActionFlag action, const CaptionGlyph& glyph,
                                 bool maximized)
{
    const int s = glyph.s;
    const int cx = glyph.cx;
    const int cy = glyph.cy;
    const int g = glyph.g;
    // The sides of a square as QPainter::drawRect(x, y, w, h) draws it.
    const auto square = [](int x, int y, int w, int h) {
        return QVector<QLine>{
            {x, y, x + w, y}, {x + w, y, x + w, y + h}, {x + w, y + h, x, y + h}, {x, y + h, x, y}};
    };
    switch (action) {
    case BaseAction::Close:
        return {{cx - g, cy - g, cx + g, cy + g}, {cx + g, cy - g, cx - g, cy + g}};
    case BaseAction::Maximize: {
        if (!maximized)
            return square(cx - g, cy - g, s, s);
        const int q = g / 2;
        return square(cx - g, cy - q, 3 * q, 3 * q) +
               QVector<QLine>{{cx - q, cy - g, cx + g, cy - g},
                              {cx + q, cy + q, cx + g, cy + q},
                              {cx - q, cy - g, cx - q, cy - q},
                              {cx + g, cy - g, cx + g, cy + q}};
    }
    case BaseAction::Minimize:
        return {{cx - g, cy, cx + g, cy}};
    case BaseAction::Top: {
        const int a = 3 * g / 2;
        const int q = g / 2;
        const int y0 = cy - q;
        return {{cx - a, y0 - g, cx + a, y0 - g},
                {cx - a, y0 + g, cx, y0 - q},
                {cx + a, y0 + g, cx, y0 - q},
                {cx, y0 - q, cx, y0 + 2 * g}};
    }
    case BaseAction::Back:
        return {{cx - g, cy, cx, cy - g}, {cx - g, cy, cx + g, cy}, {cx - g, cy, cx, cy + g}};
    case BaseAction::Menu: {
        const int t = 2 * g / 3;
        return {{cx - g, cy - t, cx + g, cy - t},
                {cx - g, cy, cx + g, cy},
                {cx - g, cy + t, cx + g, cy + t}};
    }
    case BaseAction::More:
        break;
    }
    return {};
}

QPointF pixelAligned(const QPointF& p, qreal dpr, int penPixels)
{
    // An odd pen is centred on a pixel's centre, an even one on a boundary.
    const qreal centre = penPixels % 2 ? 0.5 : 0.0;
    const auto align = [dpr, centre](qreal v) { return (std::floor(v * dpr) + centre) / dpr; };
    return {align(p.x()), align(p.y())};
}

CaptionColors captionColors(BaseAction::ActionFlag action, bool dark, bool windowActive,
                            bool hovering, bool pinned)
{
    const QColor normal = parseColor(windowActive ? (dark ? 0xffffffu : 0x000000u) : 0x888888u);
    const QColor hoverBackground = parseColor(dark ? 0x50808080u : 0x30808080u);
    CaptionColors colors;
    switch (action) {
    case BaseAction::Close:
        colors.background = parseColor(0xE81123u);
        colors.foreground = hovering ? parseColor(0xffffffu) : normal;
        break;
    case BaseAction::Top:
        colors.background = parseColor(pinned ? 0xFAA725u : 0x30808080u);
        colors.foreground = pinned ? parseColor(0xffffffu) : normal;
        if (hovering)
            colors.foreground = parseColor(dark ? 0xddddddu : 0x000000u);
        break;
    case BaseAction::Maximize:
    case BaseAction::Minimize:
        colors.background = hoverBackground;
        colors.foreground = normal;
        break;
    case BaseAction::Back:
    case BaseAction::More:
    case BaseAction::Menu:
        colors.background = hoverBackground;
        colors.foreground = parseColor(dark ? 0xffffffu : 0x000000u);
        break;
    }
    return colors;
}

BaseAction::BaseAction(QWidget* target, BaseAction::ActionFlag action, bool bigIcon, bool onToolbar)
    : BaseWidget(target), m_action(action), m_bigIcon(bigIcon), m_onToolbar(onToolbar),
      m_window(qobject_cast<AppWindow*>(target))
{
    setObjectName(QStringLiteral("BaseAction"));
    setAttribute(Qt::WA_Hover);
    // Every handler runs on a release over the button, however far the
    // pointer moved since the press.
    auto install = [this](const std::function<bool()>& fn) {
        setLeftClickHandler(fn, false, true, false);
    };
    // Scripts may make a button without a target: then there is no window to
    // close, maximise or minimise, and such a button only draws.
    auto installOnTarget = [&install, target](const std::function<bool()>& fn) {
        if (target)
            install(fn);
    };
    switch (action) {
    case Close:
        setToolTip(::tr("Close"));
        installOnTarget([target] {
            target->close();
            return true;
        });
        break;
    case Top:
        setToolTip(::tr("Top"));
        install([this] {
            m_pinned = !m_pinned;
            if (m_window)
                m_window->setTopHint(m_pinned, true, false);
            update();
            return true;
        });
        if (m_window) {
            connect(m_window, &AppWindow::topHintChanged, this, [this](bool topHint, bool) {
                m_pinned = topHint;
                update();
            });
        }
        break;
    case Maximize:
        setToolTip(::tr("Maximize"));
        installOnTarget([this, target] {
            if (target->isMaximized())
                target->showNormal();
            else
                target->showMaximized();
            m_hover = false;
            m_pressed = false;
            update();
            return true;
        });
        break;
    case Minimize:
        setToolTip(::tr("Minimize"));
        installOnTarget([target] {
            target->showMinimized();
            return true;
        });
        break;
    case Back:
        setToolTip(::tr("Back"));
        break;
    case More:
    case Menu:
        break;
    }
    if (m_window) {
        connect(m_window, &AppWindow::windowStateChanged, this, [this] {
            updateMaximizeTip();
            update();
        });
    }
}

bool BaseAction::sendCustomerEvent(CustomerEvent* e)
{
    return BaseWidget::sendCustomerEvent(e);
}

void BaseAction::enableAction()
{
    if (m_action != Back)
        return;
    setLeftClickHandler(
        [this] {
            if (QWidget* parent = parentWidget())
                parent->close();
            return true;
        },
        false, true, false);
}

BaseAction::ActionFlag BaseAction::action()
{
    return m_action;
}

void BaseAction::updateMaximizeTip()
{
    if (m_action == Maximize)
        setToolTip(isMaximizedOrFullScreen(m_window) ? ::tr("Restore") : ::tr("Maximize"));
}

bool BaseAction::captionButtonHit() const
{
    const auto* toolbarWindow = qobject_cast<const ToolbarWindow*>(m_window);
    return toolbarWindow && toolbarWindow->captionButtonHit;
}

void BaseAction::setHover(bool hover)
{
    if (m_hover == hover)
        return;
    m_hover = hover;
    update();
}

bool BaseAction::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::HoverEnter:
        setHover(!captionButtonHit());
        break;
    case QEvent::MouseMove:
    case QEvent::HoverMove: {
        const QPoint local = e->type() == QEvent::HoverMove ? static_cast<QHoverEvent*>(e)->pos()
                                                            : static_cast<QMouseEvent*>(e)->pos();
        setHover(rect().contains(local) && !captionButtonHit());
        break;
    }
    case QEvent::HoverLeave:
    case QEvent::WindowDeactivate:
        setHover(false);
        break;
    default:
        break;
    }
    return BaseWidget::event(e);
}

void BaseAction::focusInEvent(QFocusEvent* e)
{
    setHover(!captionButtonHit());
    BaseWidget::focusInEvent(e);
}

void BaseAction::focusOutEvent(QFocusEvent* e)
{
    setHover(false);
    BaseWidget::focusOutEvent(e);
}

void BaseAction::enterEvent(QEvent* e)
{
    setHover(!captionButtonHit());
    BaseWidget::enterEvent(e);
}

void BaseAction::leaveEvent(QEvent* e)
{
    setHover(false);
    BaseWidget::leaveEvent(e);
}

void BaseAction::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    BaseWidget::mousePressEvent(e);
}

void BaseAction::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_pressed = false;
        update();
    }
    BaseWidget::mouseReleaseEvent(e);
}

void BaseAction::paintEvent(QPaintEvent* e)
{
    const bool hovering = m_hover && testAttribute(Qt::WA_UnderMouse);
    BaseWidget::paintEvent(e);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const CaptionGlyph glyph = captionGlyph(width(), height(), m_bigIcon);
    const int cx = glyph.cx;
    const int cy = glyph.cy;
    const int g = glyph.g;
    const CaptionColors colors =
        captionColors(m_action, darkTheme, window()->isActiveWindow(), hovering, m_pinned);

    painter.setPen(Qt::NoPen);
    if (m_pinned || hovering) {
        painter.setBrush(colors.background);
        painter.drawRect(rect());
    }
    if (m_pressed && hovering) {
        painter.setBrush(parseColor(darkTheme ? 0x80808080u : 0x30303030u));
        painter.drawRect(rect());
    }
    painter.setBrush(Qt::NoBrush);

    if (m_action == More) {
        painter.setPen(QPen(colors.foreground, 1));
        painter.setBrush(Qt::black);
        painter.drawEllipse(cx - g, cy, 2, 2);
        painter.drawEllipse(cx, cy, 2, 2);
        painter.drawEllipse(cx + g, cy, 2, 2);
        return;
    }
    // A one-pixel stroke on whole-pixel coordinates would cover two rows by
    // half and look grey and disabled: the strokes go on the device's pixel
    // grid, as many whole device pixels wide as the ratio rounds to, and are
    // drawn without smoothing, which would turn the slanted ones grey too.
    const qreal dpr = devicePixelRatioF();
    const int penPixels = std::max(1, qRound(dpr));
    QPen pen(colors.foreground, penPixels / dpr);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const bool maximized =
        isMaximizedOrFullScreen(m_window ? static_cast<QWidget*>(m_window) : window());
    for (const QLine& line : captionGlyphLines(m_action, glyph, maximized))
        painter.drawLine(QLineF(pixelAligned(line.p1(), dpr, penPixels),
                                pixelAligned(line.p2(), dpr, penPixels)));
}
