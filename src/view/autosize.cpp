#include "view/autosize.h"

#include <cmath>
#include <limits>

int sizeInPixels(AutoSize size, QWidget* view)
{
    if (size.unit == pt && size.value > 0)
        return convertUnit(size.value, pt, px, view);
    return size.value;
}

AutoSize::AutoSize(const QString& text)
{
    QStringRef number(&text);
    if (text.endsWith(QLatin1String("pt"))) {
        unit = pt;
        number.chop(2);
    } else if (text.endsWith(QLatin1String("px"))) {
        unit = px;
        number.chop(2);
    } else {
        unit = pt;
    }
    const double parsed = number.toDouble();
    // Converting a double outside the int range is undefined: such sizes
    // (and NaN) become INT_MIN, which is never applied.
    const double truncated = std::trunc(parsed);
    if (std::isnan(truncated) || truncated < double(std::numeric_limits<int>::min()) ||
        truncated > double(std::numeric_limits<int>::max()))
        value = std::numeric_limits<int>::min();
    else
        value = static_cast<int>(truncated);
}
