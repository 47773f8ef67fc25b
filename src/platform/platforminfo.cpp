#include "platform/platforminfo_p.h"

#include <QGuiApplication>

namespace platform {

bool isX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace platform
