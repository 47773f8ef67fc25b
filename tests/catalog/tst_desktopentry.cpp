#include "catalog/desktopentry.h"
#include "core/data/fileio.h"
#include "core/data/paths.h"
#include "platform/autostart.h"
#include "support/fileconditions.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

Q_DECLARE_METATYPE(std::optional<DesktopEntry>)

namespace {

const QString entryPath = QStringLiteral("/apps/x.desktop");

QByteArray entry(const QByteArray& body)
{
    return "[Desktop Entry]\nType=Application\n" + body;
}

} // namespace

class TestDesktopEntry : public QObject
{
    Q_OBJECT
private slots:
    // Outside input of every kind: the entry, or nothing, never a crash.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("command");

        const QByteArray localized = entry("Name=Music\nName[zh]=音乐 (zh)\nName[zh_CN]=音乐\n"
                                           "Exec=music %U\n");
        QTest::newRow("language and country")
            << localized << "zh_CN" << true << "音乐" << QStringList{"music"};
        QTest::newRow("language only")
            << localized << "zh_TW.UTF-8" << true << "音乐 (zh)" << QStringList{"music"};
        QTest::newRow("no translation")
            << localized << "de_DE" << true << "Music" << QStringList{"music"};
        QTest::newRow("modifier") << entry("Name=A\nName[sr@latin]=B\nExec=a\n") << "sr_RS@latin"
                                  << true << "B" << QStringList{"a"};
        QTest::newRow("blanks around =, CRLF, comments")
            << QByteArray("# comment\r\n[Desktop Entry]\r\nType = Application\r\nName = Editor\r\n"
                          "Exec = editor --new\r\n")
            << "" << true << "Editor" << QStringList{"editor", "--new"};
        QTest::newRow("other group first")
            << QByteArray("[Desktop Action New]\nExec=wrong\n[Desktop Entry]\nType=Application\n"
                          "Name=Right\nExec=right\n[Desktop Action X]\nName=Wrong\n")
            << "" << true << "Right" << QStringList{"right"};
        QTest::newRow("first of a repeated key")
            << entry("Name=One\nName=Two\nExec=a\n") << "" << true << "One" << QStringList{"a"};
        QTest::newRow("no display still opens")
            << entry("Name=N\nNoDisplay=true\nExec=n\n") << "" << true << "N" << QStringList{"n"};
        QTest::newRow("unbalanced quotes")
            << entry("Name=Q\nExec=\"q\n") << "" << true << "Q" << QStringList();
        QTest::newRow("unknown field code")
            << entry("Name=Z\nExec=z %z\n") << "" << true << "Z" << QStringList();
        QTest::newRow("percent at the end")
            << entry("Name=P\nExec=p %\n") << "" << true << "P" << QStringList();
        QTest::newRow("no exec") << entry("Name=E\n") << "" << true << "E" << QStringList();
        QTest::newRow("string escapes before quoting")
            << entry("Name=\\sLead\\tTab\nExec=\"/opt/my app/run\" \"a\\\\\\\\b\" x\\sy\n") << ""
            << true << " Lead\tTab" << QStringList{"/opt/my app/run", "a\\b", "x", "y"};

