#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <cmath>

namespace testsupport {

// The relative luminance of a colour (sRGB, as the web's contrast rules
// define it).
inline double relativeLuminance(const QColor& colour)
{
    const auto channel = [](double value) {
        value /= 255.0;
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) +
           0.0722 * channel(colour.blue());
}

// The contrast ratio of two colours, from 1 (the same) to 21 (black on white).
inline double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// How a glyph drawn in `area` of `picture` stands out: the background is the
// colour of the area's top-left pixel, the glyph's colour the pixel that
// contrasts most with it (the core of the strokes, not their antialiased
// edges).
inline double glyphContrast(const QImage& picture, const QRect& area, QColor* glyph = nullptr,
                            QColor* background = nullptr)
{
    const QColor ground = picture.pixelColor(area.topLeft());
    double best = 1.0;
    QColor strongest = ground;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            const double ratio = contrastRatio(c, ground);
            if (ratio > best) {
                best = ratio;
                strongest = c;
            }
        }
    }
    if (glyph)
        *glyph = strongest;
    if (background)
        *background = ground;
    return best;
}

// Why text drawn in `area` of `picture` does not read as the light or the
// dark theme: its background (as glyphContrast finds it) belongs to the
// other theme, or the text does not stand out from it by 4.5:1. Empty when
// it reads.
inline QString themeTextFault(const QImage& picture, const QRect& area, bool dark)
{
    QColor glyph;
    QColor ground;
    const double ratio = glyphContrast(picture, area, &glyph, &ground);
    const double luminance = relativeLuminance(ground);
    const bool groundFits = dark ? luminance < 0.1 : luminance > 0.5;
    if (groundFits && ratio >= 4.5)
        return QString();
    return QStringLiteral("%1 text on %2 (%3:1) in the %4 theme")
        .arg(glyph.name(), ground.name())
        .arg(ratio, 0, 'f', 2)
        .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

} // namespace testsupport
