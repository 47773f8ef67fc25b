#pragma once

#include "platform/singleinstance.h"

#include <QByteArrayList>

namespace testsupport {

// Stands in for the single-instance layer: primary or secondary as the test
// says, records what a secondary sends, and delivers messages to a primary
// on request.
class RecordingInstance final : public platform::SingleInstance
{
public:
    explicit RecordingInstance(bool primary = true, quint32 id = 0)
        : SingleInstance(nullptr), primary(primary), id(id)
    {}

    bool isPrimary() const override { return primary; }
    quint32 instanceId() const override { return id; }
    bool sendMessage(const QByteArray& message, int timeoutMs) override
    {
        sent << message;
        timeouts << timeoutMs;
        return sendResult;
    }

    // As if the secondary `from` had sent `message`.
    void deliver(quint32 from, const QByteArray& message) { emit receivedMessage(from, message); }

    bool primary;
    quint32 id;
    bool sendResult = true;
    QByteArrayList sent;
    QList<int> timeouts;
};

} // namespace testsupport
