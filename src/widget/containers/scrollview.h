#pragma once

#include "view/bridges.h"

class QScrollBar;

// The scroll area of script tools and layouts: no border, a resizable
// content widget, vertical scrolling only for the user (scripts may still
// scroll sideways).
class ScrollView final : public _QScrollArea
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit ScrollView(QWidget* parent = nullptr);

public Q_SLOTS:
    QWidget* widget() const { return QScrollArea::widget(); }
    void setWidgetResizable(bool on) { QScrollArea::setWidgetResizable(on); }
    void setWidget(QWidget* widget) { QScrollArea::setWidget(widget); }
    QWidget* takeWidget() { return QScrollArea::takeWidget(); }
    void ensureVisible(int x, int y, int xmargin = 50, int ymargin = 50)
    {
        QScrollArea::ensureVisible(x, y, xmargin, ymargin);
    }
    void ensureWidgetVisible(QWidget* childWidget, int xmargin = 50, int ymargin = 50);
    void setScrollX(int x);
    void setScrollY(int y);
    void setScroll(int x, int y);
    QScrollBar* verticalScrollBar() const { return QScrollArea::verticalScrollBar(); }
    QScrollBar* horizontalScrollBar() const { return QScrollArea::horizontalScrollBar(); }
    QWidget* cornerWidget() const { return QScrollArea::cornerWidget(); }
    void setCornerWidget(QWidget* widget) { QScrollArea::setCornerWidget(widget); }
    QWidget* viewport() const { return QScrollArea::viewport(); }
    void setViewport(QWidget* widget) { QScrollArea::setViewport(widget); }
};
