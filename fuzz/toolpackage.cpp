// Downloaded tool packages: a container holding a JSON header and named
// entries. The input is the plain package; it is packed into a container as
// the service sends it, so that the parser sees it whole.

#include "fuzzsupport.h"

#include "core/data/codec.h"
#include "script/host/toolpackage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    buildEdbTables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const quint8 choice = input.byte();
    const QByteArray plain = input.rest();
    QByteArray container = plain;
    if (!(choice & 2))
        encodeEdb(container, choice & 1);

    ToolPackage package;
    QByteArray bytes = container;
    const bool whole = parseToolPackage(package, bytes);
    qint64 entryBytes = 0;
    for (auto it = package.files.cbegin(); it != package.files.cend(); ++it) {
        entryBytes += it.key().toUtf8().size() + it.value().size();
        const QByteArray& found = findPackageFile(package, QStringLiteral("tool/") + it.key());
        // A name holding "/" is no entry a path can reach.
        if (!it.key().contains(QLatin1Char('/')))
            FUZZ_CHECK(found == it.value(), it.key());
    }
    // Entries are slices of the package (names may grow as UTF-8 is repaired).
    if (!(choice & 2))
        FUZZ_CHECK(entryBytes <= plain.size() * 3,
                   QStringLiteral("%1 bytes of entries").arg(entryBytes));
    FUZZ_CHECK(isCompleteToolPackage(container, package.id) ==
                   (whole && package.id != 0 && !package.files.isEmpty()),
               QStringLiteral("app %1").arg(package.id));
    return 0;
}
