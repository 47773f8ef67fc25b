#pragma once

#include "core/style/units.h"

#include <QMetaType>
#include <QString>

// One view size with its unit. A value of -1 (any negative value) means
// "not set": the size is stored but never handed to Qt.
struct AutoSize
{
    AutoType unit = pt;
    int value = -1;

    AutoSize() = default;
    AutoSize(AutoType unit, int value) : unit(unit), value(value) {}

    // Parses "12pt", "40px" or "8" (pt). The number is truncated toward zero;
    // text that is no number gives 0, a number beyond the int range gives
    // INT_MIN (negative, so it is never applied).
    explicit AutoSize(const QString& text);

    friend bool operator==(const AutoSize& a, const AutoSize& b)
    {
        return a.unit == b.unit && a.value == b.value;
    }
    friend bool operator!=(const AutoSize& a, const AutoSize& b) { return !(a == b); }
};

class QWidget;

// A size in px on `view`'s screen (the primary one without a view): a pt
// value above 0 is converted; px values, 0 and negative ones ("not set")
// stay as they are.
int sizeInPixels(AutoSize size, QWidget* view = nullptr);

Q_DECLARE_METATYPE(AutoType)
Q_DECLARE_METATYPE(AutoSize)
