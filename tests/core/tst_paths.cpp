#include "core/data/apptime.h"
#include "core/data/codec.h"
#include "core/data/desktop.h"
#include "core/data/fileio.h"
#include "core/data/fileutil.h"
#include "core/data/globals.h"
#include "core/data/json.h"
#include "core/data/listfilters.h"
#include "core/data/paths.h"
#include "core/data/windowhelpers.h"
#include "core/runtime/screens.h"
#include "platform/windowlayer.h"
#include "support/filebytes.h"
#include "support/testenvironment.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QWidget>
#include <QWindow>

using testsupport::readBytes;
using testsupport::writeBytes;

class TestPaths : public QObject
{
    Q_OBJECT
private slots:
    void identityIsSet();
    void dataFolderUnderHome();
    void settingsPathsCreateTheirFolder();
    void settingsFolderThatCannotBeCreated();
    void backupPathOutsideDataFolder();
    void programsMenuPath();
    void pointInRect_data();
    void pointInRect();
    void rectOnScreen_data();
    void rectOnScreen();
    void removeDuplicates_data();
    void removeDuplicates();
    void matchesPlatform_data();
    void matchesPlatform();
    void readingFiles();
    void writeFileReplacesWholeFile();
    void writeFileFailure();
    void globalMimeDataSurvivesClipboard();
    void mouseButtonsSeenByTheProgram();
    void showingWindows();
    void clocksAndPlatformTests();
    void readBigEndian32_data();
    void readBigEndian32();
    void copyPathFiles();
    void copyPathFolders();
    void pathsFromUrls_data();
    void pathsFromUrls();
    void parseColor_data();
    void parseColor();
    void colorToText_data();
    void colorToText();

private:
    QTemporaryDir m_dir;
};

void TestPaths::identityIsSet()
{
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Corvel"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Brimlet"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.2"));
    QCOMPARE(appVersion, QStringLiteral("1.2"));
}

void TestPaths::dataFolderUnderHome()
{
    const QString home = QDir::homePath();
    QCOMPARE(dataDirPath(), home + QStringLiteral("/.Brimlet"));
    QCOMPARE(homeDirName(), QDir(home).dirName());
    QCOMPARE(standardPath(QStandardPaths::HomeLocation), home);
}

void TestPaths::settingsPathsCreateTheirFolder()
{
    const QString folder = dataDirPath() + QStringLiteral("/bdb");
    QDir(dataDirPath()).removeRecursively();
    const QString global = globalConfigPath();
    QVERIFY(QDir(folder).exists());
    QCOMPARE(globalConfigPath(), global);

    // Each file is named by the token of its fixed name (or app id).
    const struct
    {
        QString path;
        QString name;
    } files[] = {{global, QStringLiteral("global")},
                 {shortcutConfigPath(), QStringLiteral("shortcut")},
                 {appConfigPath(1003), QStringLiteral("1003")},
                 {appConfigPath(2001), QStringLiteral("2001")}};
    for (const auto& file : files) {
        QVERIFY2(file.path.startsWith(folder + QLatin1Char('/')), qPrintable(file.path));
        QVERIFY(file.path.endsWith(QLatin1String(".bdb")));
        const QString token = file.path.mid(folder.size() + 1).chopped(4);
        QCOMPARE(decodeEdbString(token), file.name);
    }
    QVERIFY(appConfigPath(1003) != appConfigPath(1004));

    // Asking again after the folder vanished creates it again.
    QDir(folder).removeRecursively();
    shortcutConfigPath();
    QVERIFY(QDir(folder).exists());
}

void TestPaths::settingsFolderThatCannotBeCreated()
{
    const QString folder = dataDirPath() + QStringLiteral("/bdb");
    QDir(dataDirPath()).removeRecursively();
    QVERIFY(QDir().mkpath(dataDirPath()));
    QVERIFY(writeBytes(folder, "in the way"));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral(" create path fail: ") + folder));
    const QString path = globalConfigPath();
    QVERIFY(path.startsWith(folder + QLatin1Char('/')));
    // The path is still returned; writing into it then fails.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(path + QStringLiteral(" not open")));
    QVERIFY(!writeFile(QByteArray("x"), path));
    QFile::remove(folder);
}

