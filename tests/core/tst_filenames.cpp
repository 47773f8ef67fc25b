#include "core/data/filenames.h"

#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

class TestFileNames : public QObject
{
    Q_OBJECT

private slots:
    // Every name comes back as the bytes it was made of; UTF-8 reads as it
    // always did, and each other byte shows as one replacement character.
    void namesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ascii") << QByteArray("notes.txt") << QStringLiteral("notes.txt");
        QTest::newRow("utf-8") << QByteArray("\xe6\x8a\xa5\xe5\x91\x8a \xf0\x9f\x93\x84.txt")
                               << QStringLiteral("报告 📄.txt");
        QTest::newRow("a real replacement character") << QByteArray("a\xef\xbf\xbd"
                                                                    "b")
                                                      << QStringLiteral("a\uFFFDb");
        QTest::newRow("bytes that are never UTF-8")
            << QByteArray("qqbad\xff\xfe.txt") << QStringLiteral("qqbad\uFFFD\uFFFD.txt");
        QTest::newRow("latin-1, one at the end")
            << QByteArray("R\xe9sum\xe9") << QStringLiteral("R\uFFFDsum\uFFFD");
        QTest::newRow("sequence cut short") << QByteArray("caf\xc3") << QStringLiteral("caf\uFFFD");
        QTest::newRow("lone continuation") << QByteArray("\x80x") << QStringLiteral("\uFFFDx");
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf"
                                                      "b")
                                        << QStringLiteral("a\uFFFD\uFFFDb");
        // Decoded, an overlong form would name another file, or a folder.
        QTest::newRow("overlong slash, three bytes") << QByteArray("a\xe0\x80\xaf"
                                                                   "b")
                                                     << QStringLiteral("a\uFFFD\uFFFD\uFFFDb");
        QTest::newRow("overlong U+07FF, three bytes")
            << QByteArray("\xe0\x9f\xbf") << QStringLiteral("\uFFFD\uFFFD\uFFFD");
        QTest::newRow("overlong U+FFFF, four bytes")
            << QByteArray("\xf0\x8f\xbf\xbf") << QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD");
        QTest::newRow("encoded surrogate")
            << QByteArray("\xed\xb3\xbf") << QStringLiteral("\uFFFD\uFFFD\uFFFD");
        QTest::newRow("past U+10FFFF")
            << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD");
        QTest::newRow("byte order mark first")
            << QByteArray("\xef\xbb\xbfname") << QStringLiteral("\uFEFFname");
    }
    void namesRoundTrip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        const QString name = QFile::decodeName(bytes);
        QCOMPARE(QFile::encodeName(name), bytes);
        QCOMPARE(QString::fromLocal8Bit(bytes).toLocal8Bit(), bytes);
        QCOMPARE(displayFileName(name), shown);
        QCOMPARE(hasKeptBytes(name),
                 shown.contains(QChar::ReplacementCharacter) && !bytes.contains("\xef\xbf\xbd"));
    }

    // A surrogate pair whose low half lies in the kept range is a character.
    void pairsAreCharacters()
    {
        const QString pair = QString::fromUtf8("\xf0\x90\x83\xbf"); // U+100FF: D800 DCFF
        QCOMPARE(pair.size(), 2);
        QVERIFY(!hasKeptBytes(pair));
        QCOMPARE(QFile::encodeName(pair), QByteArray("\xf0\x90\x83\xbf"));
        QCOMPARE(displayFileName(pair), pair);
    }

    // Qt lists such a file and reaches it by the path it gives.
    void listedAndReachable()
    {
        QTemporaryDir dir;
        const QByteArray name = "qqbad\xff\xfe.txt";
        const int fd = ::open((QFile::encodeName(dir.path()) + '/' + name).constData(),
                              O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "hello", 5), ssize_t(5));
        ::close(fd);
        const QFileInfoList listed = QDir(dir.path()).entryInfoList(QDir::Files);
        QCOMPARE(listed.size(), 1);
        QVERIFY(listed.first().exists());
        QFile file(listed.first().filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("hello"));
    }
};

BRIMLET_TEST_GUILESS_MAIN(TestFileNames)
#include "tst_filenames.moc"
