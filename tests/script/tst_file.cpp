#include "core/data/translations.h"
#include "script/objects/file.h"
#include "scripttools.h"
#include "support/fileconditions.h"
#include "support/loopwatchdog.h"
#include "support/showndialogs.h"
#include "support/testenvironment.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace scripttest;

namespace {

// Every file below `root`, relative, sorted; hidden ones included.
QStringList treeOf(const QString& root)
{
    QStringList files;
    const QDir base(root);
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << base.relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

class TestFile final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void namesOfTheObjectsFile();
    void constructors();
    void pathTexts_data();
    void pathTexts();
    void urls_data();
    void urls();

    void listing();
    void copying();
    void renaming();
    void deleting();
    void links();
    void readOnlyFolder();

    void digests_data();
    void digests();
    void digestOfFiles();
    void times();

    void runAdminAsksFirst();
    void fromScript();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFile::initTestCase()
{
    loadFallbackLanguageTable(QStringLiteral(":res/lang/lang_en.json"));
}

void TestFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFile::cleanup()
{
    QDirIterator it(m_dir->path(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::setPermissions(it.next(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_dir.reset();
}

void TestFile::namesOfTheObjectsFile()
{
    const QString name = path(QStringLiteral("sub/a.tar.gz"));
    QVERIFY(writeBytes(name, "12345"));
    File file(name);
    QCOMPARE(file.objectName(), QStringLiteral("File"));
    QCOMPARE(file.getName(), QStringLiteral("a.tar.gz"));
    QCOMPARE(file.getPath(), name);
    QCOMPARE(file.getBaseName(), QStringLiteral("a"));
    QCOMPARE(file.getFullBaseName(), QStringLiteral("a.tar"));
    QCOMPARE(file.getFormat(), QStringLiteral("gz"));
    QCOMPARE(file.getSuffix(), QStringLiteral("gz"));
    QCOMPARE(file.getFullFormat(), QStringLiteral("tar.gz"));
    QCOMPARE(file.getFullSuffix(), QStringLiteral("tar.gz"));
    QCOMPARE(file.getBundleName(), QString());
    QCOMPARE(file.getDir(), path(QStringLiteral("sub")));
    QCOMPARE(file.upDir(), m_dir->path());
    QCOMPARE(file.size(), 5);
    QVERIFY(file.isFile());
    QVERIFY(!file.isDir());
    QVERIFY(file.exists());
    QCOMPARE(file.readAll(), QByteArray("12345"));

    // A relative name is taken in the working folder.
    File relative(QStringLiteral("plain.txt"));
    QCOMPARE(relative.getPath(), QDir::current().absoluteFilePath(QStringLiteral("plain.txt")));

    // No such file: empty results, never a crash.
    File missing(path(QStringLiteral("missing")));
    QVERIFY(!missing.exists());
    QCOMPARE(missing.size(), 0);
    QCOMPARE(missing.readAll(), QByteArray());
    QCOMPARE(missing.count(), 0u);
    QCOMPARE(missing.get(0), QString());
    QCOMPARE(missing.getInfo(QStringLiteral("md5")), QByteArray());
    File none;
    QCOMPARE(none.count(), 0u);
    QCOMPARE(none.get(0), QString());
    QVERIFY(!none.removeRecursively()); // never the working folder
    QVERIFY(QDir::current().exists());
    const QPixmap icon = File(m_dir->path()).getIcon();
    QVERIFY(icon.width() <= 1024 && icon.height() <= 1024);
}

void TestFile::constructors()
{
    QCOMPARE(File(QStringLiteral("file:///home/a.txt")).fileName(), QStringLiteral("/home/a.txt"));
    QCOMPARE(File(QStringLiteral("file:///C:/a.txt")).fileName(), QStringLiteral("/C:/a.txt"));
    QCOMPARE(File(QStringLiteral("/plain")).fileName(), QStringLiteral("/plain"));
    QCOMPARE(File(QStringLiteral("FILE:///x")).fileName(), QStringLiteral("FILE:///x"));
    File named(QStringLiteral("a"));
    named.setFileName(QStringLiteral("file:///C:/a.txt")); // as given
    QCOMPARE(named.fileName(), QStringLiteral("file:///C:/a.txt"));

    QObject owner;
    File child(QStringLiteral("file:///x"), &owner);
    QCOMPARE(child.parent(), &owner);
    QCOMPARE(child.fileName(), QStringLiteral("/x"));
    // A File passed alone is copied, not made the parent.
    File copy(static_cast<QObject*>(&child));
    QCOMPARE(copy.fileName(), QStringLiteral("/x"));
    QCOMPARE(copy.parent(), nullptr);
}

void TestFile::pathTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("baseNameOfName");
    QTest::addColumn<QString>("withoutSeparator");

    QTest::newRow("windows folder") << "C:\\a\\b\\"
                                    << "b"
                                    << "C:\\a\\b\\"
                                    << "C:\\a\\b";
    QTest::newRow("mixed") << "C:/a\\b"
                           << "a\\b"
                           << "C:/a\\b"
                           << "C:/a\\b";
    QTest::newRow("bare") << "name.txt"
                          << "name.txt"
                          << "name"
                          << "name.txt";
    QTest::newRow("tar") << "/x/a.tar.gz"
                         << "a.tar.gz"
                         << "/x/a"
                         << "/x/a.tar.gz";
    QTest::newRow("folder") << "/x/y/"
                            << "y"
                            << "/x/y/"
                            << "/x/y";
    QTest::newRow("dot file") << ".profile"
                              << ".profile"
                              << ".profile"
                              << ".profile";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "";
    QTest::newRow("root") << "/"
                          << ""
                          << "/"
                          << "/";
    QTest::newRow("one character") << "\\"
                                   << ""
                                   << "\\"
                                   << "\\";
}

void TestFile::pathTexts()
{
    QFETCH(QString, text);
    QTEST(File::getName(text), "name");
    QTEST(File::getDisplayName(text), "name");
    QTEST(File::getBaseNameOfName(text), "baseNameOfName");
    QTEST(File::getPathWithNoSeparator(text), "withoutSeparator");
}

void TestFile::urls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fromText");
    QTest::addColumn<QString>("fromUrl");

    // A local file URL keeps its leading "/"; nothing is decoded in a text.
    QTest::newRow("local") << "file:///home/a"
                           << "/home/a"
                           << "/home/a";
    QTest::newRow("server") << "file://server/x"
                            << "server/x"
                            << "//server/x";
    QTest::newRow("folder") << "file:///tmp/d/"
                            << "/tmp/d/"
                            << "/tmp/d";
    QTest::newRow("root") << "file:///"
                          << "/"
                          << "/";
    QTest::newRow("percent") << "file:///a%20b"
                             << "/a%20b"
                             << "/a b";
    QTest::newRow("upper case") << "FILE:///x"
                                << "FILE:///x"
                                << "/x";
    QTest::newRow("web") << "https://example.org/a"
                         << "https://example.org/a"
                         << "";
    QTest::newRow("path") << "/plain/path"
                          << "/plain/path"
                          << "";
}

void TestFile::urls()
{
    QFETCH(QString, text);
    QTEST(File::getPath(text), "fromText");
    QTEST(File::getPath(QUrl(text)), "fromUrl");
}

void TestFile::listing()
{
    QVERIFY(writeBytes(path(QStringLiteral("list/b.txt")), "b"));
    QVERIFY(writeBytes(path(QStringLiteral("list/A.txt")), "a"));
    QVERIFY(writeBytes(path(QStringLiteral("list/.hidden")), "h"));
    QVERIFY(QDir().mkpath(path(QStringLiteral("list/c"))));
    File folder(path(QStringLiteral("list")));
    QVERIFY(folder.isDir());
    // Sorted without case, "." and ".." included, hidden entries left out.
    QCOMPARE(folder.count(), 5u);
    QStringList names;
    for (int i = 0; i < int(folder.count()); ++i)
        names << folder.get(i);
    QCOMPARE(names, QStringList({".", "..", "A.txt", "b.txt", "c"}));
    QCOMPARE(folder.get(-1), QString());
    QCOMPARE(folder.get(5), QString());
    QCOMPARE(File(path(QStringLiteral("list/b.txt"))).count(), 0u); // a file has no entries
    QVERIFY(folder.removeRecursively());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("list"))));
}

void TestFile::copying()
{
    QVERIFY(writeBytes(path(QStringLiteral("src/a.txt")), "a"));
    QVERIFY(writeBytes(path(QStringLiteral("src/.hidden")), "h"));
    QVERIFY(writeBytes(path(QStringLiteral("src/deep/b.txt")), "b"));
    QVERIFY(QDir().mkpath(path(QStringLiteral("src/empty"))));
    QVERIFY(QFile::link(path(QStringLiteral("src")), path(QStringLiteral("src/loop"))));

    // A folder: hidden files, empty folders and links to folders stay behind.
    QVERIFY(File::copy(path(QStringLiteral("src")), path(QStringLiteral("dst"))));
    QCOMPARE(treeOf(path(QStringLiteral("dst"))), QStringList({"a.txt", "deep/b.txt"}));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("dst/empty"))));
    // Without force no folder is made for a file.
    QVERIFY(
        !File::copy(path(QStringLiteral("src/a.txt")), path(QStringLiteral("new/a.txt")), false));
    QVERIFY(File::copy(path(QStringLiteral("src/a.txt")), path(QStringLiteral("new/a.txt"))));
    // An existing file is replaced even without force.
    QVERIFY(writeBytes(path(QStringLiteral("old.txt")), "old and longer"));
    QVERIFY(File::copy(path(QStringLiteral("src/a.txt")), path(QStringLiteral("old.txt")), false));
    QCOMPARE(readBytes(path(QStringLiteral("old.txt"))), QByteArray("a"));
    // The same file, a missing one.
    QVERIFY(
        File::copy(path(QStringLiteral("src/a.txt")), path(QStringLiteral("src/../src/a.txt"))));
    QVERIFY(!File::copy(path(QStringLiteral("missing")), path(QStringLiteral("x"))));

    File file(path(QStringLiteral("src/a.txt")));
    QVERIFY(file.copy(path(QStringLiteral("object/a.txt"))));
    QVERIFY(!file.copy(path(QStringLiteral("object2/a.txt")), false));
    QCOMPARE(readBytes(path(QStringLiteral("object/a.txt"))), QByteArray("a"));
}

