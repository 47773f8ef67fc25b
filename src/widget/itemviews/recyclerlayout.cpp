#include "widget/itemviews/recyclerlayout.h"

#include <QtCore/qnamespace.h>
#include <QtGlobal>

#include <algorithm>

namespace {

int ceilDiv(int a, int b)
{
    if (b == 0)
        return a;
    return a / b + (a % b > 0 ? 1 : 0);
}

} // namespace

int RecyclerCells::columnPitch(int spacing) const
{
    return std::max(1, itemWidth + spacing);
}

int RecyclerCells::rowPitch(int spacing) const
{
    return std::max(1, itemHeight + spacing);
}

RecyclerCells recyclerCells(const RecyclerLayoutInput& in)
{
    const int l = in.margins.left();
    const int r = in.margins.right();
    RecyclerCells cells;
    cells.itemHeight = in.itemHeight;
    cells.itemWidth = std::max(1, in.itemWidth);
    // A view no wider than its margins leaves no width: the cell keeps 1 px
    // rather than dividing by a cell width of 0 or less below.
    if (in.widthMode == 1)
        cells.itemWidth = std::max(1, in.width - l - r);
    cells.columns = std::max(1, (in.width + in.spacing - l - r) / cells.columnPitch(in.spacing));
    return cells;
}

RecyclerLayout computeRecyclerLayout(const RecyclerLayoutInput& in)
{
    RecyclerLayout out;
    if (in.itemCount <= 0 || in.itemHeight <= 0)
        return out;
    out.valid = true;

    const int s = in.spacing;
    const int t = in.margins.top();
    const int b = in.margins.bottom();
    const int n = in.itemCount;
    RecyclerCells cells = recyclerCells(in);
    const int c = cells.columns;

    // Share the free width among the columns, so the cells fill the row.
    cells.itemWidth +=
        (in.width - (c - 1) * s - c * cells.itemWidth - in.margins.left() - in.margins.right()) / c;
    cells.itemWidth = std::max(1, cells.itemWidth);
    out.cells = cells;

    const int pitch = cells.rowPitch(s);
    const int visible = std::max(1, (in.height + s) / pitch + 1);
    int first = std::max(0, (in.scrollValue + s - t) / pitch);
    const int extra = in.extraRows;
    if (extra > 0) {
        if (extra / 2 >= first) {
            first = 0;
        } else {
            const int rows = ceilDiv(n, c);
            if (first + extra + visible < rows)
                first -= extra / 2;
            else
                first = rows - extra - visible;
        }
    }
    out.visibleRows = visible;
    out.firstRow = first;
    out.first = std::max(0, c * first);
    const qint64 last = qint64(out.first) - 1 + qint64(std::max(0, extra) + visible) * c;
    out.last = int(std::min<qint64>(n - 1, last));

    const qint64 rows = ceilDiv(n, c);
    const qint64 height = qint64(cells.itemHeight) * rows + (rows - 1) * s + t + b;
    out.contentHeight = int(std::clamp<qint64>(height, 0, kMaxContentHeight));
    return out;
}

QPoint recyclerCellOrigin(const RecyclerCells& cells, int spacing, const QMargins& margins,
                          int position)
{
    const int c = std::max(1, cells.columns);
    return {(cells.itemWidth + spacing) * (position % c) + margins.left(),
            (cells.itemHeight + spacing) * (position / c) + margins.top()};
}

std::optional<int> recyclerNavigationTarget(int key, int current, int count, int columns)
{
    // With no items there is nothing to move to (and no divisor for Tab).
    if (count <= 0)
        return std::nullopt;
    const int n = count;
    const int c = std::max(1, columns);
    const int cur = current;
    switch (key) {
    case Qt::Key_Tab:
        return (cur + 1) % n;
    case Qt::Key_Down:
        if (cur >= 0 && c != 1)
            return cur + c < n ? cur + c : cur % c;
        return cur + 1 >= n ? 0 : cur + 1;
    case Qt::Key_Up: {
        if (cur < 0 || c == 1)
            return cur - 1 < 0 ? n - 1 : cur - 1;
        int target = cur - c;
        if (target < 0) {
            // Same column in the last row, or the row above it when that row
            // is too short.
            target = n - n % c + cur;
            if (target >= n)
                target -= c;
        }
        return target;
    }
    case Qt::Key_Left:
        if (c <= 1)
            return std::nullopt;
        return cur - 1 < 0 ? n - 1 : cur - 1;
    case Qt::Key_Right:
        if (c <= 1)
            return std::nullopt;
        return cur + 1 >= n ? 0 : cur + 1;
    default:
        return std::nullopt;
    }
}
