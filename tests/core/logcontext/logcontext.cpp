#include "core/runtime/logoutput.h"

#include <QtGlobal>

// One line through Qt's message handler and one through logDebug.
int main()
{
    qInstallMessageHandler(messageHandler);
    qWarning("from a release build");
    logDebug(LogContext(), "short form");
    return 0;
}
