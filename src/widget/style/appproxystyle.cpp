#include "widget/style/appproxystyle_p.h"

#include "core/style/units.h"

AppProxyStyle::~AppProxyStyle() = default;

int AppProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                               const QWidget* widget) const
{
    if (metric == PM_SmallIconSize)
        return menuIconSize(logicalDpi());
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int menuIconSize(double dpi)
{
    return int(dpi * 22 / 72);
}
