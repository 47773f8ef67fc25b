#include "widget/tabview.h"

#include <QMetaType>

TabView::TabView(QWidget* parent) : _BaseTabView(parent)
{
    // Scripts hand their pages to addTab by pointer.
    qRegisterMetaType<QWidget*>("QWidget*");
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
