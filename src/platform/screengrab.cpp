#include "platform/screengrab.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

namespace {

ScreenGrabber& installed()
{
    static ScreenGrabber grabber;
    return grabber;
}

} // namespace

QVector<ScreenPicture> grabScreens()
{
    if (installed())
        return installed()();
    QVector<ScreenPicture> screens;
    for (QScreen* screen : QGuiApplication::screens()) {
        // Window 0 is the root: the whole screen, other programs included.
        QPixmap picture = screen->grabWindow(0);
        if (!picture.isNull())
            picture.setDevicePixelRatio(screen->devicePixelRatio());
        screens.append({screen->geometry(), picture});
    }
    return screens;
}

void setScreenGrabber(ScreenGrabber grabber)
{
    installed() = std::move(grabber);
}

} // namespace platform