void TestPaths::backupPathOutsideDataFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QVERIFY(folder.contains(QLatin1String("Brimlet")));
    QDir(folder).removeRecursively();
    const QString backup = globalBackupPath();
    QVERIFY(QDir(folder).exists());
    QCOMPARE(backup, QDir(folder).absolutePath() + QLatin1Char('/') +
                         encodeEdbString(QStringLiteral("global2")) + QStringLiteral(".bak"));
    QVERIFY(!backup.startsWith(dataDirPath()));
}

void TestPaths::programsMenuPath()
{
    const QString applications =
        QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    QVERIFY(applications.startsWith(QDir::homePath()));
    QCOMPARE(::programsMenuPath(false), applications);
    QVERIFY(!QDir(applications + QStringLiteral("/Brimlet")).exists());
    QCOMPARE(::programsMenuPath(true), applications + QStringLiteral("/Brimlet"));
    QVERIFY(QDir(applications + QStringLiteral("/Brimlet")).exists());
}

void TestPaths::pointInRect_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("inset");
    QTest::addColumn<bool>("expected");

    const QRect r(0, 0, 10, 10);
    QTest::newRow("inset 4 keeps 5,5") << QPoint(5, 5) << r << 4 << true;
    QTest::newRow("inset 5 drops 5,5") << QPoint(5, 5) << r << 5 << false;
    QTest::newRow("right edge inclusive") << QPoint(9, 9) << r << 0 << true;
    QTest::newRow("past the right edge") << QPoint(10, 5) << r << 0 << false;
    QTest::newRow("top-left corner") << QPoint(0, 0) << r << 0 << true;
    QTest::newRow("left of it") << QPoint(-1, 0) << r << 0 << false;
    QTest::newRow("negative inset grows") << QPoint(-2, 11) << r << -2 << true;
}

void TestPaths::pointInRect()
{
    QFETCH(QPoint, point);
    QFETCH(QRect, rect);
    QFETCH(int, inset);
    QFETCH(bool, expected);
    QCOMPARE(isPointInRect(point.x(), point.y(), rect, inset), expected);
}

void TestPaths::rectOnScreen_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("inset");
    QTest::addColumn<bool>("expected");

    // On the screen 0,0 1920x1080.
    QTest::newRow("margin 20, 10 px visible") << QRect(1910, 100, 100, 100) << 20 << 0 << false;
    QTest::newRow("margin 20, 30 px visible") << QRect(1890, 100, 100, 100) << 20 << 0 << true;
    QTest::newRow("margin 20, bottom-right corner in")
        << QRect(-50, -50, 100, 100) << 20 << 0 << true;
    QTest::newRow("margin 20, only 10 px of that corner")
        << QRect(-90, -90, 100, 100) << 20 << 0 << false;
    QTest::newRow("margin 20, top-right corner in")
        << QRect(-50, 1000, 100, 100) << 20 << 0 << true;
    QTest::newRow("margin 20, bottom-left corner in")
        << QRect(1850, -50, 100, 100) << 20 << 0 << true;
    QTest::newRow("margin 20, far away") << QRect(3000, 100, 100, 100) << 20 << 0 << false;
    QTest::newRow("whole window on screen") << QRect(0, 0, 1920, 1080) << 0 << 0 << true;
    QTest::newRow("one pixel over") << QRect(1, 0, 1920, 1080) << 0 << 0 << false;
    QTest::newRow("inset keeps it off the edge") << QRect(0, 0, 100, 100) << 0 << 1 << false;
    QTest::newRow("inset met") << QRect(1, 1, 100, 100) << 0 << 1 << true;
}

