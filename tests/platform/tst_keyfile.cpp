#include "platform/keyfile.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The one reader of the desktop's key files, which desktop entries, the
// autostart entry and mimeapps.list are all read with.
class KeyFileTest final : public QObject
{
    Q_OBJECT

private slots:
    void values_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("value");

        const QByteArray entry = "[Desktop Entry]\nName=Editor\nExec=edit %F\n";
        QTest::newRow("key") << entry << "Desktop Entry"
                             << "Exec" << true << "edit %F";
        QTest::newRow("missing key") << entry << "Desktop Entry"
                                     << "Icon" << false << "";
        QTest::newRow("missing group") << entry << "Desktop Action New"
                                       << "Exec" << false << "";
        QTest::newRow("group name without brackets only") << entry << "[Desktop Entry]"
                                                          << "Exec" << false << "";
        QTest::newRow("keys of their own group") << QByteArray("[A]\nx=1\n[B]\nx=2\n") << "B"
                                                 << "x" << true << "2";
        QTest::newRow("comments and blank lines")
            << QByteArray("# head\n\n[G]\n# x=commented\n  \t\nx=1\n#x=2\n") << "G"
            << "x" << true << "1";
        QTest::newRow("blanks around line, key and value")
            << QByteArray("  [G]  \n\t x \t= \tone two \t\n") << "G"
            << "x" << true << "one two";
        QTest::newRow("CRLF") << QByteArray("[G]\r\nx=1\r\n") << "G"
                              << "x" << true << "1";
        QTest::newRow("no final line end") << QByteArray("[G]\nx=1") << "G"
                                           << "x" << true << "1";
        QTest::newRow("empty value") << QByteArray("[G]\nx=\n") << "G"
                                     << "x" << true << "";
        QTest::newRow("= in the value") << QByteArray("[G]\nx=a=b\n") << "G"
                                        << "x" << true << "a=b";
        QTest::newRow("[ in the value") << QByteArray("[G]\nx=[y]\n") << "G"
                                        << "x" << true << "[y]";
        QTest::newRow("escapes kept as written") << QByteArray("[G]\nx=a\\sb\\\\c\n") << "G"
                                                 << "x" << true << "a\\sb\\\\c";
        QTest::newRow("first of a repeated key") << QByteArray("[G]\nx=1\nx=2\n") << "G"
                                                 << "x" << true << "1";
        QTest::newRow("group written twice is one")
            << QByteArray("[G]\nx=1\n[H]\ny=0\n[G]\nx=2\ny=3\n") << "G"
            << "y" << true << "3";
        QTest::newRow("first value across a repeated group")
            << QByteArray("[G]\nx=1\n[G]\nx=2\n") << "G"
            << "x" << true << "1";
        QTest::newRow("keys before any group") << QByteArray("x=0\n[G]\ny=1\n") << "G"
                                               << "x" << false << "";
        QTest::newRow("group line without ]") << QByteArray("[G]\nx=1\n[G\ny=2\n") << "G"
                                              << "y" << false << "";
        QTest::newRow("text after ]") << QByteArray("[G] x\ny=2\n") << "G"
                                      << "y" << false << "";
        QTest::newRow("line without =") << QByteArray("[G]\nx\n") << "G"
                                        << "x" << false << "";
        QTest::newRow("no key before =") << QByteArray("[G]\n=1\n") << "G"
                                         << "" << false << "";
        QTest::newRow("localized key is a key of its own")
            << QByteArray("[G]\nName[zh_CN]=音乐\nName=Music\n") << "G"
            << "Name[zh_CN]" << true << "音乐";
        QTest::newRow("case matters") << QByteArray("[G]\nexec=x\n") << "G"
                                      << "Exec" << false << "";
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf[G]\nx=1\n") << "G"
                                         << "x" << true << "1";
        QTest::newRow("not UTF-8 reads as U+FFFD") << QByteArray("[G]\nx=a\xff\n") << "G"
                                                   << "x" << true << "a\uFFFD";
        QTest::newRow("empty file") << QByteArray() << "G"
                                    << "x" << false << "";
    }
    void values()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(bool, found);
        QFETCH(QString, value);
        const platform::KeyFile file = platform::KeyFile::parse(text);
        const QString read = file.value(group, key);
        QCOMPARE(!read.isNull(), found);
        QCOMPARE(read, value);
        const platform::KeyFileGroup* keys = file.group(group);
        if (found) {
            QVERIFY(keys);
            QCOMPARE(keys->value(key), value);
        }
    }

    void utf8_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("ASCII") << QByteArray("[G]\nx=1\n") << true;
        QTest::newRow("Chinese") << QByteArray("[G]\nName=音乐\n") << true;
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf[G]\n") << true;
        QTest::newRow("stray byte") << QByteArray("[G]\nName=\xff\xfe\n") << false;
        QTest::newRow("in a comment") << QByteArray("# \xff\n[G]\n") << false;
        QTest::newRow("truncated at the end") << QByteArray("[G]\nName=\xe4\xb8") << false;
        QTest::newRow("overlong") << QByteArray("[G]\nx=\xc0\xaf\n") << false;
    }
    void utf8()
    {
        QFETCH(QByteArray, text);
        QTEST(platform::KeyFile::parse(text).isUtf8(), "utf8");
    }

    void localized_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("value");
        QTest::newRow("lang_COUNTRY@MODIFIER") << "sr_RS@latin"
                                               << "sr_RS@latin";
        QTest::newRow("lang_COUNTRY") << "sr_RS"
                                      << "sr_RS";
        QTest::newRow("encoding ignored") << "sr_RS.UTF-8"
                                          << "sr_RS";
        QTest::newRow("lang@MODIFIER") << "sr_ME@latin"
                                       << "sr@latin";
        QTest::newRow("lang") << "sr_ME"
                              << "sr";
        QTest::newRow("untranslated") << "de_DE"
                                      << "plain";
        QTest::newRow("no locale") << ""
                                   << "plain";
    }
    void localized()
    {
        QFETCH(QString, locale);
        QFETCH(QString, value);
        const platform::KeyFile file = platform::KeyFile::parse(
            "[G]\nName=plain\nName[sr]=sr\nName[sr@latin]=sr@latin\nName[sr_RS]=sr_RS\n"
            "Name[sr_RS@latin]=sr_RS@latin\nOther[de]=x\n");
        const platform::KeyFileGroup* group = file.group(QStringLiteral("G"));
        QVERIFY(group);
        QCOMPARE(platform::localizedValue(*group, QStringLiteral("Name"), locale), value);
        QVERIFY(platform::localizedValue(*group, QStringLiteral("Other"), QStringLiteral("fr"))
                    .isNull());
    }

    void unescape_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("meant");
        QTest::newRow("plain") << "a b"
                               << "a b";
        QTest::newRow("escapes") << "\\sa\\tb\\nc\\rd\\\\e"
                                 << " a\tb\nc\rd\\e";
        QTest::newRow("others stay for Exec quoting") << "\\\"x\\$"
                                                      << "\\\"x\\$";
        QTest::newRow("backslash pair then s") << "\\\\s"
                                               << "\\s";
        QTest::newRow("lone backslash at the end") << "x\\"
                                                   << "x\\";
    }
    void unescape()
    {
        QFETCH(QString, written);
        QTEST(platform::unescapeKeyFileString(written), "meant");
    }

    void readsFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("mimeapps.list"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Default Applications]\ntext/plain=edit.desktop;\n");
        file.close();
        const auto read = platform::KeyFile::read(path);
        QVERIFY(read);
        QCOMPARE(read->value(QStringLiteral("Default Applications"), QStringLiteral("text/plain")),
                 QStringLiteral("edit.desktop;"));
        QVERIFY(!platform::KeyFile::read(path + QStringLiteral(".missing")));
        QVERIFY(!platform::KeyFile::read(dir.path()));
    }
};

BRIMLET_TEST_GUILESS_MAIN(KeyFileTest)

#include "tst_keyfile.moc"
