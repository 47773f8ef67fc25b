#include "widget/layouts/flowlayout.h"

#include "view/autosize.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

int flowPlacement(const QRect& rect, const QMargins& margins, const QVector<FlowCell>& cells,
                  QVector<QRect>* placed)
{
    const QRect area =
        rect.adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    if (placed)
        placed->clear();
    for (const FlowCell& cell : cells) {
        int nextX = x + cell.size.width() + cell.spaceX;
        if (nextX - cell.spaceX > area.right() && lineHeight > 0) {
            x = area.x();
            y = y + lineHeight + cell.spaceY;
            nextX = x + cell.size.width() + cell.spaceX;
            lineHeight = 0;
        }
        if (placed)
            placed->append(QRect(QPoint(x, y), cell.size));
        x = nextX;
        lineHeight = std::max(lineHeight, cell.size.height());
    }
    return y + lineHeight - rect.y() + margins.bottom();
}

// Sizes are converted on the screen of `parent`'s window.
FlowLayout::FlowLayout(QWidget* parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent), hSpacing(sizeInPixels({pt, hSpacing}, parent)),
      vSpacing(sizeInPixels({pt, vSpacing}, parent))
{
    registerLayoutMetaTypes();
    const int m = sizeInPixels({pt, margin}, parent);
    setContentsMargins(m, m, m, m);
}

FlowLayout::FlowLayout(QWidget* parent, const QString& margin, const QString& hSpacing,
                       const QString& vSpacing)
    : QLayout(parent)
{
    registerLayoutMetaTypes();
    this->hSpacing = sizeInPixels(AutoSize(hSpacing), parent);
    this->vSpacing = sizeInPixels(AutoSize(vSpacing), parent);
    const int pxMargin = sizeInPixels(AutoSize(margin), parent);
    setContentsMargins(pxMargin, pxMargin, pxMargin, pxMargin);
}

FlowLayout::~FlowLayout()
{
    // Each item leaves the list before it is deleted, so nothing reached
    // from a deletion can find a freed item in it.
    while (!items.isEmpty())
        delete items.takeFirst();
}

void FlowLayout::addItem(QLayoutItem* item)
{
    if (item)
        items.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < items.size() ? items.takeAt(index) : nullptr;
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrangeFlow(rect, false);
}

int FlowLayout::heightForWidth(int width) const
{
    return arrangeFlow(QRect(0, 0, width, 0), true);
}

void FlowLayout::setSpacing(int s)
{
    QLayout::setSpacing(s);
    hSpacing = s;
    vSpacing = s;
}

void FlowLayout::setSpacing(int h, int v)
{
    hSpacing = h;
    vSpacing = v;
}

int FlowLayout::horizontalSpacing() const
{
    return hSpacing >= 0 ? hSpacing : parentSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const
{
    return vSpacing >= 0 ? vSpacing : parentSpacing(QStyle::PM_LayoutVerticalSpacing);
}

void FlowLayout::addWidget(QWidget* widget)
{
    // QLayout::addWidget dereferences the widget.
    if (widget)
        QLayout::addWidget(widget);
}

void FlowLayout::addLayout(QLayout* layout)
{
    if (!layout || layout == this)
        return;
    addChildLayout(layout);
    // Qt refuses a layout that already has a parent elsewhere.
    if (layout->parent() == this)
        addItem(layout);
}

int FlowLayout::parentSpacing(QStyle::PixelMetric metric) const
{
    QObject* owner = parent();
    if (!owner)
        return -1;
    if (owner->isWidgetType()) {
        QWidget* widget = static_cast<QWidget*>(owner);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    if (const QLayout* layout = qobject_cast<const QLayout*>(owner))
        return layout->spacing();
    return -1;
}

QStyle* FlowLayout::styleOf(QLayoutItem* item) const
{
    // A sub-layout has no widget of its own: the parent widget's style, or
    // the application's when the layout has none.
    if (QWidget* widget = item->widget())
        return widget->style();
    if (QWidget* parent = parentWidget())
        return parent->style();
    return QApplication::style();
}

int FlowLayout::arrangeFlow(const QRect& rect, bool measureOnly) const
{
    // The layout's own gaps are the same for every item: asked once per pass.
    const int spaceX = horizontalSpacing();
    const int spaceY = verticalSpacing();
    QVector<FlowCell> cells;
    cells.reserve(items.size());
    for (QLayoutItem* item : items) {
        FlowCell cell;
        cell.size = item->sizeHint();
        cell.spaceX = spaceX;
        if (cell.spaceX == -1)
            cell.spaceX = styleOf(item)->layoutSpacing(QSizePolicy::PushButton,
                                                       QSizePolicy::PushButton, Qt::Horizontal);
        cell.spaceY = spaceY;
        if (cell.spaceY == -1)
            cell.spaceY = styleOf(item)->layoutSpacing(QSizePolicy::PushButton,
                                                       QSizePolicy::PushButton, Qt::Vertical);
        cells.append(cell);
    }
    if (measureOnly)
        return flowPlacement(rect, contentsMargins(), cells);
    QVector<QRect> placed;
    const int height = flowPlacement(rect, contentsMargins(), cells, &placed);
    for (int i = 0; i < items.size(); ++i)
        items.at(i)->setGeometry(placed.at(i));
    return height;
}
