// Update archives: checked, then unpacked into a folder of their own.

#include "fuzzsupport.h"

#include "core/data/ziparchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace {

// A folder of this process under TMPDIR, holding the archive and what it
// unpacks to; removed at exit.
QString& workFolder()
{
    static QString folder;
    return folder;
}

void removeWorkFolder()
{
    QDir(workFolder()).removeRecursively();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    workFolder() = QDir::temp().filePath(
        QStringLiteral("brimlet-fuzz-zip-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(workFolder());
    std::atexit(removeWorkFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QDir work(workFolder());
    const QString zipPath = work.filePath(QStringLiteral("update.zip"));
    const QString folder = work.filePath(QStringLiteral("unpacked"));
    {
        QFile file(zipPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            fuzz::fail("cannot write the archive", zipPath);
    }

    QString error;
    const bool unpacked = extractZipChecked(zipPath, folder, &error, 64 * 1024);

    // Nothing lands beside the folder, nothing in it is a link, and a refused
    // archive leaves no file behind.
    const QStringList beside =
        work.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : beside)
        FUZZ_CHECK(name == QLatin1String("update.zip") || name == QLatin1String("unpacked"),
                   QStringLiteral("unpacked beside the folder: ") + name);
    qint64 total = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        FUZZ_CHECK(!info.isSymLink(), QStringLiteral("a link: ") + info.filePath());
        FUZZ_CHECK(unpacked || info.isDir(),
                   QStringLiteral("refused (%1) but left %2").arg(error, info.filePath()));
        total += info.isFile() ? info.size() : 0;
    }
    FUZZ_CHECK(total <= 64 * 1024, QStringLiteral("%1 bytes unpacked").arg(total));
    FUZZ_CHECK(unpacked || !error.isEmpty(), QStringLiteral("refused without a reason"));
    QDir(folder).removeRecursively();
    return 0;
}
