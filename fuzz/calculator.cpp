// The calculator: what users type into the quick search and what scripts
// hand to the calculator helper.

#include "fuzzsupport.h"

#include "calc/calculator.h"
#include "calc/expressiontext.h"

#include <exception>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    // -1 (the default) to 30 decimals.
    const int decimals = int(input.byte() % 32) - 1;
    const QByteArray raw = input.rest();
    const QString typed = QString::fromUtf8(raw);

    bool ok = false;
    const QString value = evalExpression(typed, decimals, &ok);
    FUZZ_CHECK(ok != (value == QLatin1String("Illegal Expression")), typed);
    if (ok) {
        FUZZ_CHECK(!value.isEmpty() && value != QLatin1String("-0"), typed + " = " + value);
        const QByteArray latin = value.toLatin1();
        FUZZ_CHECK(trimResultText(latin) == latin, typed + " = " + value);
        bool again = false;
        FUZZ_CHECK(evalExpression(typed, decimals, &again) == value && again, typed);
    }

    // The evaluator itself, on tokens no typed text would give.
    try {
        Calculator(raw).evaluate(decimals);
    } catch (const std::exception&) {
    }
    return 0;
}
