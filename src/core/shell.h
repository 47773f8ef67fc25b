#pragma once

// Moved to core/seams.h; kept until the widget library's includes follow.
#include "core/seams.h"

using StartAppHandler = StartAppHookFn;
inline void setStartAppHandler(StartAppHookFn hook)
{
    setStartAppHook(std::move(hook));
}
