#pragma once

#include "core/runtime/seams.h"

#include <QList>

class QWidget;

namespace testsupport {

// Stands in for the shell's start path while it lives: every tool start
// through startAppById is recorded and answered with `result`.
class StartRecorder final
{
public:
    struct Call
    {
        QWidget* parent = nullptr;
        AppInfo info;                    // a copy of the record handed over
        const AppInfo* record = nullptr; // the record itself
        int source = -1;
        bool newWindow = false;
    };

    explicit StartRecorder(bool result = true)
    {
        setStartAppHook(
            [this, result](QWidget* parent, const AppInfo* info, int source, bool newWindow) {
                calls.append({parent, *info, info, source, newWindow});
                return result;
            });
    }
    ~StartRecorder() { setStartAppHook(nullptr); }

    StartRecorder(const StartRecorder&) = delete;
    StartRecorder& operator=(const StartRecorder&) = delete;

    QList<Call> calls;
};

} // namespace testsupport
