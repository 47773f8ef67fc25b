// The layout inflater: the JSON layouts of downloaded tools, built into views
// (offscreen), with and without a theme. Without a script engine: its heap is
// memory the leak checker cannot see into.

#include "fuzzgui.h"

#include "core/data/json.h"
#include "script/layout/inflater.h"

#include <QWidget>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    fuzz::makeApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const quint8 choice = input.byte();
    const JSON layout = parseLayoutText(QString::fromUtf8(input.rest()));

    static const ThemeMap theme{{QStringLiteral("text"), QStringLiteral("themed")},
                                {QStringLiteral("style"), QStringLiteral("#id{color:red}")}};
    {
        QWidget root;
        inflateNode(nullptr, layout, &root, nullptr, choice & 1 ? &theme : nullptr);
        root.adjustSize();
        root.ensurePolished();
        // Layout requests and deferred deletions of what was built.
        QCoreApplication::sendPostedEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
