#include "widget/containers/basewidget.h"

#include "core/style/stylesheet.h"

BaseWidget::BaseWidget(QWidget* parent) : _BaseWidget(parent)
{
    rescaleFont = false;
    setObjectName(QStringLiteral("BaseWidget"));
    applyStyleSheet(this, QStringLiteral("QWidget#BaseWidget{background-color:transparent;}"));
}
