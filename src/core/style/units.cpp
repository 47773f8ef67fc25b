#include "core/style/units.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <limits>

namespace {

LogicalDpiResolver& resolver()
{
    static LogicalDpiResolver r;
    return r;
}

// The screen of the view's native window, else of its parent widget's.
QScreen* screenOfView(QWidget* view)
{
    if (!view)
        return nullptr;
    QWidget* window = view->window();
    if (!window)
        return nullptr;
    if (QWindow* handle = window->windowHandle())
        return handle->screen();
    if (QWidget* parent = window->parentWidget()) {
        if (QWidget* parentWindow = parent->window()) {
            if (QWindow* handle = parentWindow->windowHandle())
                return handle->screen();
        }
    }
    return nullptr;
}

// Truncates toward zero, saturating at the int range.
int truncToInt(double value)
{
    const double t = std::trunc(value);
    if (t >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(t);
}

} // namespace

double dpiScale = 1.0;

void followPrimaryScreenDpi()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    const auto update = [] { dpiScale = logicalDpi() / 96.0; };
    update();
    QObject::connect(primary, &QScreen::logicalDotsPerInchChanged, primary, update);
}

void setLogicalDpiResolver(LogicalDpiResolver r)
{
    resolver() = std::move(r);
}

double logicalDpi(QScreen* screen)
{
    if (!screen && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        screen = QGuiApplication::primaryScreen();
    if (const LogicalDpiResolver& r = resolver())
        return r(screen);
    // Without a GUI there is no screen: the platform's nominal DPI.
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

int convertUnit(int value, AutoType from, AutoType to, QWidget* view)
{
    if (from == pt && to == px)
        return truncToInt(logicalDpi(screenOfView(view)) * value / 72.0);
    if (from == px && to == pt)
        return truncToInt((value * 72.0) / logicalDpi(screenOfView(view)));
    return value;
}