void TestFile::renaming()
{
    QVERIFY(writeBytes(path(QStringLiteral("a.txt")), "a"));
    QVERIFY(writeBytes(path(QStringLiteral("taken.txt")), "taken"));
    QVERIFY(!File::rename(path(QStringLiteral("a.txt")), path(QStringLiteral("taken.txt")), false));
    QCOMPARE(readBytes(path(QStringLiteral("taken.txt"))), QByteArray("taken"));
    QVERIFY(File::rename(path(QStringLiteral("a.txt")), path(QStringLiteral("taken.txt"))));
    QCOMPARE(readBytes(path(QStringLiteral("taken.txt"))), QByteArray("a"));
    QVERIFY(File::rename(path(QStringLiteral("taken.txt")), path(QStringLiteral("./taken.txt"))));
    QVERIFY(!File::rename(path(QStringLiteral("missing")), path(QStringLiteral("x"))));

    // The object follows its file.
    File file(path(QStringLiteral("taken.txt")));
    QVERIFY(file.rename(path(QStringLiteral("deeper/moved.txt"))));
    QCOMPARE(file.fileName(), path(QStringLiteral("deeper/moved.txt")));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("taken.txt"))));
    QVERIFY(!file.rename(path(QStringLiteral("elsewhere/moved.txt")), false));
    QCOMPARE(file.fileName(), path(QStringLiteral("deeper/moved.txt")));
    QVERIFY(file.rename(file.fileName()));
    QCOMPARE(file.readAll(), QByteArray("a"));
}