        QTest::newRow("no main group")
            << QByteArray("[Other]\nName=X\nExec=x\n") << "" << false << "" << QStringList();
        QTest::newRow("keys before any group") << QByteArray("Type=Application\nName=X\nExec=x\n")
                                               << "" << false << "" << QStringList();
        QTest::newRow("empty file") << QByteArray() << "" << false << "" << QStringList();
        QTest::newRow("link type") << QByteArray("[Desktop Entry]\nType=Link\nName=L\nURL=x\n")
                                   << "" << false << "" << QStringList();
        QTest::newRow("no type") << QByteArray("[Desktop Entry]\nName=T\nExec=t\n") << "" << false
                                 << "" << QStringList();
        QTest::newRow("hidden") << entry("Name=H\nHidden=true\nExec=h\n") << "" << false << ""
                                << QStringList();
        QTest::newRow("invalid utf-8")
            << entry("Name=\xff\xfe\nExec=x\n") << "" << false << "" << QStringList();
        QTest::newRow("truncated utf-8")
            << entry("Exec=x\nName=\xe4\xb8") << "" << false << "" << QStringList();
        QTest::newRow("over 1 MiB")
            << entry("Name=Big\nExec=big\n" + QByteArray(int(maxDesktopEntrySize), '#')) << ""
            << false << "" << QStringList();
    }
    void parse()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, locale);
        QFETCH(bool, valid);
        QFETCH(QString, name);
        QFETCH(QStringList, command);
        const auto parsed = parseDesktopEntry(text, entryPath, locale);
        QCOMPARE(parsed.has_value(), valid);
        if (!valid)
            return;
        QCOMPARE(parsed->name, name);
        QCOMPARE(parsed->command, command);
    }

    void execValues_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "gedit --new-window" << QStringList{"gedit", "--new-window"}
                               << true;
        QTest::newRow("file codes dropped")
            << "viewer %f %F %u %U" << QStringList{"viewer"} << true;
        QTest::newRow("deprecated codes dropped")
            << "old %d %D %n %N %v %m" << QStringList{"old"} << true;
        QTest::newRow("code inside an argument")
            << "app --file=%f" << QStringList{"app", "--file="} << true;
        QTest::newRow("percent") << "printf 100%%" << QStringList{"printf", "100%"} << true;
        QTest::newRow("icon as two arguments")
            << "app %i" << QStringList{"app", "--icon", "app-icon"} << true;
        QTest::newRow("name and file")
            << "app --title=%c %k" << QStringList{"app", "--title=The App", "/apps/x.desktop"}
            << true;
        QTest::newRow("quotes") << "\"/opt/My App/bin\" \"a \\\"b\\\" \\$c \\`d\\` \\\\e\""
                                << QStringList{"/opt/My App/bin", "a \"b\" $c `d` \\e"} << true;
        QTest::newRow("empty quoted argument")
            << "app \"\" x" << QStringList{"app", "", "x"} << true;
        QTest::newRow("quotes inside a word")
            << "app --name=\"A B\"" << QStringList{"app", "--name=A B"} << true;
        QTest::newRow("shell text stays one argument")
            << "sh -c \"echo $(id); rm x\"" << QStringList{"sh", "-c", "echo $(id); rm x"} << true;
        QTest::newRow("unbalanced") << "app \"x" << QStringList() << false;
        QTest::newRow("unknown code") << "app %x" << QStringList() << false;
        QTest::newRow("only a field code") << "%f" << QStringList() << false;
        QTest::newRow("empty") << "" << QStringList() << false;
        QTest::newRow("blank") << "  \t " << QStringList() << false;
    }
    void execValues()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, args);
        QFETCH(bool, valid);
        const auto parsed =
            parseExecValue(exec, QStringLiteral("The App"), QStringLiteral("app-icon"), entryPath);
        QCOMPARE(parsed.has_value(), valid);
        if (valid)
            QCOMPARE(*parsed, args);
    }

    // What we write reads back as what was meant, whatever the name and the
    // program path hold.
    void shortcutTextRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("program");
        QTest::newRow("plain") << "Notes"
                               << "/usr/bin/brimlet";
        QTest::newRow("needs escapes") << " Lead\\ing\nNew\tline"
                                       << "/opt/My Tools/brim$let";
        QTest::newRow("percent and quotes") << "100% \"sure\""
                                            << "/opt/100%/b\"r`l\\et";
        QTest::newRow("hanzi") << "便签"
                               << "/home/用户/brimlet";
    }
    void shortcutTextRoundTrip()
    {
        QFETCH(QString, name);
        QFETCH(QString, program);
        const QString appId = QStringLiteral("--appid=t0K%n");
        const QByteArray text =
            desktopEntryText(name, platform::execLine(program, {appId}), QStringLiteral("/i.png"));
        const auto parsed = parseDesktopEntry(text, entryPath, QStringLiteral("en_US"));
        QVERIFY(parsed);
        QCOMPARE(parsed->name, name);
        QCOMPARE(parsed->icon, QStringLiteral("/i.png"));
        QCOMPARE(parsed->command, QStringList({program, appId}));
        QVERIFY(!parsed->terminal);
    }

    void shortcutText()
    {
        QCOMPARE(desktopEntryText(QStringLiteral("My \"Notes\"\\2"),
                                  platform::execLine(QStringLiteral("/opt/b b/brimlet"),
                                                     {QStringLiteral("--appid=abc")}),
                                  QStringLiteral("/h/.Brimlet/lnk/abc.png")),
                 QByteArray("[Desktop Entry]\nType=Application\nName=My \"Notes\"\\\\2\n"
                            "Exec=\"/opt/b b/brimlet\" --appid=abc\n"
                            "Icon=/h/.Brimlet/lnk/abc.png\nTerminal=false\n"));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "Notes"
                               << "Notes";
        QTest::newRow("slash") << "A/B"
                               << "A_B";
        QTest::newRow("climbing out") << "../../etc/passwd"
                                      << "_._etc_passwd";
        QTest::newRow("dots only") << ".."
                                   << "2005";
        QTest::newRow("leading dot") << ".hidden"
                                     << "hidden";
        QTest::newRow("control characters") << "a\x01"
                                               "b\nc\x7f"
                                            << "abc";
        QTest::newRow("blanks") << "  Tool  "
                                << "Tool";
        QTest::newRow("empty") << ""
                               << "2005";
        QTest::newRow("inner dots kept") << "v1.2 tool"
                                         << "v1.2 tool";
    }
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QCOMPARE(shortcutFileName(name, QStringLiteral("2005")), file);
    }

    void longNamesFitTheFileSystem()
    {
        const QString name = QString::fromUtf8("😀便").repeated(200);
        const QString file = shortcutFileName(name, QStringLiteral("x"));
        QVERIFY(file.toUtf8().size() + 8 <= 255);
        QVERIFY(!file.isEmpty());
        QVERIFY(!file.at(file.size() - 1).isHighSurrogate());
        QVERIFY(name.startsWith(file));
    }

    void writeAndReadFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("menu/sub/Notes.desktop"));
        const QByteArray text = desktopEntryText(
            QStringLiteral("Notes"), platform::execLine(QStringLiteral("/bin/b"), {}), QString());
        QVERIFY(writeDesktopEntry(path, text));
        QCOMPARE(readFile(path), text);
        QVERIFY(QFile::permissions(path) & QFile::ExeOwner);
        QVERIFY(QFile::permissions(path) & QFile::ExeOther);
        const auto read = readDesktopEntry(path, QStringLiteral("en"));
        QVERIFY(read);
        QCOMPARE(read->command, QStringList{QStringLiteral("/bin/b")});

        // A folder in the way refuses the write.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("taken.desktop"))));
        QVERIFY(!writeDesktopEntry(dir.filePath(QStringLiteral("taken.desktop")), text));
        QVERIFY(!readDesktopEntry(dir.filePath(QStringLiteral("missing.desktop"))));

        const QString big = dir.filePath(QStringLiteral("big.desktop"));
        QVERIFY(writeFile(entry("Name=Big\nExec=big\n") + QByteArray(int(maxDesktopEntrySize), ' '),
                          big));
        QVERIFY(!readDesktopEntry(big));
    }

    // A full disk: refused, and the shortcut there stays whole and runnable.
    void fullDiskKeepsTheShortcut()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray text = desktopEntryText(
            QStringLiteral("Notes"), platform::execLine(QStringLiteral("/bin/b"), {}), QString());
        const testsupport::FullDisk disk(dir.path(), {{QStringLiteral("Notes.desktop"), text}});
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        QVERIFY(disk.full());
        const QString path = dir.filePath(QStringLiteral("Notes.desktop"));
        QVERIFY(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Notes.desktop write failed"));
        QVERIFY(!writeDesktopEntry(path, desktopEntryText(QStringLiteral("Notes 2"),
                                                          QStringLiteral("/bin/c"), QString())));
        QCOMPARE(readFile(path), text);
        QVERIFY(QFile::permissions(path) & QFile::ExeOwner);
    }
};

BRIMLET_TEST_GUILESS_MAIN(TestDesktopEntry)

#include "tst_desktopentry.moc"
