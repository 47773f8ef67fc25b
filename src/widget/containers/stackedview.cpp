#include "widget/containers/stackedview.h"

StackedView::StackedView(QWidget* parent) : _StackedView(parent)
{
    setObjectName(QStringLiteral("StackedView"));
}
