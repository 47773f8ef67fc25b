#include "widget/windows/windowshadow_p.h"

#include "core/data/globals.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

double shadowCurve(double i)
{
    return 6.46305300581794 * i + 208.678945054944 - 0.231056884292192 * i * i;
}

} // namespace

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

WindowBorder::WindowBorder(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("WindowBorder"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
    window->installEventFilter(this);
}

bool WindowBorder::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::Resize:
        setGeometry(parentWidget()->rect());
        break;
    case QEvent::ChildAdded:
    case QEvent::Show:
        // Above the content, also content added later.
        raise();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

void WindowBorder::paintEvent(QPaintEvent*)
{
    const QWidget* window = parentWidget();
    if (window->isMaximized() || window->isFullScreen())
        return;
    QPainter painter(this);
    painter.setPen(windowBorderColor(darkTheme));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

QColor windowBorderColor(bool dark)
{
    return dark ? QColor(0x50, 0x50, 0x50) : QColor(0xb4, 0xb4, 0xb4);
}
