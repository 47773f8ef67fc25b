#pragma once

#include "calc/calculator.h"

#include <QByteArray>

#include <stdexcept>

namespace calctest {

// What the calculator makes of `expression`: its result text, the name of the
// error it raised, or "out of range" for a number beyond the double range.
inline QByteArray evaluation(const QByteArray& expression, int decimals = -1)
{
    try {
        return Calculator(expression).evaluate(decimals);
    } catch (const std::out_of_range&) {
        return "out of range";
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

} // namespace calctest
