#pragma once

#include <QPixmap>
#include <QRect>
#include <QVector>

#include <functional>

// The pictures of the screens as they are now, for the snipping tool's
// frozen desktop.
namespace platform {

struct ScreenPicture
{
    QRect geometry;  // the screen's geometry, in screen coordinates
    QPixmap picture; // its device pixels; the screen's device pixel ratio set
};

// Every screen, in QGuiApplication::screens() order. A screen that cannot be
// read gives a null picture.
QVector<ScreenPicture> grabScreens();

// Replaces the grab (tests install a stand-in of fixed pictures); a null
// function restores the screens' own.
using ScreenGrabber = std::function<QVector<ScreenPicture>()>;
void setScreenGrabber(ScreenGrabber grabber);

} // namespace platform
