#pragma once

#include "view/bridges.h"

#include <QIcon>
#include <QString>

// Pages behind tabs.
class TabView final : public _BaseTabView
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TabView(QWidget* parent = nullptr);

public Q_SLOTS:
    int addTab(QWidget* widget, const QString& label);
    int addTab(QWidget* widget, const QIcon& icon, const QString& label);
};
