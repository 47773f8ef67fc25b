// Style sheets of layouts and themes: units converted, "#id" bound to a view,
// the sheet set on a view (Qt parses it as the view is polished), and the
// colour texts of the settings tables.

#include "fuzzgui.h"

#include "core/style/stylesheet.h"

#include <QColor>
#include <QLabel>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    fuzz::makeApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const QString name = input.text();
    const QString style = QString::fromUtf8(input.rest());

    const QString converted = convertStyleSheetUnits(style);
    if (!style.contains(QLatin1String("ptx")))
        FUZZ_CHECK(converted == style, converted);
    const QString expanded = expandStyleSheet(style, name);
    if (!style.startsWith(QLatin1Char('#')) && !style.contains(QLatin1String("#id")))
        FUZZ_CHECK(expanded == converted, expanded);

    QLabel view;
    view.setObjectName(name);
    applyStyleSheet(&view, style);
    view.ensurePolished();

    const QColor color = parseColorString(style);
    FUZZ_CHECK(color.isValid(), style);
    return 0;
}
