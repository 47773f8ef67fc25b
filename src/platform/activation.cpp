#include "platform/activation.h"

#include "platform/platforminfo_p.h"
#include "platform/windowlayer_x11_p.h"

#include <QWidget>
#include <QWindow>
#include <QX11Info>

namespace platform {

namespace {

Activation windowManagerActivation;
Activation* currentActivation = &windowManagerActivation;

// X times are 32-bit milliseconds that wrap: `a` is later than `b` when the
// difference, read as signed, is positive.
bool isLater(quint32 a, quint32 b)
{
    return qint32(a - b) > 0;
}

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
    handle->requestActivate();
}

void activate(QWidget* window, quint32 timestamp)
{
    currentActivation->activate(window, timestamp);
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
