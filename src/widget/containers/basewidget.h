#pragma once

#include "view/bridges.h"

// The plain container view: transparent unless styled, and the base of pages,
// toolbars, list holders and other composed views. Its font is not
// re-polished after a DPI change (its children re-polish their own).
class BaseWidget : public _BaseWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit BaseWidget(QWidget* parent = nullptr);
};
