#include "core/appidentity.h"
#include "core/globalconfig.h"
#include "core/globals.h"
#include "core/paths.h"

#include <QApplication>
#include <QtDebug>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    setAppIdentity();
    // Data folder, global configuration, theme, language tables, hotkeys.
    initGlobalConfig();

    qInfo().noquote() << appName << appVersion << "data folder" << dataDirPath() << "locale"
                      << localeName;
    // The shell (tray, main window, main loop) is not part of the program yet.
    return 0;
}
