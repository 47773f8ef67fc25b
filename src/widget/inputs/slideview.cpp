#include "widget/inputs/slideview.h"

SlideView::SlideView(QWidget* parent) : _BaseSlideView(parent)
{
    setOrientation(Qt::Horizontal);
    setObjectName(QStringLiteral("SlideView"));
}
