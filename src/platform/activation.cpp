#include "platform/activation.h"

#include "platform/platforminfo_p.h"
#include "platform/windowlayer_x11_p.h"

#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <QX11Info>

namespace platform {

namespace {

Activation windowManagerActivation;
Activation* currentActivation = &windowManagerActivation;
QPointer<QWidget> lastActivated;

// Read by Qt when it maps the window (on X11 it then writes a user time of
// 0), and only from the window handle: the widget attribute of the same
// name reaches the handle when it is made, never afterwards.
const char* const showWithoutActivatingProperty = "_q_showWithoutActivating";

// X times are 32-bit milliseconds that wrap: `a` is later than `b` when the
// difference, read as signed, is positive.
bool isLater(quint32 a, quint32 b)
{
    return qint32(a - b) > 0;
}

// Qt puts off activating a window that is not mapped yet until its map, and
// makes the request then, after any made since: the window of a later
// hotkey would lose the keyboard to the earlier one, and both hide. This
// makes it at the map only if the window is still the one last asked for.
class ActivationAtMap final : public QObject
{
public:
    explicit ActivationAtMap(QWindow* handle) : QObject(handle)
    {
        handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* handle = static_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && handle->isExposed()) {
            handle->removeEventFilter(this);
            if (lastActivated && lastActivated->windowHandle() == handle && handle->isVisible())
                handle->requestActivate();
            deleteLater();
        }
        return false;
    }
};

} // namespace

Activation::~Activation() = default;

void Activation::activate(QWidget* window, quint32 timestamp)
{
    if (!window)
        return;
    QWindow* handle = window->window()->windowHandle();
    if (!handle)
        return;
    if (isX11()) {
        if (timestamp != 0) {
            noteUserEventTime(timestamp);
            // Qt's own request below and the user time of windows it maps
            // later read the application time.
            if (isLater(timestamp, quint32(QX11Info::appTime())))
                QX11Info::setAppTime(timestamp);
        }
        if (handle->isVisible())
            x11::requestActive(window->window()->winId(), timestamp);
    }
    // Without a window manager nobody answers _NET_ACTIVE_WINDOW: Qt then
    // sets the input focus itself.
    if (handle->isVisible() && !handle->isExposed())
        new ActivationAtMap(handle);
    else
        handle->requestActivate();
}

void activate(QWidget* window, quint32 timestamp)
{
    if (window)
        lastActivated = window->window();
    currentActivation->activate(window, timestamp);
}

void showWithoutActivation(QWidget* window)
{
    if (!window)
        return;
    window->winId(); // the handle, which carries the request
    QWindow* handle = window->windowHandle();
    if (!handle) {
        window->show();
        return;
    }
    const QVariant before = handle->property(showWithoutActivatingProperty);
    handle->setProperty(showWithoutActivatingProperty, true);
    window->show();
    handle->setProperty(showWithoutActivatingProperty, before);
}

quint32 userEventTime()
{
    return isX11() ? quint32(QX11Info::appUserTime()) : 0;
}

void noteUserEventTime(quint32 timestamp)
{
    if (!isX11() || timestamp == 0)
        return;
    if (isLater(timestamp, quint32(QX11Info::appUserTime())))
        QX11Info::setAppUserTime(timestamp);
}

Activation* activation()
{
    return currentActivation;
}

void setActivation(Activation* activation)
{
    currentActivation = activation ? activation : &windowManagerActivation;
}

} // namespace platform
