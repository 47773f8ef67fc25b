#include "core/paths.h"

#include "core/screens.h"
#include "platform/windowlayer.h"

#include <QWidget>
#include <QWindow>

void setStayOnTop(QWidget* window, bool on)
{
    // Through the window layer: setWindowFlag() would re-create a shown
    // window's native window and hide it.
    platform::setStayOnTop(window, on);
}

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
