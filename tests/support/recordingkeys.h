#pragma once

#include "platform/keysimulation.h"

#include <atomic>

namespace testsupport {

// Stands in for the key simulation while it lives: counts the paste key
// presses asked for, from whichever thread, and sends none.
class RecordingKeys final : public platform::KeySimulation
{
public:
    RecordingKeys() { platform::setKeySimulation(this); }
    ~RecordingKeys() override
    {
        if (platform::keySimulation() == this)
            platform::setKeySimulation(nullptr);
    }
    RecordingKeys(const RecordingKeys&) = delete;
    RecordingKeys& operator=(const RecordingKeys&) = delete;

    bool sendPaste() override
    {
        ++pastes;
        return true;
    }

    std::atomic<int> pastes{0};
};

} // namespace testsupport
