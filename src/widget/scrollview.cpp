#include "widget/scrollview.h"

#include "core/stylesheet.h"
#include "widget/commonstyle.h"

#include <QScrollBar>

ScrollView::ScrollView(QWidget* parent) : _QScrollArea(parent)
{
    setObjectName(QStringLiteral("ScrollView"));
    applyStyleSheet(this, QStringLiteral("QWidget#id{border: 0}"));
    QScrollArea::setWidgetResizable(true);
    for (QScrollBar* bar : {QScrollArea::verticalScrollBar(), QScrollArea::horizontalScrollBar()}) {
        auto* style = new CommonStyle;
        style->setParent(this);
        bar->setStyle(style);
    }
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ScrollView::ensureWidgetVisible(QWidget* childWidget, int xmargin, int ymargin)
{
    // Qt dereferences the content widget unchecked; scripts may call this on
    // an empty view. A null or foreign child is ignored by Qt itself.
    if (QScrollArea::widget())
        QScrollArea::ensureWidgetVisible(childWidget, xmargin, ymargin);
}

void ScrollView::setScrollX(int x)
{
    QScrollArea::horizontalScrollBar()->setValue(x);
}

void ScrollView::setScrollY(int y)
{
    QScrollArea::verticalScrollBar()->setValue(y);
}

void ScrollView::setScroll(int x, int y)
{
    setScrollX(x);
    setScrollY(y);
}
