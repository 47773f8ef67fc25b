#include "shell/mainwindow.h"

#include "core/globals.h"
#include "core/seams.h"

namespace {

AppInfo mainWindowRecord()
{
    AppInfo info;
    info.id = 1;
    return info;
}

} // namespace

MainWindow::MainWindow() : ToolbarWindow(mainWindowRecord(), nullptr)
{
    registerMainWindow(this);
    setWindowTitle(appName);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

MainWindow::~MainWindow()
{
    if (mainWindow == this)
        mainWindow = nullptr;
}
