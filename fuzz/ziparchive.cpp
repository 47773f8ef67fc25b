// Update archives: checked, then unpacked into a folder of their own.

#include "fuzzsupport.h"

#include "core/data/ziparchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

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

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// The process's current folder and what it held at the start: a name Qt
// reads as a path of its own (":x" is a resource, taken as absolute) lands
// there.
QString& currentFolder()
{
    static QString folder;
    return folder;
}

QSet<QString>& currentAtStart()
{
    static QSet<QString> names;
    return names;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    workFolder() = QDir::temp().filePath(
        QStringLiteral("brimlet-fuzz-zip-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(workFolder());
    std::atexit(removeWorkFolder);
    currentFolder() = QDir::currentPath();
    const QStringList names = entriesOf(currentFolder());
    currentAtStart() = QSet<QString>(names.begin(), names.end());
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

    // Nothing lands beside the folder or in the current folder, nothing in
    // it is a link, and a refused archive leaves no file behind.
    for (const QString& name : entriesOf(workFolder()))
        FUZZ_CHECK(name == QLatin1String("update.zip") || name == QLatin1String("unpacked"),
                   QStringLiteral("unpacked beside the folder: ") + name);
    for (const QString& name : entriesOf(currentFolder()))
        FUZZ_CHECK(
            currentAtStart().contains(name),
            QStringLiteral("unpacked into the current folder %1: %2").arg(currentFolder(), name));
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
