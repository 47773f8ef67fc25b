#include "widget/basewidget.h"

#include "core/stylesheet.h"

BaseWidget::BaseWidget(QWidget* parent) : _BaseWidget(parent)
{
    rescaleFont = false;
    setObjectName(QStringLiteral("BaseWidget"));
    applyStyleSheet(this, QStringLiteral("QWidget#BaseWidget{background-color:transparent;}"));
}

// Subclasses that replace event() call this one, which is exactly the bridge's.
bool BaseWidget::event(QEvent* e)
{
    return _BaseWidget::event(e);
}