void TestFile::deleting()
{
    QVERIFY(File::deleteDir(path(QStringLiteral("missing"))));
    QVERIFY(!File::deleteDir(QString()));
    QVERIFY(writeBytes(path(QStringLiteral("plain/a/b.txt")), "b"));
    QVERIFY(File::deleteDir(path(QStringLiteral("plain"))));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("plain"))));

    QVERIFY(writeBytes(path(QStringLiteral("hidden/a.txt")), "a"));
    QVERIFY(writeBytes(path(QStringLiteral("hidden/.keep")), "k"));
    QVERIFY(!File::deleteDir(path(QStringLiteral("hidden"))));
    QCOMPARE(treeOf(path(QStringLiteral("hidden"))), QStringList({".keep"}));

    QVERIFY(writeBytes(path(QStringLiteral("f.txt")), "f"));
    QVERIFY(File::deleteFile(path(QStringLiteral("f.txt"))));
    QVERIFY(!File::deleteFile(path(QStringLiteral("f.txt"))));
    QVERIFY(writeBytes(path(QStringLiteral("g.txt")), "g"));
    File g(path(QStringLiteral("g.txt")));
    QVERIFY(g.deleteFile());
    QVERIFY(!g.exists());
}

void TestFile::links()
{
    QVERIFY(writeBytes(path(QStringLiteral("target/in.txt")), "in"));
    QVERIFY(File::link(path(QStringLiteral("target")), path(QStringLiteral("folder-link"))));
    File file(path(QStringLiteral("target/in.txt")));
    QVERIFY(file.link(path(QStringLiteral("file-link"))));
    QCOMPARE(File::symLinkTarget(path(QStringLiteral("file-link"))),
             path(QStringLiteral("target/in.txt")));
    QCOMPARE(File(path(QStringLiteral("folder-link"))).symLinkTarget(),
             path(QStringLiteral("target")));
    QVERIFY(File::isDir(path(QStringLiteral("folder-link"))));
    QVERIFY(File::isFile(path(QStringLiteral("file-link"))));

    // A link to a folder goes as a link; what it points to stays.
    QVERIFY(QDir().mkpath(path(QStringLiteral("holder"))));
    QVERIFY(QFile::link(path(QStringLiteral("target")), path(QStringLiteral("holder/inner-link"))));
    QVERIFY(File::deleteDir(path(QStringLiteral("holder"))));
    QCOMPARE(readBytes(path(QStringLiteral("target/in.txt"))), QByteArray("in"));

    // A link whose target is gone does not exist.
    QVERIFY(File::deleteDir(path(QStringLiteral("target"))));
    QVERIFY(!File::exists(path(QStringLiteral("file-link"))));
    QVERIFY(!File(path(QStringLiteral("file-link"))).exists());
}

