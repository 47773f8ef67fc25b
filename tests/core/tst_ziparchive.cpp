#include "core/data/ziparchive.h"

#include "support/owntime.h"
#include "support/testenvironment.h"
#include "support/zipwriter.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <quazip/quacrc32.h>

#include <functional>

using testsupport::writeZip;
using Entry = testsupport::ZipEntry;

using Entries = QList<Entry>;
Q_DECLARE_METATYPE(Entries)

namespace {

void put16(QByteArray& bytes, int at, quint32 value)
{
    bytes[at] = char(value);
    bytes[at + 1] = char(value >> 8);
}

void put32(QByteArray& bytes, int at, quint32 value)
{
    put16(bytes, at, value);
    put16(bytes, at + 2, value >> 16);
}

QByteArray le16(quint32 value)
{
    QByteArray bytes(2, '\0');
    put16(bytes, 0, value);
    return bytes;
}

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    put32(bytes, 0, value);
    return bytes;
}

QByteArray le64(quint64 value)
{
    return le32(quint32(value)) + le32(quint32(value >> 32));
}

// An archive of stored entries laid out by hand, and where its records lie,
// for damaging one field at a time.
struct RawZip
{
    QByteArray bytes;
    QList<int> local;   // offsets of the local headers
    QList<int> central; // offsets of the directory entries
    int locator = -1;   // the zip64 locator, when there is one
    int end = 0;        // the end record
};

struct RawEntry
{
    QByteArray name;
    QByteArray data;
    QByteArray centralExtra;
};

RawZip rawZip(const QList<RawEntry>& entries, bool zip64 = false,
              const QByteArray& comment = QByteArray())
{
    RawZip zip;
    QByteArray directory;
    QList<int> centralInDirectory;
    for (const RawEntry& e : entries) {
        const quint32 crc = QuaCrc32().calculate(e.data);
        const int offset = zip.bytes.size();
        zip.local.append(offset);
        zip.bytes += le32(0x04034b50) + le16(10) + le16(0) + le16(0) + le32(0) + le32(crc) +
                     le32(quint32(e.data.size())) + le32(quint32(e.data.size())) +
                     le16(quint32(e.name.size())) + le16(0) + e.name + e.data;
        centralInDirectory.append(directory.size());
        directory += le32(0x02014b50) + le16(0x031e) + le16(10) + le16(0) + le16(0) + le32(0) +
                     le32(crc) + le32(quint32(e.data.size())) + le32(quint32(e.data.size())) +
                     le16(quint32(e.name.size())) + le16(quint32(e.centralExtra.size())) + le16(0) +
                     le16(0) + le16(0) + le32(0100644u << 16) + le32(quint32(offset)) + e.name +
                     e.centralExtra;
    }
    const int directoryOffset = zip.bytes.size();
    for (const int at : centralInDirectory)
        zip.central.append(directoryOffset + at);
    zip.bytes += directory;
    const quint32 count = quint32(entries.size());
    if (zip64) {
        const int record = zip.bytes.size();
        zip.bytes += le32(0x06064b50) + le64(44) + le16(45) + le16(45) + le32(0) + le32(0) +
                     le64(count) + le64(count) + le64(quint64(directory.size())) +
                     le64(quint64(directoryOffset));
        zip.locator = zip.bytes.size();
        zip.bytes += le32(0x07064b50) + le32(0) + le64(quint64(record)) + le32(1);
    }
    zip.end = zip.bytes.size();
    zip.bytes += le32(0x06054b50) + le16(0) + le16(0) + le16(zip64 ? 0xFFFF : count) +
                 le16(zip64 ? 0xFFFF : count) +
                 le32(zip64 ? 0xFFFFFFFFu : quint32(directory.size())) +
                 le32(zip64 ? 0xFFFFFFFFu : quint32(directoryOffset)) +
                 le16(quint32(comment.size())) + comment;
    return zip;
}

