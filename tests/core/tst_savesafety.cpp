#include "core/data/codec.h"
#include "core/data/globals.h"
#include "core/data/json.h"
#include "core/data/paths.h"
#include "core/data/settingsfile.h"
#include "core/runtime/appshortcut.h"
#include "core/runtime/globalconfig.h"
#include "platform/filewrite.h"
#include "platform/systemtheme.h"
#include "support/filebytes.h"
#include "support/fileconditions.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <memory>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// What users keep survives a full disk, a kill in the middle of a save and a
// folder that takes no new file. The kill tests fork a child that saves in a
// loop and kill it at random points.

using testsupport::readBytes;
using Scheme = platform::SystemTheme::Scheme;

namespace {

// Two complete configurations a save loop alternates between; long enough to
// take more than one write.
QByteArray generation(char which)
{
    QByteArray filler;
    for (int i = 0; i < 4000; ++i)
        filler += char('a' + (i * 7 + which) % 26);
    return "{\"gen\":\"" + QByteArray(1, which) + "\",\"lastDir\":\"/home/ann/" + filler +
           "\",\"theme\":2}";
}

bool isGeneration(const QByteArray& payload)
{
    return payload == generation('a') || payload == generation('b');
}

// The forked child's loop: "global" saves the global configuration, "file"
// writes a settings file (into a folder that takes no new file). A byte on
// `ready` tells the parent that it runs. Never returns.
[[noreturn]] void saveLoop(const QString& mode, const QString& path, int ready)
{
    // Permissions hold for root as well: the folder really refuses.
    const testsupport::NoPermissionOverride asUser;
    if (::write(ready, "r", 1) != 1)
        _exit(1);
    for (int i = 0;; ++i) {
        const QByteArray text = generation(i % 2 ? 'b' : 'a');
        if (mode == QLatin1String("global")) {
            globalConfig.setText(QString::fromUtf8(text));
            saveGlobalConfig();
        } else {
            writeEdbFile(text, path, true);
        }
    }
}

// Kills a save loop at random points `rounds` times; after each kill
// `complete` must hold. The files exist before the first round.
void killSaveLoops(const QString& mode, const QString& path, int rounds,
                   const std::function<bool(QString&)>& complete)
{
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    // The loop's warnings would flood the log.
    const QtMessageHandler quiet =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const auto restore = qScopeGuard([quiet] { qInstallMessageHandler(quiet); });
    for (int round = 0; round < rounds; ++round) {
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(ready[0]);
            saveLoop(mode, path, ready[1]);
        }
        ::close(ready[1]);
        pollfd wait{ready[0], POLLIN, 0};
        char byte = 0;
        const bool started = ::poll(&wait, 1, 20000) == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (started)
            QThread::usleep(random.bounded(20000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        QVERIFY2(started, "the save loop never got ready");
        QString what;
        QVERIFY2(complete(what), qPrintable(QStringLiteral("kill %1: %2").arg(round).arg(what)));
    }
}

// The folders the kill tests write, on tmpfs where mounting is allowed: a kill
// leaves the page cache as it is, so only the time fsync takes differs, and
// 200 rounds on a busy disk would take minutes.
class FastFolders final
{
public:
    explicit FastFolders(const QStringList& folders)
    {
        for (const QString& folder : folders) {
            QDir().mkpath(folder);
            m_mounts.push_back(std::make_unique<testsupport::TmpfsMount>(folder, "size=8m"));
        }
    }

private:
    std::vector<std::unique_ptr<testsupport::TmpfsMount>> m_mounts;
};

// A file in a folder that takes no new file (for root too, while a
// NoPermissionOverride lives), so that it is written in place; the folder is
// writable again when the object goes.
class LockedFile final
{
public:
    explicit LockedFile(const QByteArray& content)
        : m_folder(m_dir.filePath(QStringLiteral("locked"))),
          m_path(m_folder + QStringLiteral("/notes.txt"))
    {
        m_ok = testsupport::writeBytes(m_path, content) &&
               QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    ~LockedFile()
    {
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    bool ok() const { return m_ok; }
    QString path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_path;
    bool m_ok = false;
};

QString settingsFolder()
{
    return QFileInfo(globalConfigPath()).absolutePath();
}

QString backupFolder()
{
    return QFileInfo(globalBackupPath()).absolutePath();
}

} // namespace

class TestSaveSafety final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        for (const QString& path : {globalConfigPath(), globalBackupPath(), shortcutConfigPath()})
            QFile::remove(path);
        qDeleteAll(QList<AppShortcut*>(appShortcuts));
        platform::SystemTheme::instance()->setReader([] { return Scheme::Light; });
    }

    void cleanupTestCase()
    {
        platform::SystemTheme::instance()->setReader(nullptr);
        qDeleteAll(QList<AppShortcut*>(appShortcuts));
    }

    // A full disk: every save fails, the settings, their backup and the
    // hotkeys keep their old bytes, and the next start reads the old settings.
    void fullDiskKeepsSettingsBackupAndHotkeys()
    {
        const testsupport::TmpfsMount settingsDisk(settingsFolder(), "size=64k");
        if (!settingsDisk.ok())
            QSKIP(qPrintable(QStringLiteral("mounting a small tmpfs was refused (%1): the "
                                            "full-disk test needs the right to mount")
                                 .arg(settingsDisk.error())));
        const testsupport::TmpfsMount backupDisk(backupFolder(), "size=64k");
        QVERIFY2(backupDisk.ok(), qPrintable(backupDisk.error()));

        globalConfig.setText(QStringLiteral("{\"lastDir\":\"/home/ann/old\",\"theme\":2}"));
        saveGlobalConfig();
        loadShortcuts();
        saveShortcuts();
        const QByteArray settings = readBytes(globalConfigPath());
        const QByteArray backup = readBytes(globalBackupPath());
        const QByteArray hotkeys = readBytes(shortcutConfigPath());
        QVERIFY(!settings.isEmpty());
        QCOMPARE(backup, settings);
        QVERIFY(!hotkeys.isEmpty());

        QVERIFY(testsupport::fillFileSystem(settingsFolder()));
        QVERIFY(testsupport::fillFileSystem(backupFolder()));
        globalConfig.put("lastDir", QStringLiteral("/home/ann/new"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("global configuration not saved"));
        saveGlobalConfig();
        QVERIFY(!appShortcuts.isEmpty());
        appShortcuts.first()->ext = 5;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("shortcut table not saved"));
        saveShortcuts();

        QCOMPARE(readBytes(globalConfigPath()), settings);
        QCOMPARE(readBytes(globalBackupPath()), backup);
        QCOMPARE(readBytes(shortcutConfigPath()), hotkeys);

        // The next start, still on the full disk.
        qDeleteAll(QList<AppShortcut*>(appShortcuts));
        globalConfig.setText(QStringLiteral("null"));
        initGlobalConfig();
        QCOMPARE(lastDir, QStringLiteral("/home/ann/old"));
        QCOMPARE(themeMode, 2);
        QVERIFY(!appShortcuts.isEmpty());
        QCOMPARE(appShortcuts.first()->ext, 0);
    }

    // Killed at any point of a save, the file or its backup holds one whole
    // configuration.
    void killedSaveLeavesWholeSettings()
    {
        const FastFolders fast({settingsFolder(), backupFolder()});
        globalConfig.setText(QString::fromUtf8(generation('a')));
        saveGlobalConfig();
        killSaveLoops(QStringLiteral("global"), QString(), 200, [](QString& what) {
            const QByteArray main = readEdbFile(globalConfigPath(), false);
            const QByteArray backup = readEdbFile(globalBackupPath(), false);
            what = QStringLiteral("file %1 bytes, backup %2 bytes")
                       .arg(main.size())
                       .arg(backup.size());
            return isGeneration(main) || isGeneration(backup);
        });
    }

    // A folder that takes no temporary file: the file is written in place,
    // reported as such, and a kill mid-write leaves the old or the new content
    // readable.
    void folderWithoutNewFiles()
    {
        const QTemporaryDir dir;
        const FastFolders fast({dir.path(), backupFolder()});
        const QString folder = dir.filePath(QStringLiteral("locked"));
        const QString path = folder + QStringLiteral("/table.bdb");
        QVERIFY(writeEdbFile(generation('a'), path, true));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        {
            const testsupport::NoPermissionOverride asUser;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(" written in place"));
            QVERIFY(writeEdbFile(generation('b'), path, true));
        }
        QCOMPARE(readEdbFile(path, false), generation('b'));

        killSaveLoops(QStringLiteral("file"), path, 200, [&path](QString& what) {
            const QByteArray payload = readEdbFile(path, false);
            what = QStringLiteral("the table holds %1 readable bytes").arg(payload.size());
            return isGeneration(payload);
        });
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Shorter content written in place leaves nothing of the old behind.
    void inPlaceShorterContent()
    {
        const LockedFile locked(QByteArray(4000, 'a'));
        QVERIFY(locked.ok());
        const testsupport::NoPermissionOverride asUser;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(" written in place"));
        QCOMPARE(platform::writeFileSafely(locked.path(), [] { return QByteArray("short"); }),
                 platform::FileWrite::InPlace);
        QCOMPARE(readBytes(locked.path()), QByteArray("short"));
        QCOMPARE(platform::readKeptFile(locked.path()), QByteArray());
    }

