#pragma once

#include "view/bridges.h"

// Pages on top of each other, one shown at a time.
class StackedView final : public _StackedView
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit StackedView(QWidget* parent = nullptr);
};