// Reading out of a folder nobody may write to.
void TestFile::readOnlyFolder()
{
    const QString folder = path(QStringLiteral("locked"));
    QVERIFY(writeBytes(folder + QStringLiteral("/a.txt"), "locked"));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    File file(folder + QStringLiteral("/a.txt"));
    QCOMPARE(file.readAll(), QByteArray("locked"));
    QCOMPARE(file.getInfo(QStringLiteral("md5")),
             QCryptographicHash::hash("locked", QCryptographicHash::Md5).toHex());
    QCOMPARE(File(folder).count(), 3u);
    QVERIFY(File::canRead(folder + QStringLiteral("/a.txt")));
    QCOMPARE(File::canWrite(folder), QFileInfo(folder).isWritable());
    QVERIFY(File::copy(folder, path(QStringLiteral("out"))));
    QCOMPARE(readBytes(path(QStringLiteral("out/a.txt"))), QByteArray("locked"));
    QVERIFY(!File::canRead(path(QStringLiteral("missing"))));
}

void TestFile::digests_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("algorithm");

    using H = QCryptographicHash;
    QTest::newRow("Md4") << "Md4" << int(H::Md4);
    QTest::newRow("md5") << "md5" << int(H::Md5);
    QTest::newRow("SHA1") << "SHA1" << int(H::Sha1);
    QTest::newRow("Sha224") << "Sha224" << int(H::Sha224);
    QTest::newRow("sha256") << "sha256" << int(H::Sha256);
    QTest::newRow("sHa256") << "sHa256" << int(H::Sha256);
    QTest::newRow("Sha384") << "Sha384" << int(H::Sha384);
    QTest::newRow("Sha512") << "Sha512" << int(H::Sha512);
    QTest::newRow("Keccak_256") << "keccak_256" << int(H::Keccak_256);
    QTest::newRow("Keccak_512") << "Keccak_512" << int(H::Keccak_512);
    QTest::newRow("RealSha3_224") << "RealSha3_224" << int(H::RealSha3_224);
    QTest::newRow("Sha3_256") << "Sha3_256" << int(H::RealSha3_256);
    QTest::newRow("Sha3_512") << "SHA3_512" << int(H::RealSha3_512);
    QTest::newRow("unknown") << "whirlpool" << int(H::Md5);
    QTest::newRow("empty") << "" << int(H::Md5);
}

