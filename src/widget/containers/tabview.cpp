#include "widget/containers/tabview.h"

TabView::TabView(QWidget* parent) : _BaseTabView(parent)
{
    setObjectName(QStringLiteral("TabView"));
}

int TabView::addTab(QWidget* widget, const QString& label)
{
    return QTabWidget::addTab(widget, label);
}

int TabView::addTab(QWidget* widget, const QIcon& icon, const QString& label)
{
    return QTabWidget::addTab(widget, icon, label);
}
