#include "core/ziparchive.h"

#include "support/testenvironment.h"
#include "support/zipwriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::writeZip;
using Entry = testsupport::ZipEntry;

using Entries = QList<Entry>;
Q_DECLARE_METATYPE(Entries)

class TestZipArchive : public QObject
{
    Q_OBJECT

private slots:
    void unpacksGoodArchive()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath("patch.zip");
        QVERIFY(writeZip(zip, {{"brimlet", "#!/bin/sh\n", 0100755},
                               {"lib/", {}, 040755},
                               {"lib/a.so", "abc"}}));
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
        QString error;
        QVERIFY(!extractZipChecked(zip, dir.filePath("out"), &error, 2 << 20));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath("out")));
        QVERIFY(!QFileInfo::exists(dir.filePath("etc/evil")));
        QVERIFY(!QFileInfo::exists(dir.filePath("evil")));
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
};

BRIMLET_TEST_GUILESS_MAIN(TestZipArchive)
#include "tst_ziparchive.moc"
