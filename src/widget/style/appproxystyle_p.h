#pragma once

#include <QProxyStyle>

// The proxy style popup() gives a menu: icons 22 pt square on the primary
// screen, everything else as the application style draws it.
class AppProxyStyle final : public QProxyStyle
{
    Q_OBJECT

public:
    AppProxyStyle() = default;
    ~AppProxyStyle() override;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

// 22 pt in px at `dpi`, truncated: 29 at 96, 44 at 144.
int menuIconSize(double dpi);
