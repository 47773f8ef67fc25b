#include "core/runtime/runatstartup.h"

#include "platform/autostart.h"

#include <QCoreApplication>

bool setRunAtStartup(bool on, bool)
{
    const QString exec = platform::execLine(QCoreApplication::applicationFilePath(),
                                            {QStringLiteral("--mode=startup")});
    return platform::setAutostartEntry(on, exec);
}
