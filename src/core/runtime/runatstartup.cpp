#include "core/runtime/runatstartup.h"

#include "core/runtime/programpath.h"
#include "platform/autostart.h"

bool setRunAtStartup(bool on, bool)
{
    const QString exec = platform::execLine(programFilePath(), {QStringLiteral("--mode=startup")});
    return platform::setAutostartEntry(on, exec);
}
