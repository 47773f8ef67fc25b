#include "widget/layouts/vlayout.h"

_VLayout::_VLayout(QWidget* parent) : QVBoxLayout(parent)
{
    registerLayoutMetaTypes();
}

VLayout::VLayout(QWidget* parent) : _VLayout(parent)
{
    setObjectName(QStringLiteral("VLayout"));
    setContentsMargins(0, 0, 0, 0);
    QVBoxLayout::setSpacing(8);
}

void VLayout::deleteViews(QLayout* layout)
{
    emptyLayout(layout ? layout : this);
}
