#include "tools/snip/selectiongeometry.h"

#include "tools/snip/desktoppicture.h"

#include <QPainter>
#include <QPixmap>
#include <QRegion>

#include <algorithm>

QRect clampSelection(QRect selection, const QSize& desktop, const QVector<QRect>& screens)
{
    if (selection.left() < 0)
        selection.moveLeft(0);
    if (selection.top() < 0)
        selection.moveTop(0);
    if (selection.right() >= desktop.width())
        selection.moveLeft(desktop.width() - selection.width());
    if (selection.bottom() >= desktop.height())
        selection.moveTop(desktop.height() - selection.height());

    const QRect* only = nullptr;
    int touched = 0;
    for (const QRect& screen : screens) {
        if (screen.intersects(selection)) {
            ++touched;
            only = &screen;
        }
    }
    if (touched != 1)
        return selection;
    const QRect& s = *only;
    if (selection.left() < s.left())
        selection.moveLeft(s.left());
    if (selection.top() < s.top())
        selection.moveTop(s.top());
    if (selection.right() > s.right())
        selection.moveLeft(s.right() + 1 - selection.width());
    if (selection.bottom() > s.bottom())
        selection.moveTop(s.bottom() + 1 - selection.height());
    return selection;
}

EdgeGrip edgeGrip(const QRect& selection, const QPoint& cursor)
{
    const QRect inner = selection.adjusted(16, 16, -16, -16);
    const bool left = cursor.x() < inner.left();
    const bool right = cursor.x() > inner.right();
    const bool above = cursor.y() < inner.top();
    const bool below = cursor.y() > inner.bottom();
    if (left && above)
        return {Qt::SizeFDiagCursor, selection.bottomRight()};
    if (left && below)
        return {Qt::SizeBDiagCursor, selection.topRight()};
    if (left)
        return {Qt::SizeHorCursor, selection.topRight()};
    if (right && above)
        return {Qt::SizeBDiagCursor, selection.bottomLeft()};
    if (right && below)
        return {Qt::SizeFDiagCursor, selection.topLeft()};
    if (right)
        return {Qt::SizeHorCursor, selection.topLeft()};
    if (above)
        return {Qt::SizeVerCursor, selection.bottomRight()};
    if (below)
        return {Qt::SizeVerCursor, selection.topLeft()};
    return {Qt::SizeAllCursor, std::nullopt};
}

QRect draggedSelection(const QRect& selection, Qt::CursorShape shape, const QPoint& cursor,
                       const QPoint& anchor, bool adjusting)
{
    const bool corner = shape == Qt::SizeFDiagCursor || shape == Qt::SizeBDiagCursor;
    if (!adjusting || corner) {
        return QRect(QPoint(std::min(cursor.x(), anchor.x()), std::min(cursor.y(), anchor.y())),
                     QPoint(std::max(cursor.x(), anchor.x()), std::max(cursor.y(), anchor.y())));
    }
    QRect changed = selection;
    if (shape == Qt::SizeHorCursor) {
        changed.setLeft(std::min(cursor.x(), anchor.x()));
        changed.setRight(std::max(cursor.x(), anchor.x()));
    } else if (shape == Qt::SizeVerCursor) {
        changed.setTop(std::min(cursor.y(), anchor.y()));
        changed.setBottom(std::max(cursor.y(), anchor.y()));
    }
    return changed;
}

QRect screenAround(const QVector<QRect>& screens, const QPoint& point)
{
    for (const QRect& screen : screens) {
        if (screen.contains(point))
            return screen;
    }
    return screens.value(0);
}

QPoint sizeLabelPosition(const QSize& label, const QRect& selection, const QRect& screen)
{
    int x = selection.left();
    int y = selection.top() - 8 - label.height();
    if (x + label.width() - 1 > screen.right())
        x = screen.right() + 1 - label.width();
    if (y < screen.top())
        y = selection.bottom() + 8;
    if (y + label.height() - 1 > screen.bottom())
        y = selection.top();
    return {x, y};
}

QPoint toolbarPosition(const QSize& toolbar, const QRect& selection, const QRect& screen)
{
    int x = selection.right() + 1 - toolbar.width();
    int y = selection.bottom() + 8;
    if (x < screen.left())
        x = screen.left();
    if (y + toolbar.height() - 1 > screen.bottom())
        y = selection.top() - 8 - toolbar.height();
    if (y < screen.top())
        y = selection.bottom() + 1 - toolbar.height();
    return {x, y};
}

QPoint magnifierPosition(const QSize& panel, const QPoint& cursor, const QRect& screen)
{
    int x = cursor.x() + 32;
    int y = cursor.y() + 32;
    if (x + panel.width() - 1 > screen.right())
        x = cursor.x() - panel.width() - 32;
    if (y + panel.height() - 1 > screen.bottom())
        y = cursor.y() - panel.height() - 32;
    return {x, y};
}

QRegion selectionRepaintRegion(const QRect& before, const QRect& after)
{
    const auto band = [](const QRect& r) {
        return QRegion(r.adjusted(-4, -4, 4, 4)).subtracted(QRegion(r.adjusted(4, 4, -3, -3)));
    };
    return QRegion(before).xored(QRegion(after)).united(band(before)).united(band(after));
}

int Nudge::step(qint64 now)
{
    if (now - lastTime > 100)
        count = 0;
    lastTime = now;
    const int step = std::clamp(count / 3, 1, 100);
    ++count;
    return step;
}

QString colorText(const QColor& color, bool hex, bool upperHex, bool hideSharp)
{
    QString text =
        hex ? QString::asprintf("#%02x%02x%02x", color.red(), color.green(), color.blue())
            : QString::asprintf("(%d, %d, %d)", color.red(), color.green(), color.blue());
    text = upperHex ? text.toUpper() : text.toLower();
    if (hideSharp)
        text.remove(QLatin1Char('#'));
    return text;
}

QString saveNameFor(const QString& pattern, const QDateTime& now)
{
    const int first = pattern.indexOf(QLatin1Char('$'));
    const int last = pattern.lastIndexOf(QLatin1Char('$'));
    if (first < 0 || first == last)
        return pattern;
    return pattern.left(first) + now.toString(pattern.mid(first + 1, last - first - 1)) +
           pattern.mid(last + 1);
}

QPixmap magnifierPiece(const QPixmap& desktop, float ratio, const QSize& desktopSize,
                       const QPoint& cursor, const QSize& label)
{
    const QSize n(label.width() / 8, label.height() / 8);
    const QRect source(cursor.x() - n.width() / 2, cursor.y() - n.height() / 2, n.width(),
                       n.height());
    const QRect scaled = scaledRect(source, ratio);
    QPixmap piece = desktop.copy(scaled);
    if (piece.size() == scaled.size() || scaled.isEmpty())
        return piece;
    // Cut by the desktop's edge: on black, so that the cursor's pixel stays
    // at the centre.
    QPixmap canvas(scaled.size());
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::black);
    const int dx = cursor.x() < desktopSize.width() / 2
                       ? int(float(scaled.width() - piece.width()) / ratio)
                       : 0;
    const int dy = cursor.y() < desktopSize.height() / 2
                       ? int(float(scaled.height() - piece.height()) / ratio)
                       : 0;
    if (!piece.isNull()) {
        piece.setDevicePixelRatio(ratio);
        QPainter painter(&canvas);
        painter.drawPixmap(dx, dy, piece);
    }
    return canvas;
}
