#pragma once

#include "widget/text/baselabel.h"

// A launcher item floating on the desktop as a small window of its own. The
// start path knows it by this type: tools started from one report so.
class FloatIcon : public BaseLabel
{
    Q_OBJECT

public:
    using BaseLabel::BaseLabel;
};