void TestPaths::rectOnScreen()
{
    QFETCH(QRect, rect);
    QFETCH(int, margin);
    QFETCH(int, inset);
    QFETCH(bool, expected);
    QCOMPARE(isRectOnScreen(rect, QRect(0, 0, 1920, 1080), margin, inset), expected);
}

void TestPaths::removeDuplicates_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("keeps first occurrences")
        << QStringList{"a", "b", "a", "c", "b"} << QStringList{"a", "b", "c"};
    QTest::newRow("case-sensitive") << QStringList{"A", "a", "A"} << QStringList{"A", "a"};
    QTest::newRow("empty texts") << QStringList{"", "x", ""} << QStringList{"", "x"};
    QTest::newRow("empty list") << QStringList() << QStringList();
}

void TestPaths::removeDuplicates()
{
    QFETCH(QStringList, list);
    QFETCH(QStringList, expected);
    ::removeDuplicates(list);
    QCOMPARE(list, expected);
}

void TestPaths::matchesPlatform_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<bool>("expected");
    QTest::newRow("win64 anywhere") << QByteArray("{\"match1\":\"x@win64y\"}") << false;
    QTest::newRow("mac") << QByteArray("{\"match1\":\"@mac\"}") << false;
    QTest::newRow("case-sensitive") << QByteArray("{\"match1\":\"@MAC @Win64\"}") << true;
    QTest::newRow("win32") << QByteArray("{\"match1\":\"@win32\"}") << true;
    QTest::newRow("number") << QByteArray("{\"match1\":64}") << true;
    QTest::newRow("no match1") << QByteArray("{\"name\":\"@win64\"}") << true;
    QTest::newRow("array") << QByteArray("[{\"match1\":\"@win64\"}]") << true;
    QTest::newRow("string root") << QByteArray("\"@win64\"") << true;
}

void TestPaths::matchesPlatform()
{
    QFETCH(QByteArray, item);
    QFETCH(bool, expected);
    QCOMPARE(::matchesPlatform(JSON(item)), expected);
}

void TestPaths::readingFiles()
{
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("text.txt"));
    const QByteArray utf8 = "line \xe4\xb8\xad\r\nnext";
    QVERIFY(writeBytes(path, utf8));
    QCOMPARE(readFile(path), utf8);
    QCOMPARE(readTextFile(path), QString::fromUtf8("line \xe4\xb8\xad\nnext"));

    const QString missing = m_dir.filePath(QStringLiteral("missing"));
    QVERIFY(readFile(missing).isEmpty());
    QVERIFY(readTextFile(missing).isEmpty());
    QVERIFY(!readTextFile(missing).isNull());
    QVERIFY(!readTextFile(QStringLiteral(":res/qss/tiny_win.qss")).isEmpty());
}

