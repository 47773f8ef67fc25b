#include "core/data/windowhelpers.h"

#include "core/runtime/screens.h"
#include "platform/activation.h"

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
    // As of the user's latest action, such as the hotkey that asked for it:
    // window managers refuse to focus on behalf of an older one.
    if (activate)
        platform::activate(window, platform::userEventTime());
}