QString writeBytes(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath("patch.zip");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace

class TestZipArchive : public QObject
{
    Q_OBJECT

private slots:
    void unpacksGoodArchive()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath("patch.zip");
        QVERIFY(writeZip(
            zip, {{"brimlet", "#!/bin/sh\n", 0100755}, {"lib/", {}, 040755}, {"lib/a.so", "abc"}}));
        QString error;
        QVERIFY2(extractZipChecked(zip, dir.filePath("out"), &error), qPrintable(error));
        QFile a(dir.filePath("out/lib/a.so"));
        QVERIFY(a.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), QByteArray("abc"));
        QVERIFY(QFileInfo(dir.filePath("out/brimlet")).isExecutable());
    }

    // A bad entry anywhere, even last, refuses the archive before the good
    // entries ahead of it are unpacked.
    void refusesBadArchive_data()
    {
        QTest::addColumn<Entries>("entries");
        const Entry good{"ok.txt", "fine"};
        QTest::newRow("absolute") << Entries{good, {"/etc/evil", "x"}};
        QTest::newRow("drive") << Entries{good, {"C:/evil", "x"}};
        QTest::newRow("parent") << Entries{good, {"lib/../../evil", "x"}};
        QTest::newRow("backslash parent") << Entries{good, {"..\\evil", "x"}};
        // Qt reads a path that begins with ':' as a resource and takes it as
        // absolute; cleaning the name drops a leading "./".
        QTest::newRow("resource folder") << Entries{good, {":made-by-update/", {}, 040755}};
        QTest::newRow("resource file") << Entries{good, {":in/payload.txt", "x"}};
        QTest::newRow("resource after ./") << Entries{good, {"./:x/", {}, 040755}};
        QTest::newRow("link") << Entries{good, {"lib.so", "/etc/passwd", 0120777}};
        QTest::newRow("duplicate") << Entries{good, {"a", "1"}, {"./a", "2"}};
        // Over the limit the test sets (2 MB) once unpacked, by declared size.
        QTest::newRow("bomb") << Entries{good, {"zeros", QByteArray(3 << 20, '\0')}};
    }
    void refusesBadArchive()
    {
        QFETCH(Entries, entries);
        QTemporaryDir dir;
        const QString zip = dir.filePath("patch.zip");
        QVERIFY(writeZip(zip, entries));
        // A name read as a path of its own lands in the current folder.
        const QTemporaryDir current;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(current.path()));
        const auto restore = qScopeGuard([&before] { QDir::setCurrent(before); });
        QString error;
        QVERIFY(!extractZipChecked(zip, dir.filePath("out"), &error, 2 << 20));
        QVERIFY(!error.isEmpty());
        QCOMPARE(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{"patch.zip"});
        QCOMPARE(
            QDir(current.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
    }

    // Qt opens a path only up to a NUL in it: the entry would be written under
    // another name than its own, past the check for duplicates.
    void refusesNulInName()
    {
        QTemporaryDir dir;
        const QString path = writeBytes(
            dir, rawZip({{"a.so", "1", {}}, {QByteArray("a.so\0.txt", 9), "2", {}}}).bytes);
        QString error;
        QVERIFY(!extractZipChecked(path, dir.filePath("out"), &error));
        QVERIFY2(error.startsWith(QLatin1String("unsafe entry name")), qPrintable(error));
        QVERIFY(!QFileInfo::exists(dir.filePath("out")));
    }

    void refusesDamagedFile_data()
    {
        QTest::addColumn<int>("keep"); // bytes of a good archive kept; -1: not a zip at all
        QTest::newRow("not a zip") << -1;
        QTest::newRow("empty") << 0;
        QTest::newRow("cut in the entries") << 60;
        QTest::newRow("cut before the directory") << 200;
    }
    void refusesDamagedFile()
    {
        QFETCH(int, keep);
        QTemporaryDir dir;
        const QString zip = dir.filePath("patch.zip");
        QByteArray random;
        for (int i = 0; i < 4000; ++i)
            random.append(char((i * 7919) % 251));
        QVERIFY(writeZip(zip, {{"a.bin", random}, {"b.bin", random}}));
        QFile file(zip);
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (keep < 0) {
            file.resize(0);
            file.write("this is plain text, not an archive");
        } else {
            file.resize(keep);
        }
        file.close();
        QString error;
        QVERIFY(!extractZipChecked(zip, dir.filePath("out"), &error));
        QVERIFY(!QFileInfo::exists(dir.filePath("out")));
    }

    // Archives of real writers, and stored ones with a comment or zip64
    // records: their headers agree, and they unpack.
    void consistentArchives_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTemporaryDir dir;
        const auto written = [&dir](const Entries& entries, bool zip64) {
            const QString path = dir.filePath("w.zip");
            QFile::remove(path);
            if (!writeZip(path, entries, zip64))
                return QByteArray();
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const Entries files{{"brimlet", "#!/bin/sh\n", 0100755},
                            {"lib/", {}, 040755},
                            {"lib/a.so", QByteArray(5000, 'a')}};
        QTest::newRow("written") << written(files, false);
        QTest::newRow("written, zip64") << written(files, true);
        const QList<RawEntry> raw{{"a.txt", "one", {}}, {"b.txt", "two", {}}};
        QTest::newRow("stored, comment") << rawZip(raw, false, "made by hand").bytes;
        QTest::newRow("stored, zip64 records") << rawZip(raw, true).bytes;
        RawZip sizes64 = rawZip({{"a.txt", "one", le16(1) + le16(16) + le64(3) + le64(3)}});
        put32(sizes64.bytes, sizes64.central[0] + 20, 0xFFFFFFFFu);
        put32(sizes64.bytes, sizes64.central[0] + 24, 0xFFFFFFFFu);
        QTest::newRow("stored, sizes in a zip64 field") << sizes64.bytes;
    }
    void consistentArchives()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!bytes.isEmpty());
        QTemporaryDir dir;
        const QString path = writeBytes(dir, bytes);
        QString error;
        QVERIFY2(zipHeadersConsistent(path, &error), qPrintable(error));
        QVERIFY2(extractZipChecked(path, dir.filePath("out"), &error), qPrintable(error));
    }

    // Each field that disagrees with the file or another record refuses the
    // archive from its headers, at once, and nothing is unpacked.
    void inconsistentHeaders_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QList<RawEntry> one{{"a.txt", "one", {}}};
        const QList<RawEntry> two{{"a.txt", "one", {}}, {"b.txt", "two", {}}};
        const auto damaged = [](RawZip zip, const std::function<void(RawZip&)>& damage) {
            damage(zip);
            return zip.bytes;
        };

        QTest::newRow("extra and comment lengths 0xFFFF") << damaged(rawZip(one), [](RawZip& z) {
            put16(z.bytes, z.central[0] + 30, 0xFFFF);
            put16(z.bytes, z.end + 20, 0xFFFF);
        });
        QTest::newRow("extra past the directory")
            << damaged(rawZip(one), [](RawZip& z) { put16(z.bytes, z.central[0] + 30, 0xFFFF); });
        QTest::newRow("entry comment past the directory")
            << damaged(rawZip(one), [](RawZip& z) { put16(z.bytes, z.central[0] + 32, 0xFFFF); });
        QTest::newRow("name past the directory")
            << damaged(rawZip(one), [](RawZip& z) { put16(z.bytes, z.central[0] + 28, 0x4000); });
        QTest::newRow("comment short of the end") << rawZip(one).bytes + "trailing";
        QTest::newRow("one entry more than there are") << damaged(rawZip(two), [](RawZip& z) {
            put16(z.bytes, z.end + 8, 3);
            put16(z.bytes, z.end + 10, 3);
        });
        QTest::newRow("one entry fewer than there are") << damaged(rawZip(two), [](RawZip& z) {
            put16(z.bytes, z.end + 8, 1);
            put16(z.bytes, z.end + 10, 1);
        });
        QTest::newRow("counts disagree")
            << damaged(rawZip(two), [](RawZip& z) { put16(z.bytes, z.end + 8, 1); });
        QTest::newRow("several disks")
            << damaged(rawZip(one), [](RawZip& z) { put16(z.bytes, z.end + 4, 1); });
        QTest::newRow("directory offset off by one") << damaged(
            rawZip(one), [](RawZip& z) { put32(z.bytes, z.end + 16, quint32(z.central[0] + 1)); });
        QTest::newRow("directory size past the end record")
            << damaged(rawZip(one), [](RawZip& z) { put32(z.bytes, z.end + 12, 0x7FFFFFFF); });
        QTest::newRow("extra block past its entry")
            << rawZip({{"a.txt", "one", le16(0x5455) + le16(9) + "x"}}).bytes;
        QTest::newRow("zip64 field missing")
            << damaged(rawZip({{"a.txt", "one", le16(1) + le16(0)}}),
                       [](RawZip& z) { put32(z.bytes, z.central[0] + 20, 0xFFFFFFFFu); });
        QTest::newRow("local header in the directory") << damaged(rawZip(one), [](RawZip& z) {
            put32(z.bytes, z.central[0] + 42, quint32(z.central[0]));
        });
        QTest::newRow("no local header there")
            << damaged(rawZip(one), [](RawZip& z) { put32(z.bytes, z.central[0] + 42, 1); });
        QTest::newRow("local extra past the directory")
            << damaged(rawZip(one), [](RawZip& z) { put16(z.bytes, z.local[0] + 28, 0xFFFF); });
        QTest::newRow("local name of another length")
            << damaged(rawZip(one), [](RawZip& z) { put16(z.bytes, z.local[0] + 26, 6); });
        QTest::newRow("data past the directory")
            << damaged(rawZip(one), [](RawZip& z) { put32(z.bytes, z.central[0] + 20, 5000); });
        QTest::newRow("two entries share bytes")
            << damaged(rawZip(two), [](RawZip& z) { put32(z.bytes, z.central[1] + 42, 0); });
        QTest::newRow("zip64 record out of range") << damaged(rawZip(two, true), [](RawZip& z) {
            put32(z.bytes, z.locator + 8, quint32(z.bytes.size()));
        });
        QTest::newRow("zip64 count past the directory")
            << damaged(rawZip(two, true), [](RawZip& z) {
                   const int record =
                       int(qFromLittleEndian<quint32>(z.bytes.constData() + z.locator + 8));
                   put32(z.bytes, record + 24, 1000000);
                   put32(z.bytes, record + 32, 1000000);
               });
    }
    void inconsistentHeaders()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = writeBytes(dir, bytes);
        QString error;
        QVERIFY(!zipHeadersConsistent(path, &error));
        QVERIFY2(error.startsWith(QLatin1String("inconsistent archive headers")),
                 qPrintable(error));

        // The zip library took half a second and more for some of these
        // (six under the sanitizers); from the headers it is a moment.
        const testsupport::OwnTime timer;
        error.clear();
        QVERIFY(!extractZipChecked(path, dir.filePath("out"), &error));
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath("out")));
    }
};

BRIMLET_TEST_GUILESS_MAIN(TestZipArchive)
#include "tst_ziparchive.moc"