void TestPaths::writeFileReplacesWholeFile()
{
    const QString path = m_dir.filePath(QStringLiteral("deep/er/data.bin"));
    QVERIFY(writeFile(QByteArray(5000, 'a'), path));
    QCOMPARE(readBytes(path), QByteArray(5000, 'a'));

    // The old file is replaced by a complete new one, never rewritten in
    // place: a reader that has it open still sees all of the old content.
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QVERIFY(writeFile("bb", 2, path));
    QCOMPARE(old.readAll(), QByteArray(5000, 'a'));
    QCOMPARE(readBytes(path), QByteArray("bb"));
    QVERIFY(writeFile(nullptr, 0, path));
    QCOMPARE(QFileInfo(path).size(), 0);
    QCOMPARE(QDir(m_dir.filePath(QStringLiteral("deep/er"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("data.bin")});
}

void TestPaths::writeFileFailure()
{
    const QString folder = m_dir.filePath(QStringLiteral("a-folder"));
    QVERIFY(QDir().mkpath(folder));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(folder + QStringLiteral(" not open")));
    QVERIFY(!writeFile("x", 1, folder));
}

void TestPaths::globalMimeDataSurvivesClipboard()
{
    GlobalMimeData* first = globalMimeData(true);
    QVERIFY(first);
    QCOMPARE(globalMimeData(false), first);
    first->setText(QStringLiteral("copied"));
    QCOMPARE(globalMimeData(false)->text(), QStringLiteral("copied"));
    QVERIFY(globalMimeData(true)->formats().isEmpty());

    // The clipboard takes the instance over and deletes it when its content
    // changes: the program-wide pointer then names a fresh, live instance.
    QPointer<QMimeData> watched(first);
    QClipboard* clipboard = QGuiApplication::clipboard();
    first->setText(QStringLiteral("payload"));
    clipboard->setMimeData(first);
    clipboard->setText(QStringLiteral("something else"));
    QTRY_VERIFY(watched.isNull());
    GlobalMimeData* second = globalMimeData(false);
    QVERIFY(second != first);
    second->setText(QStringLiteral("works"));
    QCOMPARE(second->text(), QStringLiteral("works"));

    delete second;
    QVERIFY(globalMimeData(false) != nullptr);
    globalMimeData(false)->setHtml(QStringLiteral("<b>x</b>"));
}

void TestPaths::mouseButtonsSeenByTheProgram()
{
    QWindow window;
    window.resize(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    pressedMouseButtons.clear();
    QVERIFY(!isMouseButtonPressed(Qt::LeftButton));
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(QGuiApplication::mouseButtons(), Qt::MouseButtons(Qt::LeftButton));
    // Down, but the program did not see the press: not ours.
    QVERIFY(!isMouseButtonPressed(Qt::LeftButton));
    pressedMouseButtons.insert(Qt::LeftButton);
    QVERIFY(isMouseButtonPressed(Qt::LeftButton));
    QVERIFY(!isMouseButtonPressed(Qt::LeftButton | Qt::RightButton));
    QVERIFY(!isMouseButtonPressed(Qt::NoButton));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QVERIFY(!isMouseButtonPressed(Qt::LeftButton));
    pressedMouseButtons.clear();
}

void TestPaths::showingWindows()
{
    showWindow(nullptr, true, true);
    platform::setStayOnTop(nullptr);

    QWidget window;
    window.setGeometry(5000, 5000, 200, 100); // off every screen
    platform::setStayOnTop(&window);
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    showWindow(&window, true, false);
    QVERIFY(window.isVisible());
    QVERIFY(window.windowHandle());
    // Fitted back onto the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(screen.contains(window.geometry()),
             qPrintable(QStringLiteral("%1,%2").arg(window.x()).arg(window.y())));

    window.showMinimized();
    showWindow(&window, false, true);
    QVERIFY(window.isVisible());
    // A shown window keeps its native window and stays shown.
    const WId native = window.winId();
    platform::setStayOnTop(&window, false);
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.isVisible());
    QCOMPARE(window.winId(), native);
}

void TestPaths::clocksAndPlatformTests()
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 now = currentMSecsSinceEpoch();
    QVERIFY(now >= before && now - before < 5000);
    QVERIFY(qAbs(currentMSecsSinceEpoch(now)) < 5000);

    QCOMPARE(appElapsedTime(), qint64(0)); // not started before start-up
    appElapsedTimer->start();
    QVERIFY(appElapsedTime() >= 0);
    // Once started it counts from the start.
    QTRY_VERIFY(appElapsedTime() > 0);
    QVERIFY(appElapsedTime() < 5000);

    QVERIFY(!isWindows11());
    QVERIFY(!isWindows7OrOlder());
    QVERIFY(!isQuitGuardActive());

    // Looked up before main: the pinyin converter needs it.
    QVERIFY(gb18030Codec);
    QCOMPARE(gb18030Codec->fromUnicode(QString::fromUtf8("\xe4\xb8\xad")), QByteArray("\xd6\xd0"));
}

