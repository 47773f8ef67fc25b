#pragma once

#include "widget/layouts/layoutslots.h"

#include <QGridLayout>

// The program's grid: no margins, 8 px between cells in both directions, and
// the grid's script interface. Spacings and minimum widths are px, margins
// follow the layouts' margin rules.
class GridLayout final : public QGridLayout
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit GridLayout(QWidget* parent = nullptr);

public Q_SLOTS:
    void setHorizontalSpacing(int spacing) { QGridLayout::setHorizontalSpacing(spacing); }
    void setVerticalSpacing(int spacing) { QGridLayout::setVerticalSpacing(spacing); }
    void setRowStretch(int row, int stretch) { QGridLayout::setRowStretch(row, stretch); }
    void setColumnStretch(int column, int stretch)
    {
        QGridLayout::setColumnStretch(column, stretch);
    }
    int rowStretch(int row) const { return QGridLayout::rowStretch(row); }
    int columnStretch(int column) const { return QGridLayout::columnStretch(column); }
    void setColumnMinimumWidth(int column, int minSize)
    {
        QGridLayout::setColumnMinimumWidth(column, minSize);
    }
    int rowMinimumHeight(int row) const { return QGridLayout::rowMinimumHeight(row); }
    int columnMinimumWidth(int column) const { return QGridLayout::columnMinimumWidth(column); }
    int columnCount() const { return QGridLayout::columnCount(); }
    int rowCount() const { return QGridLayout::rowCount(); }
    QRect cellRect(int row, int column) const { return QGridLayout::cellRect(row, column); }
    // The next free cell.
    void addWidget(QWidget* w);
    void addWidget(QWidget* w, int row, int column, Qt::Alignment a = Qt::Alignment());
    void addWidget(QWidget* w, int row, int column, int rowSpan, int columnSpan,
                   Qt::Alignment a = Qt::Alignment());
    void addLayout(QLayout* l, int row, int column, Qt::Alignment a = Qt::Alignment());
    void addLayout(QLayout* l, int row, int column, int rowSpan, int columnSpan,
                   Qt::Alignment a = Qt::Alignment());
    // 0 to 3 (Qt::Corner); other values are ignored.
    void setOriginCorner(int c);
    Qt::Corner originCorner() const { return QGridLayout::originCorner(); }
    QLayoutItem* itemAt(int index) const override { return QGridLayout::itemAt(index); }
    QLayoutItem* itemAtPosition(int row, int column) const
    {
        return QGridLayout::itemAtPosition(row, column);
    }
    QLayoutItem* takeAt(int index) override { return QGridLayout::takeAt(index); }
    int count() const override { return QGridLayout::count(); }
    void addItem(QLayoutItem* item, int row, int column, int rowSpan = 1, int columnSpan = 1,
                 Qt::Alignment a = Qt::Alignment());
    // `orient` is Qt::Horizontal (1) or Qt::Vertical (2); other values are ignored.
    void setDefaultPositioning(int n, int orient);
    // Null pointers are skipped; an index outside the grid leaves them alone.
    void getItemPosition(int idx, int* row, int* column, int* rowSpan, int* columnSpan) const;
    BRIMLET_LAYOUT_SPACING_SLOTS(QGridLayout)
    void setSpacing(int spacing) { QGridLayout::setSpacing(spacing); }
    BRIMLET_LAYOUT_MARGIN_SLOTS
};

#include "widget/layouts/layoutslotsend.h"