    // A write in place killed half-way leaves the file cut short and its last
    // whole content kept aside. The next write keeps that copy, not the cut
    // file, until it is done: killed again, the whole content is still there.
    void cutShortWriteKeepsItsCopy()
    {
        const QByteArray whole = generation('a');
        const LockedFile locked(whole);
        QVERIFY(locked.ok());
        const QString path = locked.path();
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            const testsupport::NoPermissionOverride asUser;
            platform::writeFileSafely(path, [&path]() -> QByteArray {
                // Half the new bytes are written when the kill comes.
                QFile file(path);
                const bool cut =
                    file.open(QIODevice::ReadWrite) && file.write("half") == 4 && file.resize(4);
                _exit(cut ? 0 : 1);
            });
            _exit(2);
        }
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(readBytes(path), QByteArray("half"));
        QCOMPARE(platform::readKeptFile(path), whole);

        QByteArray keptDuringWrite;
        {
            const testsupport::NoPermissionOverride asUser;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(" written in place"));
            QCOMPARE(platform::writeFileSafely(path,
                                               [&] {
                                                   keptDuringWrite = platform::readKeptFile(path);
                                                   return generation('b');
                                               }),
                     platform::FileWrite::InPlace);
        }
        QCOMPARE(keptDuringWrite, whole);
        QCOMPARE(readBytes(path), generation('b'));
        QCOMPARE(platform::readKeptFile(path), QByteArray());
    }

    // Text that does not parse back is never written over a settings file.
    void unparsableTextIsNotSaved()
    {
        const QString path = globalConfigPath();
        QVERIFY(writeSettingsFile(QStringLiteral("{\"theme\":2}"), path));
        const QByteArray before = readBytes(path);
        for (const char* text : {"{\"theme\":", "", "{\"a\":1} x"}) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("its text is no JSON document"));
            QVERIFY(!writeSettingsFile(QString::fromUtf8(text), path));
            QCOMPARE(readBytes(path), before);
        }
    }
};

BRIMLET_TEST_MAIN(TestSaveSafety)
#include "tst_savesafety.moc"
