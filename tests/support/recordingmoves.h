#pragma once

#include "platform/windowlayer.h"

#include <QVector>

namespace testsupport {

// Stands in for the window manager's moves and resizes while it lives (the
// offscreen platform and a bare X server have none to take them): records
// each request and accepts it.
class RecordingMoves final : public platform::SystemMoves
{
public:
    RecordingMoves() { platform::setSystemMoves(this); }
    ~RecordingMoves() override
    {
        if (platform::systemMoves() == this)
            platform::setSystemMoves(nullptr);
    }
    RecordingMoves(const RecordingMoves&) = delete;
    RecordingMoves& operator=(const RecordingMoves&) = delete;

    bool startMove(QWindow*) override
    {
        ++moves;
        return true;
    }
    bool startResize(QWindow*, Qt::Edges edges) override
    {
        resizes << edges;
        return true;
    }

    int moves = 0;
    QVector<Qt::Edges> resizes;
};

} // namespace testsupport
