#include "widget/layouts/framelayout.h"

#include <QWidget>

#include <algorithm>

QRect framePlacement(const QRect& rect, const QMargins& margins, const QSize& fixed,
                     const QSize& hint, Qt::Alignment alignment, bool matchWidth, bool matchHeight)
{
    const int fullWidth = rect.width();
    const int fullHeight = rect.height();
    int w = hint.width();
    int h = hint.height();
    if (matchWidth)
        w = fixed.width() != 0 ? fixed.width() - margins.left() - margins.right() : fullWidth;
    if (matchHeight)
        h = fixed.height() != 0 ? fixed.height() - margins.top() - margins.bottom() : fullHeight;

    int x = rect.x() + margins.left();
    if (alignment & Qt::AlignRight)
        x = rect.x() + fullWidth - margins.right() - w;
    else if (alignment & Qt::AlignHCenter)
        x = rect.x() + fullWidth / 2 - w / 2 + (margins.left() - margins.right()) / 2;

    int y = rect.y() + margins.top();
    if (alignment & Qt::AlignBottom)
        y = rect.y() + fullHeight - margins.bottom() - h;
    else if (alignment & Qt::AlignVCenter)
        y = rect.y() + fullHeight / 2 - h / 2 + (margins.top() - margins.bottom()) / 2;

    return QRect(x, y, w, h);
}

QRect frameLayoutArea(const QRect& rect, const QSize& fixed)
{
    if (rect.height() >= fixed.height() && rect.width() >= fixed.width())
        return rect;
    return QRect(rect.topLeft(), QSize(std::max(fixed.width(), rect.width()),
                                       std::max(rect.height(), fixed.height())));
}

QSize frameSizeRule(const QVector<QSize>& sizes, const QSize& fixed)
{
    int w = 0;
    int h = 0;
    for (const QSize& size : sizes) {
        w = fixed.width() != 0 ? fixed.width() : std::max(w, size.width());
        h = fixed.height() != 0 ? fixed.height() : std::max(h, size.height());
    }
    return QSize(w, h);
}

FrameLayout::FrameLayout(QWidget* parent) : QLayout(parent)
{
    registerLayoutMetaTypes();
    setSizeConstraint(QLayout::SetMaximumSize);
}

FrameLayout::~FrameLayout()
{
    // Each item leaves the list before it is deleted, so nothing reached
    // from a deletion can find a freed item in it.
    while (!frameItems.isEmpty())
        delete frameItems.takeFirst().item;
}

void FrameLayout::addItem(QLayoutItem* item)
{
    if (!item)
        return;
    FrameItem record;
    record.item = item;
    frameItems.append(record);
}

void FrameLayout::addWidget(QWidget* w, Qt::Alignment alignment, bool matchWidth, bool matchHeight)
{
    if (!w)
        return;
    const int before = frameItems.size();
    QLayout::addWidget(w);
    if (frameItems.size() <= before)
        return;
    FrameItem& record = frameItems.last();
    record.alignment = alignment;
    record.matchWidth = matchWidth;
    record.matchHeight = matchHeight;
}

void FrameLayout::addLayout(QLayout* item, Qt::Alignment alignment, bool matchWidth,
                            bool matchHeight)
{
    if (!item || item == this)
        return;
    addChildLayout(item);
    // Qt refuses a layout that already has a parent elsewhere.
    if (item->parent() != this)
        return;
    FrameItem record;
    record.item = item;
    record.alignment = alignment;
    record.matchWidth = matchWidth;
    record.matchHeight = matchHeight;
    frameItems.append(record);
}

QLayoutItem* FrameLayout::itemAt(int index) const
{
    return index >= 0 && index < frameItems.size() ? frameItems.at(index).item : nullptr;
}

QLayoutItem* FrameLayout::takeAt(int index)
{
    if (index < 0 || index >= frameItems.size())
        return nullptr;
    return frameItems.takeAt(index).item;
}

QSize FrameLayout::fixedPixels() const
{
    QWidget* owner = parentWidget();
    const int w = convertUnit(fixedWidth.value, fixedWidth.unit, px, owner);
    const int h = convertUnit(fixedHeight.value, fixedHeight.unit, px, owner);
    // A negative size means "not set", as everywhere sizes are stored.
    return QSize(std::max(w, 0), std::max(h, 0));
}

template <class SizeOf> QSize FrameLayout::sizeRule(SizeOf sizeOf) const
{
    QVector<QSize> sizes;
    sizes.reserve(frameItems.size());
    for (const FrameItem& record : frameItems)
        sizes.append(sizeOf(record.item));
    return frameSizeRule(sizes, fixedPixels());
}

QSize FrameLayout::sizeHint() const
{
    return sizeRule([](const QLayoutItem* item) { return item->sizeHint(); });
}

QSize FrameLayout::minimumSize() const
{
    return sizeRule([](const QLayoutItem* item) { return item->minimumSize(); });
}

QSize FrameLayout::maximumSize() const
{
    return sizeRule([](const QLayoutItem* item) { return item->maximumSize(); });
}

void FrameLayout::setGeometry(const QRect& rect)
{
    const QSize fixed = fixedPixels();
    const QRect area = frameLayoutArea(rect, fixed);
    if (area != rect) {
        setGeometry(area);
        return;
    }
    QLayout::setGeometry(rect);
    if (frameItems.isEmpty())
        return;
    const QMargins margins = contentsMargins();
    for (FrameItem& record : frameItems) {
        QLayoutItem* item = record.item;
        const QRect target =
            framePlacement(rect, margins, fixed, item->sizeHint(), record.alignment,
                           record.matchWidth, record.matchHeight);
        // Touch an item only when its rectangle changed since the last pass.
        if (record.placed && record.placedRect.topLeft() == target.topLeft() &&
            item->geometry().size() == target.size())
            continue;
        record.placedRect = target;
        record.placed = true;
        if (item->geometry().size() != target.size())
            item->setGeometry(target);
        if (QWidget* widget = item->widget())
            widget->move(target.topLeft());
        else
            item->setGeometry(target);
    }
}

void FrameLayout::setFixedSize(AutoSize w, AutoSize h)
{
    fixedWidth = w;
    fixedHeight = h;
}

void FrameLayout::removeItem(QObject* item)
{
    if (QLayout* layout = qobject_cast<QLayout*>(item))
        QLayout::removeItem(layout);
}

void FrameLayout::setMargins(int margin)
{
    const int m = scaledLayoutMargin(margin);
    setContentsMargins(m, m, m, m);
}
