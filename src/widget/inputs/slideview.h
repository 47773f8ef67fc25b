#pragma once

#include "view/bridges.h"

// The toolkit's slider: horizontal.
class SlideView final : public _BaseSlideView
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit SlideView(QWidget* parent = nullptr);
};
