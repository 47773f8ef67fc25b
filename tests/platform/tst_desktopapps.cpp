#include "platform/desktopapps.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

bool writeEntry(const QString& dir, const QString& id)
{
    return writeText(dir + "/" + id, "[Desktop Entry]\nType=Application\nName=X\nExec=true\n");
}

} // namespace

// Application folders and the everyday programs, from fixture XDG folders.
class DesktopAppsTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void applicationFolders();
    void desktopIdsAndSubfolders();
    void defaultsFromMimeapps();
    void everydayPrograms();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_system; // a data folder standing for /usr/share
    QString m_local;
    QString m_user;
};

void DesktopAppsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_system = m_dir->filePath("share");
    m_local = m_dir->filePath("local/share");
    m_user = platform::userApplicationsDir();
    QDir(m_user).removeRecursively();
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  "/mimeapps.list");
    qputenv("XDG_DATA_DIRS", (m_local + ":" + m_system + "/:relative:" + m_local).toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", m_dir->filePath("etc").toLocal8Bit());
    qunsetenv("XDG_CURRENT_DESKTOP");
}

void DesktopAppsTest::cleanup()
{
    qunsetenv("XDG_DATA_DIRS");
    qunsetenv("XDG_CONFIG_DIRS");
}

void DesktopAppsTest::applicationFolders()
{
    QCOMPARE(platform::systemApplicationsDir(), QStringLiteral("/usr/share/applications"));
    QCOMPARE(platform::userApplicationsDir(),
             QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                 "/applications");
    // Each once, relative ones left out, the system and user folders apart.
    QCOMPARE(platform::otherApplicationDirs(),
             (QStringList{m_local + "/applications", m_system + "/applications"}));
    qputenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    QCOMPARE(platform::otherApplicationDirs(), QStringList{"/usr/local/share/applications"});
}

void DesktopAppsTest::desktopIdsAndSubfolders()
{
    QVERIFY(writeEntry(m_system + "/applications", "a.desktop"));
    QVERIFY(writeEntry(m_system + "/applications/kde4", "editor.desktop"));
    QVERIFY(writeEntry(m_local + "/applications", "a.desktop"));
    QCOMPARE(platform::desktopEntryFile("a.desktop"), m_local + "/applications/a.desktop");
    QCOMPARE(platform::desktopEntryFile("kde4-editor.desktop"),
             m_system + "/applications/kde4/editor.desktop");
    QVERIFY(writeEntry(m_user, "a.desktop"));
    QCOMPARE(platform::desktopEntryFile("a.desktop"), m_user + "/a.desktop");
    QVERIFY(platform::desktopEntryFile("missing.desktop").isEmpty());
    QVERIFY(platform::desktopEntryFile("../a.desktop").isEmpty());
    QVERIFY(platform::desktopEntryFile("").isEmpty());
}

void DesktopAppsTest::defaultsFromMimeapps()
{
    QVERIFY(writeEntry(m_system + "/applications", "files.desktop"));
    QVERIFY(writeEntry(m_system + "/applications", "other-files.desktop"));
    // The system list names one; the user's list, read first, names a
    // missing one and then another.
    QVERIFY(writeText(m_system + "/applications/mimeapps.list",
                      "[Default Applications]\ninode/directory=files.desktop\n"));
    QCOMPARE(platform::defaultDesktopIdFor("inode/directory"), QStringLiteral("files.desktop"));
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY(writeText(config + "/mimeapps.list",
                      "[Added Associations]\ninode/directory=nothing.desktop\n"
                      "[Default Applications]\n# comment\n"
                      "inode/directory=gone.desktop;other-files.desktop;\n"));
    QCOMPARE(platform::defaultDesktopIdFor("inode/directory"),
             QStringLiteral("other-files.desktop"));
    QCOMPARE(platform::fileManagerEntry(), m_system + "/applications/other-files.desktop");
    QVERIFY(platform::defaultDesktopIdFor("text/plain").isEmpty());
    // The desktop's own list comes first.
    qputenv("XDG_CURRENT_DESKTOP", "Test:Other");
    QVERIFY(writeText(config + "/test-mimeapps.list",
                      "[Default Applications]\ninode/directory=files.desktop\n"));
    QCOMPARE(platform::defaultDesktopIdFor("inode/directory"), QStringLiteral("files.desktop"));
}

void DesktopAppsTest::everydayPrograms()
{
    const QString apps = m_system + "/applications";
    QVERIFY(platform::everydayProgramEntries().isEmpty());
    for (const char* id : {"xterm.desktop", "org.gnome.Terminal.desktop", "mate-calc.desktop",
                           "thunar.desktop", "my-browser.desktop", "firefox.desktop"})
        QVERIFY(writeEntry(apps, id));
    QVERIFY(writeText(apps + "/mimeapps.list",
                      "[Default Applications]\nx-scheme-handler/https=my-browser.desktop\n"));
    // In order: terminal, calculator, (no monitor), file manager, (no
    // editor), browser; a known id earlier in the list wins.
    QCOMPARE(platform::everydayProgramEntries(),
             (QStringList{apps + "/org.gnome.Terminal.desktop", apps + "/mate-calc.desktop",
                          apps + "/thunar.desktop", apps + "/my-browser.desktop"}));
}

BRIMLET_TEST_GUILESS_MAIN(DesktopAppsTest)

#include "tst_desktopapps.moc"