void TestFile::digests()
{
    QFETCH(QString, type);
    QFETCH(int, algorithm);
    const QByteArray data("The quick brown fox");
    const QByteArray expected =
        QCryptographicHash::hash(data, QCryptographicHash::Algorithm(algorithm)).toHex();
    QCOMPARE(File::getInfo(type, data), expected);
    QVERIFY(writeBytes(path(QStringLiteral("data")), data));
    QCOMPARE(File(path(QStringLiteral("data"))).getInfo(type), expected);
}

void TestFile::digestOfFiles()
{
    QCOMPARE(File::getInfo(QStringLiteral("sha256"), QByteArray()),
             QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    // Several read chunks.
    QByteArray big(300 * 1024 + 17, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 31 + i / 977);
    QVERIFY(writeBytes(path(QStringLiteral("big")), big));
    QCOMPARE(File(path(QStringLiteral("big"))).getInfo(QStringLiteral("Sha1")),
             QCryptographicHash::hash(big, QCryptographicHash::Sha1).toHex());
    QVERIFY(writeBytes(path(QStringLiteral("empty")), QByteArray()));
    QCOMPARE(File(path(QStringLiteral("empty"))).getInfo(QStringLiteral("md5")),
             QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
    // Neither a folder nor a pipe waiting for a writer.
    QCOMPARE(File(m_dir->path()).getInfo(QStringLiteral("md5")), QByteArray());
    const QString fifo = path(QStringLiteral("fifo"));
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(File(fifo).getInfo(QStringLiteral("md5")), QByteArray());
    QCOMPARE(File(fifo).readAll(), QByteArray());
}

void TestFile::times()
{
    const QString name = path(QStringLiteral("t.txt"));
    File file(name);
    QCOMPARE(file.getTime(QStringLiteral("modify")), 0); // missing
    const qint64 modify = QDateTime(QDate(2020, 5, 17), QTime(10, 30)).toMSecsSinceEpoch();
    const qint64 access = modify + 3600 * 1000;
    // The open makes a missing file.
    QVERIFY(file.setTime(0, modify, access));
    QVERIFY(file.exists());
    QCOMPARE(file.getTime(QStringLiteral("modify")), modify);
    QCOMPARE(file.getTime(QStringLiteral("MODIFY")), modify);
    QCOMPARE(file.getTime(QStringLiteral("access")), access);
    QCOMPARE(file.getTime(QStringLiteral("birth")), 0);
    QCOMPARE(file.getTime(QString()), 0);
    const qint64 created = file.getTime(QStringLiteral("create"));
    QVERIFY(created == 0 || created > modify); // the file system's own, when it keeps one

    // A birth time cannot be set here: the answer says so, the rest is set.
    QVERIFY(!file.setTime(modify, modify + 1000, access + 1000));
    QCOMPARE(file.getTime(QStringLiteral("modify")), modify + 1000);
    QVERIFY(!File(m_dir->path()).setTime(0, modify, access)); // a folder does not open
}

void TestFile::runAdminAsksFirst()
{
    const QString bin = path(QStringLiteral("bin"));
    const QString record = path(QStringLiteral("record"));
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(testsupport::writeScript(bin + QStringLiteral("/pkexec"),
                                     "#!/bin/sh\n"
                                     "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                         QFile::encodeName(record) +
                                         "\"\n"
                                         "exec \"$@\"\n"));
    const testsupport::ScopedPath searchPath(bin);

    RunningTool tool(2501, "function main() {}");
    QVERIFY(tool.ran);
    QString message;
    testsupport::answerNextDialog(::tr("Cancel"), &message);
    {
        const testsupport::LoopWatchdog watchdog;
        QVERIFY(!tool.eval(R"(new File().runAdmin("/bin/true", ["a \"b\"", "c"]))").toBool());
    }
    QVERIFY(message.startsWith(QLatin1String("<b>Tool 2501</b> wants to run a program")));
    QVERIFY(message.contains(QStringLiteral("/bin/true a &quot;b&quot; c")));
    QVERIFY(!QFileInfo::exists(record));

    testsupport::answerNextDialog(QStringLiteral("Allow"), &message);
    {
        const testsupport::LoopWatchdog watchdog;
        QVERIFY(tool.eval(R"(new File().runAdmin("/bin/true", ["a \"b\"", "c"]))").toBool());
    }
    QCOMPARE(readBytes(record), QByteArray("/bin/true\na \"b\"\nc\n"));

    // An object outside any tool window never asks and never runs.
    QVERIFY(QFile::remove(record));
    File loose;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no tool window")));
    QVERIFY(!loose.runAdmin(QStringLiteral("/bin/true")));
    QVERIFY(!QFileInfo::exists(record));

    // The rest of access is granted without asking.
    QVERIFY(File::requestRead(nullptr, record));
    QVERIFY(File::requestWrite(nullptr, record));
    QVERIFY(File::addSandboxFile(record));
    QVERIFY(File::readSandboxFile(record, QStringLiteral("tag")));
}

