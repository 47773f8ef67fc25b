#pragma once

#include <QtGlobal>

#include <functional>

class QScreen;
class QWidget;

// The unit of a view size. Stored and passed as a 32-bit integer.
enum AutoType : qint32
{
    px = 0,
    pt = 1,
};

// Logical DPI of `screen`, of the primary screen when it is null. Every pt/px
// conversion of the program goes through here.
double logicalDpi(QScreen* screen = nullptr);

// Converts a length between pt and px on the screen of `view`'s window (the
// primary screen when none is known), truncating toward zero. Any other pair
// of units returns `value` unchanged.
int convertUnit(int value, AutoType from, AutoType to, QWidget* view = nullptr);

// Replaces how logicalDpi() reads a screen's DPI. The resolver gets the screen
// asked for (the primary one when the caller passed none; null when there is
// no screen at all). A null resolver restores the screen's own value.
using LogicalDpiResolver = std::function<double(const QScreen* screen)>;
void setLogicalDpiResolver(LogicalDpiResolver resolver);

// The primary screen's logical DPI / 96; 1.0 until followPrimaryScreenDpi().
extern double dpiScale;

// Sets dpiScale from the primary screen now and whenever its logical DPI
// changes. Once, after the application object exists.
void followPrimaryScreenDpi();
