#include "core/windowhelpers.h"

#include "core/screens.h"

#include <QWidget>
#include <QWindow>

void showWindow(QWidget* window, bool fit, bool activate)
{
    if (!window)
        return;
    window->show();
    window->raise();
    if (fit)
        fitWindowToScreen(window);
    QWindow* handle = window->windowHandle();
    if (!handle)
        return;
    if (window->isMinimized())
        handle->show();
    if (activate)
        handle->requestActivate();
}
