#pragma once

#include "widget/text/baselabel.h"

// A label that reports every event as unhandled after seeing it, so that
// mouse, wheel and key events go on to its parent too.
class LockedLabel final : public BaseLabel
{
    Q_OBJECT

public:
    explicit LockedLabel(QWidget* parent);

protected:
    bool event(QEvent* e) override;
};
