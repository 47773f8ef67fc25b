#pragma once

#include "view/bridges.h"

// The toolkit's progress bar: Qt's, with the interface of every view.
class ProgressBar final : public _QProgressBar
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit ProgressBar(QWidget* parent);
};
