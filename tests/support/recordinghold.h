#pragma once

#include "platform/keyboardhold.h"

#include <QList>

class QWidget;

namespace testsupport {

// Stands in for the keyboard hold while it lives: records the windows a hold
// was asked for and holds nothing.
class RecordingHold final : public platform::KeyboardHold
{
public:
    RecordingHold() { platform::setKeyboardHold(this); }
    ~RecordingHold() override
    {
        if (platform::keyboardHold() == this)
            platform::setKeyboardHold(nullptr);
    }
    RecordingHold(const RecordingHold&) = delete;
    RecordingHold& operator=(const RecordingHold&) = delete;

    bool holdFor(QWidget* window) override
    {
        windows << window;
        return true;
    }

    QList<QWidget*> windows;
};

} // namespace testsupport
