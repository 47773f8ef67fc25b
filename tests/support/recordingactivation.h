#pragma once

#include "platform/activation.h"

#include <QPair>
#include <QVector>

class QWidget;

namespace testsupport {

// Stands in for the window manager's activation while it lives: records
// the requests instead of asking.
class RecordingActivation final : public platform::Activation
{
public:
    RecordingActivation() { platform::setActivation(this); }
    ~RecordingActivation() override
    {
        if (platform::activation() == this)
            platform::setActivation(nullptr);
    }
    RecordingActivation(const RecordingActivation&) = delete;
    RecordingActivation& operator=(const RecordingActivation&) = delete;

    void activate(QWidget* window, quint32 timestamp) override
    {
        calls << qMakePair(window, timestamp);
    }

    QVector<QPair<QWidget*, quint32>> calls;
};

} // namespace testsupport
