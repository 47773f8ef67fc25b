#include "widget/display/divider.h"

#include <QColor>
#include <QPainter>
#include <QPen>

std::optional<QLine> dividerLine(const QSize& size, const QMargins& margins)
{
    const int w = size.width();
    const int h = size.height();
    if (h == 0)
        return std::nullopt;
    if (h >= w) {
        const int x = w / 2 + (margins.left() - margins.right()) / 2;
        return QLine(x, margins.top(), x, h - margins.bottom());
    }
    const int y = h / 2 + (margins.top() - margins.bottom()) / 2;
    return QLine(margins.left(), y, w - margins.right(), y);
}

Divider::Divider(QWidget* parent, const QString& keyColor)
    : _BaseDivider(parent), keyColor(keyColor)
{
    setObjectName(QStringLiteral("Divider"));
}

void Divider::paintEvent(QPaintEvent* e)
{
    const std::optional<QLine> line = dividerLine(size(), contentsMargins());
    if (!line)
        return;
    QWidget::paintEvent(e);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(keyColor), 1));
    painter.drawLines(&*line, 1);
}