void TestPaths::readBigEndian32_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("expected");
    QTest::newRow("small") << QByteArray::fromHex("00000102") << 0 << 258;
    QTest::newRow("offset") << QByteArray::fromHex("ff12345678") << 1 << 0x12345678;
    QTest::newRow("sign bit") << QByteArray::fromHex("80000000") << 0 << int(0x80000000u);
    QTest::newRow("minus one") << QByteArray::fromHex("ffffffff") << 0 << -1;
}

void TestPaths::readBigEndian32()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    QFETCH(int, expected);
    QCOMPARE(::readBigEndian32(bytes, offset), expected);
}

void TestPaths::copyPathFiles()
{
    const QString source = m_dir.filePath(QStringLiteral("copy/source.txt"));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("copy"))));
    QVERIFY(writeBytes(source, "source"));

    QVERIFY(copyPath(source, source, false));
    QVERIFY(copyPath(source, m_dir.filePath(QStringLiteral("copy/./source.txt")), false));
    QVERIFY(!copyPath(m_dir.filePath(QStringLiteral("copy/missing")),
                      m_dir.filePath(QStringLiteral("copy/x")), true));

    // An existing target is replaced even without force.
    const QString target = m_dir.filePath(QStringLiteral("copy/target.txt"));
    QVERIFY(writeBytes(target, "old target, longer"));
    QVERIFY(copyPath(source, target, false));
    QCOMPARE(readBytes(target), QByteArray("source"));

    // A missing target folder is made only with force.
    const QString nested = m_dir.filePath(QStringLiteral("copy/new/folder/t.txt"));
    QVERIFY(!copyPath(source, nested, false));
    QVERIFY(copyPath(source, nested, true));
    QCOMPARE(readBytes(nested), QByteArray("source"));
}

void TestPaths::copyPathFolders()
{
    const QString source = m_dir.filePath(QStringLiteral("tree"));
    QVERIFY(QDir().mkpath(source + QStringLiteral("/sub/deeper")));
    QVERIFY(QDir().mkpath(source + QStringLiteral("/empty")));
    QVERIFY(writeBytes(source + QStringLiteral("/a.txt"), "a"));
    QVERIFY(writeBytes(source + QStringLiteral("/.hidden"), "h"));
    QVERIFY(writeBytes(source + QStringLiteral("/sub/deeper/b.txt"), "b"));
    QVERIFY(QFile::link(source, source + QStringLiteral("/sub/loop")));

    const QString target = m_dir.filePath(QStringLiteral("tree-copy"));
    QVERIFY(!copyPath(source, target, false)); // files cannot land without force
    QVERIFY(copyPath(source, target, true));
    QCOMPARE(readBytes(target + QStringLiteral("/a.txt")), QByteArray("a"));
    QCOMPARE(readBytes(target + QStringLiteral("/sub/deeper/b.txt")), QByteArray("b"));
    QVERIFY(!QFile::exists(target + QStringLiteral("/.hidden")));
    QVERIFY(!QFileInfo::exists(target + QStringLiteral("/empty")));
    QVERIFY(!QFileInfo::exists(target + QStringLiteral("/sub/loop")));

    const QString emptySource = m_dir.filePath(QStringLiteral("empty-src"));
    QVERIFY(QDir().mkpath(emptySource));
    QVERIFY(copyPath(emptySource, m_dir.filePath(QStringLiteral("empty-dst")), true));
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("empty-dst"))));
}

void TestPaths::pathsFromUrls_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("fromUrl");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fromText");

    QTest::newRow("file") << QUrl(QStringLiteral("file:///tmp/a b.txt")) << "/tmp/a b.txt"
                          << "file:///tmp/x"
                          << "/tmp/x";
    QTest::newRow("folder") << QUrl(QStringLiteral("file:///tmp/dir/")) << "/tmp/dir"
                            << "file://server/x"
                            << "server/x";
    QTest::newRow("root keeps separator") << QUrl(QStringLiteral("file:///")) << "/"
                                          << "/tmp/y"
                                          << "/tmp/y";
    QTest::newRow("not local") << QUrl(QStringLiteral("https://example.org/a/")) << ""
                               << "FILE:///x"
                               << "FILE:///x";
    QTest::newRow("percent kept in text") << QUrl(QStringLiteral("file:///tmp/a%20b")) << "/tmp/a b"
                                          << "file:///a%20b"
                                          << "/a%20b";
}

