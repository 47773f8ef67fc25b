#include "platform/screengrab.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform {

namespace {

ScreenGrabber& installed()
{
    static ScreenGrabber grabber;
    return grabber;
}

// The root window's pixels in `area` (device pixels), read in one request.
// Qt's own grab converts the picture in a slow path on common X visuals;
// this takes the server's 32-bit pixels as they come. Null when the root's
// pixels are not 24-bit colour in 32-bit units, or on error.
QPixmap grabRoot(const QRect& area)
{
    xcb_connection_t* connection = QX11Info::connection();
    if (!connection || area.isEmpty())
        return QPixmap();
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < QX11Info::appScreen() && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem || it.data->root_depth < 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return QPixmap();
    xcb_generic_error_t* error = nullptr;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, it.data->root, qint16(area.x()),
                      qint16(area.y()), quint16(area.width()), quint16(area.height()), ~0u),
        &error);
    std::free(error);
    if (!reply)
        return QPixmap();
    const int length = xcb_get_image_data_length(reply);
    const qsizetype stride = qsizetype(area.width()) * 4;
    if (length < stride * area.height()) {
        std::free(reply);
        return QPixmap();
    }
    // The picture keeps the reply's pixels, and frees the reply with them.
    QImage image(
        xcb_get_image_data(reply), area.width(), area.height(), int(stride), QImage::Format_RGB32,
        [](void* r) { std::free(r); }, reply);
    return QPixmap::fromImage(std::move(image));
}

} // namespace

QVector<ScreenPicture> grabScreens()
{
    if (installed())
        return installed()();
    QVector<ScreenPicture> screens;
    for (QScreen* screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        const QRect geometry = screen->geometry();
        // Qt scales positions and sizes by the same factor on X11.
        const QRect native(geometry.topLeft() * ratio, geometry.size() * ratio);
        QPixmap picture = QX11Info::isPlatformX11() ? grabRoot(native) : QPixmap();
        // Window 0 is the root: the whole screen, other programs included.
        if (picture.isNull())
            picture = screen->grabWindow(0);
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
