#pragma once

#include "widget/windows/toolbarwindow.h"

// The program's main window, app id 1: the window the tray's "Show" and a
// second start bring up, and the parent of the dialogs of tools started
// from outside a window. It stays when closed (closing hides it).
class MainWindow final : public ToolbarWindow
{
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;
};
