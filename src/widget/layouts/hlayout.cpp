#include "widget/layouts/hlayout.h"

_HLayout::_HLayout(QWidget* parent) : QHBoxLayout(parent)
{
    registerLayoutMetaTypes();
}

HLayout::HLayout(QWidget* parent) : _HLayout(parent)
{
    setObjectName(QStringLiteral("HLayout"));
    setContentsMargins(0, 0, 0, 0);
    QHBoxLayout::setSpacing(8);
}

void HLayout::deleteViews(QLayout* layout)
{
    QLayout* target = layout ? layout : this;
    emptyLayout(target);
    target->deleteLater();
}
