#include "widget/containers/scrollview.h"

#include "core/style/stylesheet.h"
#include "widget/style/commonstyle_p.h"

#include <QScrollBar>

ScrollView::ScrollView(QWidget* parent) : _QScrollArea(parent)
{
    setObjectName(QStringLiteral("ScrollView"));
    applyStyleSheet(this, QStringLiteral("QWidget#id{border: 0}"));
    QScrollArea::setWidgetResizable(true);
    useCommonStyle(this, QScrollArea::verticalScrollBar());
    useCommonStyle(this, QScrollArea::horizontalScrollBar());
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
