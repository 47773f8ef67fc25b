#pragma once

#include "platform/launcher.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace testsupport {

// Stands in for the desktop while it lives: every program start and every
// opened path is recorded (from any thread) and answered with `result`.
class RecordingLauncher final : public platform::ProcessLauncher
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
        QString workDir;
    };

    explicit RecordingLauncher(bool result = true) : m_result(result)
    {
        platform::setProcessLauncher(this);
    }
    ~RecordingLauncher() override { platform::setProcessLauncher(nullptr); }

    RecordingLauncher(const RecordingLauncher&) = delete;
    RecordingLauncher& operator=(const RecordingLauncher&) = delete;

    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& workDir) override
    {
        QMutexLocker lock(&m_mutex);
        m_starts.append({program, arguments, workDir});
        return m_result;
    }
    bool openPath(const QString& path) override
    {
        QMutexLocker lock(&m_mutex);
        m_opened.append(path);
        return m_result;
    }

    QList<Start> starts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_starts;
    }
    QStringList opened() const
    {
        QMutexLocker lock(&m_mutex);
        return m_opened;
    }
    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return m_starts.size() + m_opened.size();
    }

private:
    const bool m_result;
    mutable QMutex m_mutex;
    QList<Start> m_starts;
    QStringList m_opened;
};

} // namespace testsupport
