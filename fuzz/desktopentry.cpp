// Desktop entry files of other programs (the launcher reads them) and the
// shortcut entries the program writes for its tools.

#include "fuzzsupport.h"

#include "catalog/desktopentry.h"
#include "platform/autostart.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = QStringLiteral("/usr/share/applications/fuzz.desktop");
    fuzz::Input input(data, size);
    const quint8 choice = input.byte();

    if (choice & 1) {
        // A file as found on the system, read in one of a few languages.
        static const char* const locales[] = {"", "zh_CN", "de_DE@euro", "sr@latin"};
        const auto entry =
            parseDesktopEntry(input.rest(), path, QLatin1String(locales[choice >> 6]));
        if (entry && !entry->command.isEmpty())
            FUZZ_CHECK(!entry->command.first().isEmpty(), entry->name);
        return 0;
    }

    // A shortcut the program writes: its name, icon and command line read
    // back as they were given.
    const QString name = input.text();
    const QString icon = input.text();
    const QString program = input.text();
    QStringList arguments;
    while (!input.atEnd())
        arguments << input.text();

    const QString file = shortcutFileName(name, QStringLiteral("tool"));
    FUZZ_CHECK(!file.isEmpty() && !file.contains(QLatin1Char('/')) &&
                   !file.startsWith(QLatin1Char('.')) && file.toUtf8().size() <= 255,
               name + " -> " + file);

    const QString exec = platform::execLine(program, arguments);
    const auto entry =
        parseDesktopEntry(desktopEntryText(name, exec, icon), path, QStringLiteral("C"));
    FUZZ_CHECK(entry.has_value(), name);
    // The reader trims each line; blanks at the ends of a value other than a
    // leading space are not escaped by the writer, and go.
    if (name.trimmed() == name)
        FUZZ_CHECK(entry->name == name, name + " -> " + entry->name);
    if (icon.trimmed() == icon)
        FUZZ_CHECK(entry->icon == icon, icon + " -> " + entry->icon);
    if (program.isEmpty() || exec.back().isSpace())
        return 0;
    FUZZ_CHECK(entry->command == QStringList(program) + arguments,
               exec + " -> " + entry->command.join(QLatin1Char('|')));
    return 0;
}
