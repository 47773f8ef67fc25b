#include "catalog/desktopentry.h"
#include "catalog/launcherbean.h"
#include "core/data/fileio.h"
#include "core/data/globals.h"
#include "core/data/paths.h"
#include "core/runtime/globalconfig.h"
#include "core/runtime/seams.h"
#include "core/style/svg.h"
#include "support/capturedmessages.h"
#include "support/recordinglauncher.h"
#include "support/showndialogs.h"
#include "support/startrecorder.h"
#include "support/testenvironment.h"
#include "widget/windows/appwindow.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

using testsupport::clickDialogButton;
using testsupport::shownDialog;
using testsupport::shownDialogs;

namespace {

bool writeExecutable(const QString& path, const QByteArray& text)
{
    return writeFile(text, path) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QImage image(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// A catalogue of a few tools, reached only through the lookup seam.
class Catalogue final
{
public:
    Catalogue()
    {
        add(2005, QStringLiteral("便签"), QStringLiteral(":res/svg/add.svg"));
        setAppInfoLookup([this](int id) -> AppInfo* {
            for (const auto& record : m_records) {
                if (record->id == id)
                    return record.get();
            }
            return nullptr;
        });
    }
    ~Catalogue() { setAppInfoLookup(nullptr); }
    void add(int id, const QString& name, const QString& icon)
    {
        auto record = std::make_unique<AppInfo>();
        record->id = id;
        record->name = name;
        record->icon = icon;
        m_records.push_back(std::move(record));
    }
    void clear() { m_records.clear(); }

private:
    std::vector<std::unique_ptr<AppInfo>> m_records;
};

// A special item with its own icon and way of opening.
class SpecialRecord final : public LauncherRecord
{
public:
    QPixmap icon(int size) const override
    {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::red);
        return pixmap;
    }
    std::optional<bool> open(QWidget*, LauncherBean& bean) const override
    {
        ++opened;
        return bean.name == QLatin1String("yes");
    }
    mutable int opened = 0;
};

// A desktop that refuses to open a file, which is gone right after.
class RemovingLauncher final : public platform::ProcessLauncher
{
public:
    RemovingLauncher() { platform::setProcessLauncher(this); }
    ~RemovingLauncher() override { platform::setProcessLauncher(nullptr); }
    bool openPath(const QString& path) override
    {
        opened.append(path);
        QFile::remove(path);
        return false;
    }
    QStringList opened; // written on the worker thread before the answer is posted
};

} // namespace

class TestLauncher : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        chooseLanguage(QStringLiteral("en_US"));
        QVERIFY(m_dir.isValid());
    }

    void cleanup()
    {
        localeName = QStringLiteral("en_US");
        while (AppDialog* dialog = shownDialog())
            dialog->finish(AppDialog::Cancel);
    }

    // A tool item stays unresolved until the catalogue knows it, and keeps
    // only the id: the record may go away under it.
    void toolItems()
    {
        LauncherBean bean(QStringLiteral(":app/2005"));
        bean.resolve();
        QVERIFY(!bean.resolved);
        QCOMPARE(bean.type, int(LauncherBean::Tool));
        QCOMPARE(bean.displayName(), QString());

        {
            Catalogue catalogue;
            bean.resolve();
            QVERIFY(bean.resolved);
            QCOMPARE(bean.appId, 2005);
            QCOMPARE(bean.displayName(), QStringLiteral("便签"));
            QCOMPARE(bean.pinyin, QStringLiteral("BIANQIAN"));

            LauncherBean fromRecord(appInfoById(2005));
            catalogue.clear();
            QCOMPARE(fromRecord.path, QStringLiteral(":app/2005"));
            QCOMPARE(fromRecord.displayName(), QStringLiteral("便签"));
            QCOMPARE(image(fromRecord.pixmap(32)), image(AppWindow::getIcon(nullptr, 32)));
        }
        QVERIFY(!LauncherBean(static_cast<const AppInfo*>(nullptr)).resolved);
    }

    void fileItems_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("program");
        QTest::newRow("document") << "report.final.txt" << QByteArray("x") << false
                                  << "report.final.txt" << false;
        QTest::newRow("script") << "tool.run.sh" << QByteArray("#!/bin/sh\n") << true << "tool"
                                << true;
        QTest::newRow("binary") << "app-1.2"
                                << QByteArray("\x7f"
                                              "ELF....")
                                << true << "app-1" << true;
        QTest::newRow("hidden program")
            << ".hidden" << QByteArray("#!/bin/sh\n") << true << ".hidden" << true;
        QTest::newRow("executable document")
            << "notes.txt" << QByteArray("plain") << true << "notes.txt" << false;
        QTest::newRow("script not executable")
            << "setup.sh" << QByteArray("#!/bin/sh\n") << false << "setup.sh" << false;
        QTest::newRow("desktop entry without name")
            << "Some.App.desktop" << QByteArray("[Desktop Entry]\nType=Application\nExec=x\n")
            << false << "Some" << true;
    }
    void fileItems()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(bool, executable);
        QFETCH(QString, shown);
        QFETCH(bool, program);
        const QString path = m_dir.filePath(file);
        QVERIFY(executable ? writeExecutable(path, content) : writeFile(content, path));
        LauncherBean bean(path);
        QCOMPARE(bean.displayName(), shown);
        bean.resolve();
        QVERIFY(bean.resolved);
        QCOMPARE(bean.type, int(LauncherBean::File));
        QCOMPARE(bean.displayName(), shown);
        QCOMPARE(bean.isProgram(), program);
        QVERIFY(!bean.isDir());
        QCOMPARE(bean.pixmap(24).size(), QSize(24, 24));
    }

    void folderItems()
    {
        const QString folder = m_dir.filePath(QStringLiteral("My Folder"));
        QVERIFY(QDir().mkpath(folder));
        LauncherBean bean(folder + QLatin1Char('/'));
        bean.resolve();
        QCOMPARE(bean.displayName(), QStringLiteral("My Folder"));
        QVERIFY(bean.isDir());
        QVERIFY(!LauncherBean(QStringLiteral(":app/2005")).isProgram());
        QVERIFY(isProgramPath(QStringLiteral("/x/SETUP.DESKTOP")));
        QVERIFY(!isProgramPath(QStringLiteral("/x/notes.desktop.txt")));
    }

    void desktopEntryItems()
    {
        const QString path = m_dir.filePath(QStringLiteral("music.desktop"));
        QVERIFY(writeFile(QByteArray("[Desktop Entry]\nType=Application\nName=Music\n"
                                     "Name[zh_CN]=音乐\nIcon=") +
                              QFile::encodeName(m_dir.filePath(QStringLiteral("music.png"))) +
                              "\nExec=music\n",
                          path));
        QPixmap red(48, 48);
        red.fill(Qt::red);
        QVERIFY(red.save(m_dir.filePath(QStringLiteral("music.png"))));

        localeName = QStringLiteral("zh_CN");
        LauncherBean bean(path);
        QCOMPARE(bean.displayName(), QStringLiteral("music"));
        bean.resolve();
        QCOMPARE(bean.displayName(), QStringLiteral("音乐"));
        QCOMPARE(bean.pinyin, QStringLiteral("YINLE"));
        QCOMPARE(image(bean.pixmap(16)).pixelColor(8, 8), QColor(Qt::red));
        QCOMPARE(image(launcherPixmap(LauncherBean(path), 16)).pixelColor(8, 8), QColor(Qt::red));

        localeName = QStringLiteral("de_DE");
        LauncherBean german(path);
        german.resolve();
        QCOMPARE(german.displayName(), QStringLiteral("Music"));

        // An icon no theme knows draws the default icon.
        const QString unknown = m_dir.filePath(QStringLiteral("unknown.desktop"));
        QVERIFY(writeFile("[Desktop Entry]\nType=Application\nName=U\nIcon=no-such-icon-x\n"
                          "Exec=u\n",
                          unknown));
        QCOMPARE(image(launcherPixmap(LauncherBean(unknown), 16)),
                 image(AppWindow::getIcon(nullptr, 16)));
    }

    // A desktop entry shows its Name in the user's language however the item
    // was made: from a stored path (favourites, the launcher), or as a
    // file-index result, which comes with its file name and the Name the
    // index read.
    void desktopEntryNames_data()
    {
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("shown");
        const QByteArray localized = "Name=Music\nName[zh]=音乐 (zh)\nName[zh_CN]=音乐\n";
        QTest::newRow("Name only") << QByteArray("Name=XTerm\n") << "zh_CN"
                                   << "XTerm";
        QTest::newRow("Name[ll_CC]") << localized << "zh_CN"
                                     << "音乐";
        QTest::newRow("Name[ll]") << localized << "zh_TW"
                                  << "音乐 (zh)";
        QTest::newRow("not translated for the locale") << localized << "de_DE"
                                                       << "Music";
        QTest::newRow("no Name") << QByteArray() << "zh_CN"
                                 << "debian-xterm";
    }
    void desktopEntryNames()
    {
        QFETCH(QByteArray, keys);
        QFETCH(QString, locale);
        QFETCH(QString, shown);
        const QString path = m_dir.filePath(QStringLiteral("debian-xterm.desktop"));
        QVERIFY(writeFile("[Desktop Entry]\nType=Application\n" + keys + "Exec=xterm\n", path));
        localeName = locale;

        LauncherBean stored(path);
        stored.resolve();
        QCOMPARE(stored.displayName(), shown);

        LauncherBean found(LauncherBean::File, 3);
        found.resolved = false;
        found.path = path;
        found.name = QStringLiteral("debian-xterm.desktop");
        found.secondName = readDesktopEntry(path)->name;
        found.resolve();
        QCOMPARE(found.displayName(), shown);
        QCOMPARE(found.name, shown);

        // Gone since it was indexed: the Name the index read.
        QVERIFY(QFile::remove(path));
        LauncherBean gone = found;
        gone.resolved = false;
        gone.name = QStringLiteral("debian-xterm.desktop");
        gone.resolve();
        QCOMPARE(gone.displayName(), shown);
    }

    void icons()
    {
        const QImage fallback = image(AppWindow::getIcon(nullptr, 20));
        {
            Catalogue catalogue;
            QCOMPARE(image(launcherPixmap(LauncherBean(QStringLiteral(":app/2005")), 20)),
                     image(SVG(QStringLiteral(":res/svg/add.svg")).pixmap(20)));
        }
        QCOMPARE(image(launcherPixmap(LauncherBean(QStringLiteral(":app/2005")), 20)), fallback);
        QCOMPARE(image(LauncherBean(LauncherBean::AddTile, 0).pixmap(20)),
                 image(SVG(QStringLiteral(":res/svg/add.svg")).pixmap(20)));
        QCOMPARE(image(LauncherBean(LauncherBean::AddTile, 1).pixmap(20)), fallback);
        QCOMPARE(image(LauncherBean(LauncherBean::Special, 4).pixmap(20)), fallback);
        LauncherBean special(LauncherBean::Special, 4);
        special.record = std::make_shared<SpecialRecord>();
        QCOMPARE(image(special.pixmap(20)).pixelColor(3, 3), QColor(Qt::red));
    }

    // Files open with the desktop's application and programs start with an
    // argument list, on a worker thread; names never pass through a shell.
    void openingFiles()
    {
        testsupport::RecordingLauncher launcher;
        const QString document = m_dir.filePath(QStringLiteral("a; rm -rf x $(id) `y`.txt"));
        QVERIFY(writeFile("doc", document));
        LauncherBean item(document);
        QVERIFY(openLauncherItem(item, nullptr, nullptr));
        QTRY_COMPARE(launcher.opened(), QStringList{document});

        const QString script = m_dir.filePath(QStringLiteral("run me.sh"));
        QVERIFY(writeExecutable(script, "#!/bin/sh\n"));
        LauncherBean program(script);
        QVERIFY(openLauncherItem(program, nullptr, nullptr));
        QTRY_COMPARE(launcher.starts().size(), 1);
        QCOMPARE(launcher.starts().at(0).program, script);
        QCOMPARE(launcher.starts().at(0).arguments, QStringList());
        QCOMPARE(launcher.starts().at(0).workDir, m_dir.path());

        LauncherBean folder(document);
        QVERIFY(openLauncherItemFolder(folder, nullptr, nullptr));
        QTRY_COMPARE(launcher.opened().size(), 2);
        QCOMPARE(launcher.opened().at(1), m_dir.path());
    }

    void openingDesktopEntries()
    {
        testsupport::RecordingLauncher launcher;
        const QString path = m_dir.filePath(QStringLiteral("viewer.desktop"));
        QVERIFY(writeFile("[Desktop Entry]\nType=Application\nName=Viewer\nIcon=viewer\n"
                          "Path=/srv/work\nExec=\"/opt/my viewer/bin\" --new %U %i\n",
                          path));
        LauncherBean bean(path);
        QVERIFY(openLauncherItem(bean, nullptr, nullptr));
        QTRY_COMPARE(launcher.starts().size(), 1);
        QCOMPARE(launcher.starts().at(0).program, QStringLiteral("/opt/my viewer/bin"));
        QCOMPARE(launcher.starts().at(0).arguments, QStringList({"--new", "--icon", "viewer"}));
        QCOMPARE(launcher.starts().at(0).workDir, QStringLiteral("/srv/work"));

        // In the desktop's terminal when one is known, else as it is.
        const QString terminalEntry = m_dir.filePath(QStringLiteral("top.desktop"));
        QVERIFY(writeFile("[Desktop Entry]\nType=Application\nName=Top\nTerminal=true\nExec=top\n",
                          terminalEntry));
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin));
        LauncherBean top(terminalEntry);
        QVERIFY(openLauncherItem(top, nullptr, nullptr));
        QTRY_COMPARE(launcher.starts().size(), 2);
        QCOMPARE(launcher.starts().at(1).program, QStringLiteral("top"));

        const QString terminal = bin + QStringLiteral("/x-terminal-emulator");
        QVERIFY(writeExecutable(terminal, "#!/bin/sh\n"));
        QVERIFY(openLauncherItem(top, nullptr, nullptr));
        QTRY_COMPARE(launcher.starts().size(), 3);
        qputenv("PATH", oldPath);
        QCOMPARE(launcher.starts().at(2).program, terminal);
        QCOMPARE(launcher.starts().at(2).arguments, QStringList({"-e", "top"}));

        // Without Path= it starts in the user's home, not in our own folder.
        const QString plain = m_dir.filePath(QStringLiteral("plain.desktop"));
        QVERIFY(writeFile("[Desktop Entry]\nType=Application\nName=P\nExec=plain\n", plain));
        LauncherBean plainBean(plain);
        QVERIFY(openLauncherItem(plainBean, nullptr, nullptr));
        QTRY_COMPARE(launcher.starts().size(), 4);
        QCOMPARE(launcher.starts().at(3).program, QStringLiteral("plain"));
        QCOMPARE(launcher.starts().at(3).workDir, QDir::homePath());
        QVERIFY(QDir::homePath() != QDir::currentPath());

        // A broken command starts nothing; the entry is there, so it is not
        // offered for removal.
        const QString broken = m_dir.filePath(QStringLiteral("broken.desktop"));
        QVERIFY(writeFile("[Desktop Entry]\nType=Application\nName=B\nExec=\"b\n", broken));
        bool removed = false;
        LauncherBean brokenBean(broken);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no command to start in"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("cannot open .*broken.desktop, which is there: "
                                                "its command did not start"));
        QVERIFY(openLauncherItem(brokenBean, nullptr, [&removed] { removed = true; }));
        QTRY_VERIFY(shownDialog());
        QCOMPARE(shownDialog()->title, QStringLiteral("Start Failed"));
        clickDialogButton(shownDialog(), QStringLiteral("OK"));
        QVERIFY(!removed);
        QCOMPARE(launcher.starts().size(), 4);
    }

    void openingTools()
    {
        testsupport::StartRecorder starts;
        Catalogue catalogue;
        LauncherBean bean(QStringLiteral(":app/2005"));
        QVERIFY(openLauncherItem(bean, nullptr, nullptr));
        QCOMPARE(starts.calls.size(), 1);
        QCOMPARE(starts.calls.at(0).info.id, 2005);
        QCOMPARE(starts.calls.at(0).source, int(LaunchFromView));
        QCOMPARE(starts.calls.at(0).newWindow, false);
    }

    void openingSpecialItems()
    {
        LauncherBean plain(LauncherBean::Special, 4);
        QVERIFY(openLauncherItem(plain, nullptr, nullptr));
        const auto record = std::make_shared<SpecialRecord>();
        LauncherBean special(LauncherBean::Special, 4);
        special.record = record;
        special.name = QStringLiteral("no");
        QVERIFY(!openLauncherItem(special, nullptr, nullptr));
        special.name = QStringLiteral("yes");
        QVERIFY(openLauncherItem(special, nullptr, nullptr));
        QCOMPARE(record->opened, 2);
    }

    // A target that is gone offers removal only to a caller that can remove.
    void missingTargets()
    {
        testsupport::RecordingLauncher launcher;
        const QString gone = m_dir.filePath(QStringLiteral("gone.txt"));
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("nowhere")),
                            m_dir.filePath(QStringLiteral("dead-link"))));
        LauncherBean silent(gone);
        QVERIFY(!openLauncherItem(silent, nullptr, nullptr));
        QVERIFY(!shownDialog());

        int removed = 0;
        LauncherBean link(m_dir.filePath(QStringLiteral("dead-link")));
        QVERIFY(!openLauncherItem(link, nullptr, [&removed] { ++removed; }));
        AppDialog* dialog = shownDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->message, QStringLiteral("The target not exists. Remove this item?"));
        clickDialogButton(dialog, QStringLiteral("Cancel"));
        QCOMPARE(removed, 0);

        QVERIFY(!openLauncherItem(link, nullptr, [&removed] { ++removed; }));
        clickDialogButton(shownDialog(), QStringLiteral("Remove"));
        QCOMPARE(removed, 1);
        QCOMPARE(launcher.count(), 0);
    }

    // The desktop refuses a target that is there: it is a good item, not one
    // to remove. The answer comes back to the GUI thread as a note that it
    // did not open and a line in the log; a window closed meanwhile gets none.
    void refusedOpen()
    {
        testsupport::RecordingLauncher launcher(false);
        const QString file = m_dir.filePath(QStringLiteral("refused <b>.txt"));
        QVERIFY(writeFile("r", file));
        const QRegularExpression why(
            "cannot open .*refused <b>.txt, which is there: no program took it");
        bool removed = false;
        LauncherBean bean(file);
        QTest::ignoreMessage(QtWarningMsg, why);
        QVERIFY(openLauncherItem(bean, nullptr, [&removed] { removed = true; }));
        QTRY_VERIFY(shownDialog());
        AppDialog* dialog = shownDialog();
        QCOMPARE(dialog->title, QStringLiteral("Start Failed"));
        QCOMPARE(dialog->message, file.toHtmlEscaped());
        for (BaseButton* button : dialog->findChildren<BaseButton*>())
            QVERIFY(button->text() != QStringLiteral("Remove"));
        clickDialogButton(dialog, QStringLiteral("OK"));
        QVERIFY(!removed);
        QVERIFY(QFileInfo::exists(file));

        testsupport::CapturedMessages log;
        auto* window = new QWidget;
        QVERIFY(openLauncherItem(bean, window, nullptr));
        delete window;
        QTRY_COMPARE(log.lines().filter(why).size(), 1);
        QVERIFY(!shownDialog());
        // A later answer for a window that is still there does come.
        QVERIFY(openLauncherItem(bean, nullptr, nullptr));
        QTRY_VERIFY(shownDialog());
        QCOMPARE(shownDialogs().size(), 1);
        QCOMPARE(log.lines().filter(why).size(), 2);
    }

    // A target gone by the time the desktop refused it is offered for
    // removal.
    void refusedOpenOfGoneTarget()
    {
        const QString file = m_dir.filePath(QStringLiteral("vanishing.txt"));
        QVERIFY(writeFile("v", file));
        RemovingLauncher launcher;
        bool removed = false;
        LauncherBean bean(file);
        QVERIFY(openLauncherItem(bean, nullptr, [&removed] { removed = true; }));
        QTRY_VERIFY(shownDialog());
        QCOMPARE(shownDialog()->message,
                 QStringLiteral("The target not exists. Remove this item?"));
        clickDialogButton(shownDialog(), QStringLiteral("Remove"));
        QVERIFY(removed);
        QCOMPARE(launcher.opened, QStringList{file});
    }

private:
    QTemporaryDir m_dir;
};

BRIMLET_TEST_MAIN(TestLauncher)

#include "tst_launcher.moc"
