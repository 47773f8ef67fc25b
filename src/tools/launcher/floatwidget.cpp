#include "tools/launcher/floatwidget.h"

#include "core/runtime/screens.h"
#include "platform/windowlayer.h"
#include "tools/launcher/launcheritems_p.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>

FloatWidget::FloatWidget() : m_shadow(new QGraphicsDropShadowEffect(this))
{
    setObjectName(QStringLiteral("FloatWidget"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
    setWindowFlag(Qt::Tool, true);
    platform::setStayOnTop(this, true);
    setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAttribute(Qt::WA_Hover, true);
    m_shadow->setOffset(0, 0);
    m_shadow->setBlurRadius(blurRadius);
    m_shadow->setColor(QColor(0x80, 0x80, 0x80));
    setGraphicsEffect(m_shadow);
}

void FloatWidget::setItemSize(int width, int height)
{
    itemWidth = width;
    itemHeight = height;
    setFixedSize(width, hovered ? height + 1 : height);
}

void FloatWidget::placeAtStored()
{
    move(storedPos);
    fitWindowToScreen(this);
    storedPos = pos();
}

void FloatWidget::setHovered(bool on)
{
    hovered = on;
    if (on) {
        m_shadow->setColor(QColor(136, 136, 136, 255));
        m_shadow->setBlurRadius(blurRadius * 1.5);
    } else {
        m_shadow->setColor(QColor(0, 0, 0, 255));
        m_shadow->setBlurRadius(blurRadius);
        setAttribute(Qt::WA_UnderMouse, false);
    }
    setFixedSize(itemWidth, on ? itemHeight + 1 : itemHeight);
    update();
}

bool FloatWidget::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Enter:
    case QEvent::FocusIn:
    case QEvent::HoverEnter:
        if (!hovered)
            setHovered(true);
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
        if (hovered)
            setHovered(false);
        break;
    default:
        break;
    }
    return BaseLabel::event(e);
}

void FloatWidget::mousePressEvent(QMouseEvent* e)
{
    pressOffset = e->pos();
    BaseLabel::mousePressEvent(e);
}

void FloatWidget::mouseMoveEvent(QMouseEvent* e)
{
    BaseLabel::mouseMoveEvent(e);
    if (!fixed && (e->buttons() & Qt::LeftButton))
        move(e->globalPos() - pressOffset);
}

void FloatWidget::mouseReleaseEvent(QMouseEvent* e)
{
    releaseMouse();
    fitWindowToScreen(this);
    if (pos() != storedPos) {
        storedPos = pos();
        emit positionChanged();
    }
    BaseLabel::mouseReleaseEvent(e);
}

void FloatWidget::paintEvent(QPaintEvent* e)
{
    QPainter painter(this);
    if (platform::hasCompositor()) {
        painter.setRenderHint(QPainter::Antialiasing);
        // An almost invisible disc keeps the translucent window clickable
        // over its whole icon.
        const QColor clickable(0, 0, 0, 1);
        painter.setPen(QPen(clickable, 1));
        painter.setBrush(clickable);
        painter.drawEllipse(QRect(0, 0, width(), width()));
    } else {
        // Without a compositor the window cannot be see-through: an opaque
        // tile with a crisp 1 px border instead of black corners.
        painter.fillRect(rect(), QColor(0x30, 0x30, 0x30));
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    painter.end();
    BaseLabel::paintEvent(e);
}
