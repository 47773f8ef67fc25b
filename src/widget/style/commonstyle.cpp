#include "widget/style/commonstyle_p.h"

#include <QWidget>

void useCommonStyle(QWidget* view, QWidget* target)
{
    auto* style = new CommonStyle;
    style->setParent(view);
    target->setStyle(style);
}