// File as a tool's script reaches it.
void TestFile::fromScript()
{
    RunningTool tool(2502, "function main() {}");
    QVERIFY(tool.ran);
    tool.window->engine->globalObject().setProperty(QStringLiteral("root"), m_dir->path());
    const QJSValue result = tool.eval(R"js(
        var data = new DataArray();
        data.setText("script");
        data.save(root + "/in/a.txt");
        var f = new File("file://" + root + "/in/a.txt");
        var copy = new File(f);
        var tools = new File();
        [f.exists(), f.getName(), copy.getPath() === f.getPath(), f.getInfo("md5").byteLength,
         tools.copy(root + "/in", root + "/out"), tools.exists(root + "/out/a.txt"),
         tools.getPath("file:///x/y"), tools.getBaseNameOfName("a.b.c"), tools.separator(),
         f.rename(root + "/in/b.txt"), f.getName(), tools.deleteDir(root + "/in"),
         tools.exists(root + "/in"), tools.getStandardPath(StandardLocation.Temp) !== "",
         tools.getStandardPath(99)];
    )js");
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    QVERIFY(result.property(0).toBool());
    QCOMPARE(result.property(1).toString(), QStringLiteral("a.txt"));
    QVERIFY(result.property(2).toBool());
    QCOMPARE(result.property(3).toInt(), 32);
    QVERIFY(result.property(4).toBool());
    QVERIFY(result.property(5).toBool());
    QCOMPARE(result.property(6).toString(), QStringLiteral("/x/y"));
    QCOMPARE(result.property(7).toString(), QStringLiteral("a"));
    QCOMPARE(result.property(8).toString(), QStringLiteral("/"));
    QVERIFY(result.property(9).toBool());
    QCOMPARE(result.property(10).toString(), QStringLiteral("b.txt"));
    QVERIFY(result.property(11).toBool());
    QVERIFY(!result.property(12).toBool());
    QVERIFY(result.property(13).toBool());
    QCOMPARE(result.property(14).toString(), QString());
    QCOMPARE(readBytes(path(QStringLiteral("out/a.txt"))), QByteArray("script"));
}

BRIMLET_TEST_MAIN(TestFile)
#include "tst_file.moc"
