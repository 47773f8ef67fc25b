#pragma once

#include <QMargins>
#include <QPoint>

#include <optional>

// The rules of the recycler view as plain functions over values: which cells a
// layout pass binds, where each cell goes, and where the arrow keys lead. The
// view calls them; tests drive them as tables.

// What one layout pass depends on, all in px.
struct RecyclerLayoutInput
{
    int width = 0; // the view's width and height
    int height = 0;
    QMargins margins; // contents margins plus paddings
    int spacing = 0;
    int itemWidth = 0;  // the itemWidth setting in px
    int itemHeight = 0; // the itemHeight setting in px
    int widthMode = -1; // 1: cells as wide as the view minus its margins
    int extraRows = 0;
    int itemCount = 0;
    int scrollValue = 0;
};

// Cell size and column count. The cell is at least 1 px wide and the column
// and row pitches at least 1 px, so no view size, margin or spacing divides by
// zero.
struct RecyclerCells
{
    int itemWidth = 1;
    int itemHeight = 0;
    int columns = 1;

    int columnPitch(int spacing) const;
    int rowPitch(int spacing) const;
};

// Cell size and columns before the free width is shared out; what
// setCurrentPosition and firstVisiblePosition need.
RecyclerCells recyclerCells(const RecyclerLayoutInput& in);

// The outcome of a layout pass.
struct RecyclerLayout
{
    bool valid = false;  // false: no items, or no item height
    RecyclerCells cells; // with the free width shared among the columns
    int visibleRows = 0;
    int firstRow = 0;
    int first = 0; // positions to bind, inclusive; last < first when none
    int last = -1;
    int contentHeight = 0; // capped at kMaxContentHeight
};

constexpr int kMaxContentHeight = 8388607;

RecyclerLayout computeRecyclerLayout(const RecyclerLayoutInput& in);

// The top-left corner of a position's cell, in content coordinates.
QPoint recyclerCellOrigin(const RecyclerCells& cells, int spacing, const QMargins& margins,
                          int position);

// The position a navigation key selects from `current` (-1 when none) in a view
// of `count` items laid out in `columns` columns; nothing for a key that is not
// navigation, for Left and Right in a single column, and when there are no
// items. Enter and the line-input edge rules are the view's.
std::optional<int> recyclerNavigationTarget(int key, int current, int count, int columns);