void TestPaths::pathsFromUrls()
{
    QFETCH(QUrl, url);
    QFETCH(QString, fromUrl);
    QFETCH(QString, text);
    QFETCH(QString, fromText);
    QCOMPARE(pathFromUrl(url), fromUrl);
    QCOMPARE(pathFromUrlText(text), fromText);
    QCOMPARE(pathWithoutSeparator(QStringLiteral("C:\\a\\")), QStringLiteral("C:\\a"));
    QCOMPARE(pathWithoutSeparator(QStringLiteral("\\")), QStringLiteral("\\"));
}

void TestPaths::parseColor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("expected");

    const QColor red(255, 0, 0);
    QTest::newRow("#ff0000") << "#ff0000" << red;
    QTest::newRow("ff0000") << "ff0000" << red;
    QTest::newRow("0xff0000") << "0xff0000" << red;
    QTest::newRow("0XFF0000") << "0XFF0000" << red;
    QTest::newRow("alpha 0x80") << "#80ff0000" << QColor(255, 0, 0, 128);
    QTest::newRow("alpha 0 is no alpha") << "#00ff0000" << red;
    QTest::newRow("three digits") << "#f00" << red;
    QTest::newRow("four digits") << "#8f00" << QColor(255, 0, 0, 136);
    QTest::newRow("#0000ff reads as 0ff") << "#0000ff" << QColor(0, 255, 255);
    QTest::newRow("#00ff00 reads as ff00") << "#00ff00" << QColor(255, 0, 0, 255);
    QTest::newRow("empty") << "" << QColor(0, 0, 0);
    QTest::newRow("not hex") << "#zz" << QColor(0, 0, 0);
    QTest::newRow("too long") << "#123456789" << QColor(0, 0, 0);
    // Only hexadecimal numbers are colour texts here.
    QTest::newRow("rgb()") << "rgb(255,0,0)" << QColor(0, 0, 0);
    QTest::newRow("rgba()") << "rgba(255,0,0,128)" << QColor(0, 0, 0);
    QTest::newRow("a name") << "red" << QColor(0, 0, 0);
    QTest::newRow("a name of hex digits") << "fed" << QColor(0xff, 0xee, 0xdd);
    QTest::newRow("0x inside") << "f0x0" << QColor(0, 0xff, 0);
}

void TestPaths::parseColor()
{
    QFETCH(QString, text);
    QFETCH(QColor, expected);
    const QColor color = ::parseColor(text);
    QCOMPARE(color.rgba(), expected.rgba());
    if (text == QLatin1String("#ff0000"))
        QCOMPARE(::parseColor(16711680u).rgba(), expected.rgba());
}

void TestPaths::colorToText_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("expected");
    QTest::newRow("opaque red") << QColor(255, 0, 0) << "#ff0000";
    QTest::newRow("translucent red") << QColor(255, 0, 0, 128) << "#80ff0000";
    QTest::newRow("zero padded") << QColor(1, 2, 3, 4) << "#04010203";
    QTest::newRow("transparent black") << QColor(0, 0, 0, 0) << "#00000000";
}

void TestPaths::colorToText()
{
    QFETCH(QColor, color);
    QFETCH(QString, expected);
    QCOMPARE(::colorToText(color), expected);
    QCOMPARE(::parseColor(expected).rgba(),
             color.alpha() == 0 ? QColor(color.red(), color.green(), color.blue()).rgba()
                                : color.rgba());
}

BRIMLET_TEST_MAIN(TestPaths)
#include "tst_paths.moc"
