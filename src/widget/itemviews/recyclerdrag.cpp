#include "widget/itemviews/recyclerdrag_p.h"

#include "view/clickstate.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

GradientWidget::GradientWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

GradientWidget::~GradientWidget() = default;

void GradientWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::transparent);
    const int w = width();
    const int h = height();
    // Two halves, each fading from the edge colour to the centre colour.
    if (w < h) {
        QLinearGradient top(w, 0, w, h / 2);
        top.setColorAt(0, edgeColor);
        top.setColorAt(1, centerColor);
        painter.setBrush(top);
        painter.drawRect(0, 0, w, h / 2);
        QLinearGradient bottom(w, h / 2, w, h);
        bottom.setColorAt(0, centerColor);
        bottom.setColorAt(1, edgeColor);
        painter.setBrush(bottom);
        painter.drawRect(0, h / 2, w, h / 2);
    } else {
        QLinearGradient left(0, h, w / 2, h);
        left.setColorAt(0, edgeColor);
        left.setColorAt(1, centerColor);
        painter.setBrush(left);
        painter.drawRect(0, 0, w / 2, h);
        QLinearGradient right(w / 2, h, w, h);
        right.setColorAt(0, centerColor);
        right.setColorAt(1, edgeColor);
        painter.setBrush(right);
        painter.drawRect(w / 2, 0, w / 2, h);
    }
}

bool recyclerDragBegins(QPoint pressPos, QPoint pos)
{
    const qint64 dx = pos.x() - pressPos.x();
    const qint64 dy = pos.y() - pressPos.y();
    return dx * dx + dy * dy > maxClickDistance2;
}

bool recyclerMoveCommits(int from, int to, int count)
{
    if (to == from || to == from + 1)
        return false;
    return from >= 0 && from < count && to >= 0 && to <= count;
}

namespace {

bool inBand(int value, int low, int high, int spacing)
{
    return value >= low - spacing / 2 && value <= high + spacing / 2;
}

std::optional<RecyclerDropPlace> listPlace(const QVector<RecyclerDropCell>& cells,
                                           const RecyclerDropQuery& q)
{
    const int s = q.spacing;
    const int cy = q.point.y();
    for (const RecyclerDropCell& cell : cells) {
        const QRect& r = cell.rect;
        if (!inBand(cy, r.top(), r.bottom(), s))
            continue;
        // Centred in the gap above or below the row.
        const bool after = cy > r.center().y();
        const QPoint marker(r.x(),
                            r.y() + (after ? r.height() + s : 0) - q.marker.height() / 2 - s / 2);
        return RecyclerDropPlace{marker + q.contentOrigin, cell.position + (after ? 1 : 0)};
    }
    return std::nullopt;
}

std::optional<RecyclerDropPlace> gridPlace(const QVector<RecyclerDropCell>& cells,
                                           const RecyclerDropQuery& q)
{
    if (cells.isEmpty())
        return RecyclerDropPlace{QPoint(0, 0), std::nullopt};
    const int s = q.spacing;
    const int cx = q.point.x();
    const int cy = q.point.y();
    const int top = q.visibleTop;
    const int bottom = q.visibleTop + q.visibleHeight;
    const QRect& lastRect = cells.last().rect;
    for (int i = 0; i < cells.size(); ++i) {
        const QRect& r = cells.at(i).rect;
        // Only holders inside the visible band, 16 px in from its edges.
        if (r.bottom() < top + s + 16 || r.top() > bottom - s - 16)
            continue;
        const bool tail = i == cells.size() - 1 && cy >= r.top() && cx >= r.center().x();
        const bool inColumn = inBand(cx, r.left(), r.right(), s);
        bool target;
        if (inBand(cy, r.top(), r.bottom(), s)) {
            const bool firstColumn = r.x() <= r.width() && cx <= r.x();
            const bool lastColumn = r.width() + r.right() >= q.viewWidth && cx >= r.x();
            target = inColumn || firstColumn || lastColumn || tail;
        } else {
            // Above the first visible row or below the last row, the pointer
            // still picks the item of its column. Only a pointer actually above
            // or below the holder counts: one in the upper part of the next row
            // belongs to that row.
            const bool aboveAll = cy < r.top() && r.top() < top + s + 16 + r.height();
            const bool belowAll =
                cy > r.bottom() &&
                (r.bottom() >= bottom - s - 16 || r.bottom() >= std::min(lastRect.top(), bottom));
            target = (aboveAll || belowAll) && inColumn;
        }
        if (!target)
            continue;
        const bool after = cx > r.center().x() || (tail && cy >= r.bottom());
        int x = r.x() + (after ? r.width() + s : 0) - q.marker.width() / 2 - s / 2 +
                q.contentOrigin.x();
        const int y = r.y() + q.contentOrigin.y();
        // Kept inside the view at both edges.
        if (x < q.marker.width())
            x = 0;
        else if (x >= q.viewWidth - q.marker.width())
            x = q.viewWidth - q.marker.width();
        return RecyclerDropPlace{QPoint(x, y), cells.at(i).position + (after ? 1 : 0)};
    }
    return std::nullopt;
}

} // namespace

std::optional<RecyclerDropPlace> recyclerDropPlace(const QVector<RecyclerDropCell>& cells,
                                                   const RecyclerDropQuery& query)
{
    return query.columns == 1 ? listPlace(cells, query) : gridPlace(cells, query);
}
