#pragma once

#include "core/style/units.h"

namespace testsupport {

// Makes every screen report `dpi` to logicalDpi() for the life of the object,
// then restores the screens' own values. Tests that use it link brimlet_core.
class ScopedDpi final
{
public:
    explicit ScopedDpi(double dpi)
    {
        setLogicalDpiResolver([dpi](const QScreen*) { return dpi; });
    }
    ~ScopedDpi() { setLogicalDpiResolver(nullptr); }

    ScopedDpi(const ScopedDpi&) = delete;
    ScopedDpi& operator=(const ScopedDpi&) = delete;
};

} // namespace testsupport
