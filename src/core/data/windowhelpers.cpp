#include "core/data/windowhelpers.h"

#include "core/data/apptime.h"
#include "core/runtime/screens.h"
#include "platform/activation.h"

#include <QTimer>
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

void reactivateAfterDialog(QWidget* window, qint64& shownAt)
{
    shownAt = currentMSecsSinceEpoch();
    // The dialog tells its window before it closes itself.
    QTimer::singleShot(0, window, [window] {
        if (window->isVisible())
            showWindow(window, false, true);
    });
}
