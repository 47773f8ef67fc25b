#include "core/runatstartup.h"

#include "core/programpath.h"
#include "platform/autostart.h"

bool setRunAtStartup(bool on, bool)
{
    const QString exec = platform::execLine(programFilePath(), {QStringLiteral("--mode=startup")});
    return platform::setAutostartEntry(on, exec);
}
