#include "widget/layouts/gridlayout.h"

GridLayout::GridLayout(QWidget* parent) : QGridLayout(parent)
{
    registerLayoutMetaTypes();
    setObjectName(QStringLiteral("GridLayout"));
    setContentsMargins(0, 0, 0, 0);
    QGridLayout::setSpacing(8);
}

void GridLayout::addWidget(QWidget* w)
{
    if (w)
        QLayout::addWidget(w);
}

void GridLayout::addWidget(QWidget* w, int row, int column, Qt::Alignment a)
{
    if (w)
        QGridLayout::addWidget(w, row, column, a);
}

void GridLayout::addWidget(QWidget* w, int row, int column, int rowSpan, int columnSpan,
                           Qt::Alignment a)
{
    if (w)
        QGridLayout::addWidget(w, row, column, rowSpan, columnSpan, a);
}

void GridLayout::addLayout(QLayout* l, int row, int column, Qt::Alignment a)
{
    if (l && l != this)
        QGridLayout::addLayout(l, row, column, a);
}

void GridLayout::addLayout(QLayout* l, int row, int column, int rowSpan, int columnSpan,
                           Qt::Alignment a)
{
    if (l && l != this)
        QGridLayout::addLayout(l, row, column, rowSpan, columnSpan, a);
}

void GridLayout::setOriginCorner(int c)
{
    if (c >= Qt::TopLeftCorner && c <= Qt::BottomRightCorner)
        QGridLayout::setOriginCorner(Qt::Corner(c));
}

void GridLayout::addItem(QLayoutItem* item, int row, int column, int rowSpan, int columnSpan,
                         Qt::Alignment a)
{
    // Qt checks the cell of widgets and layouts but not of bare items; a
    // negative cell would index outside the grid.
    if (item && row >= 0 && column >= 0)
        QGridLayout::addItem(item, row, column, rowSpan, columnSpan, a);
}

void GridLayout::setDefaultPositioning(int n, int orient)
{
    if (orient == Qt::Horizontal || orient == Qt::Vertical)
        QGridLayout::setDefaultPositioning(n, Qt::Orientation(orient));
}

void GridLayout::getItemPosition(int idx, int* row, int* column, int* rowSpan,
                                 int* columnSpan) const
{
    // Qt writes through every pointer and does not check a negative index.
    if (idx < 0 || idx >= count())
        return;
    int r = 0, c = 0, rs = 0, cs = 0;
    QGridLayout::getItemPosition(idx, &r, &c, &rs, &cs);
    if (row)
        *row = r;
    if (column)
        *column = c;
    if (rowSpan)
        *rowSpan = rs;
    if (columnSpan)
        *columnSpan = cs;
}
