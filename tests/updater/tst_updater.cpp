#include "updater/installation.h"
#include "updater/updater_p.h"

#include "support/testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Unbuffered: no 16 KiB buffer for each of the many small files.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? file.readAll() : QByteArray();
}

// A fake program: when started it writes its version into "ran" beside it.
QByteArray fakeProgram(const QByteArray& version)
{
    return "#!/bin/sh\necho " + version + " > \"$(dirname \"$0\")/ran\"\n";
}

// The entries of one folder, without "." and "..".
QList<QByteArray> folderEntries(const QByteArray& folder)
{
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        ::closedir(dir);
    }
    return names;
}

QByteArray fileBytes(const QByteArray& path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, int(got));
    if (fd >= 0)
        ::close(fd);
    return bytes;
}

// Plain system calls below: the test of kills looks at a few hundred files
// a hundred times, and Qt's file classes allocate a lot for each under the
// address sanitizer.
void addContents(const QByteArray& root, const QByteArray& relative,
                 QMap<QString, QByteArray>* entries)
{
    for (const QByteArray& name :
         folderEntries(relative.isEmpty() ? root : root + '/' + relative)) {
        const QByteArray child = relative.isEmpty() ? name : relative + '/' + name;
        const QByteArray path = root + '/' + child;
        struct stat info;
        if (::lstat(path.constData(), &info) != 0)
            continue;
        QByteArray value;
        if (S_ISLNK(info.st_mode)) {
            char target[4096];
            const ssize_t size = ::readlink(path.constData(), target, sizeof target);
            value = "-> " + QByteArray(target, size < 0 ? 0 : int(size));
        } else if (S_ISDIR(info.st_mode)) {
            value = "dir";
            addContents(root, child, entries);
        } else {
            value = QByteArray::number(info.st_mode & 07777, 8) + ' ' + fileBytes(path);
        }
        entries->insert(QFile::decodeName(child), value);
    }
}

// Everything under `folder` by relative path: a folder as "dir", a link as
// "-> target", a file as its access bits and content.
QMap<QString, QByteArray> contents(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    addContents(QFile::encodeName(folder), QByteArray(), &entries);
    return entries;
}

// A copy of the folder `from` whose files are hard links to the originals.
bool linkTree(const QByteArray& from, const QByteArray& to)
{
    if (::mkdir(to.constData(), 0755) != 0)
        return false;
    for (const QByteArray& name : folderEntries(from)) {
        struct stat info;
        if (::lstat((from + '/' + name).constData(), &info) != 0)
            return false;
        const bool ok = S_ISDIR(info.st_mode) ? linkTree(from + '/' + name, to + '/' + name)
                                              : ::link((from + '/' + name).constData(),
                                                       (to + '/' + name).constData()) == 0;
        if (!ok)
            return false;
    }
    return true;
}

bool removeTree(const QByteArray& path)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return ::unlink(path.constData()) == 0;
    bool ok = true;
    for (const QByteArray& name : folderEntries(path))
        ok = removeTree(path + '/' + name) && ok;
    return ::rmdir(path.constData()) == 0 && ok;
}

// The names two states differ in, for a failure message.
QString differences(const QMap<QString, QByteArray>& found, const QMap<QString, QByteArray>& wanted)
{
    QStringList names;
    for (auto it = found.begin(); it != found.end(); ++it)
        if (wanted.value(it.key(), "(none)") != it.value())
            names << it.key();
    for (auto it = wanted.begin(); it != wanted.end(); ++it)
        if (!found.contains(it.key()))
            names << "missing " + it.key();
    return names.mid(0, 8).join(", ") + (names.size() > 8 ? ", ..." : "");
}

// Whether anything (a dangling link included) is at `path`.
bool present(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The installation's entries but for its install's folder and what was kept
// aside beside it.
QMap<QString, QByteArray> withoutStaging(QMap<QString, QByteArray> entries)
{
    for (auto it = entries.begin(); it != entries.end();)
        it = it.key().startsWith(".brimlet-update") ? entries.erase(it) : std::next(it);
    return entries;
}

// The names beside the install's folder that recovery kept a damaged
// record or folder under.
QStringList keptAside(const QString& install)
{
    return QDir(install).entryList({".brimlet-update.damaged-*"},
                                   QDir::AllEntries | QDir::Hidden | QDir::System);
}

// A record as an install writes it into the install's folder `folder`.
void writeRecord(const QString& folder, const QByteArray& state, const QByteArray& lines)
{
    writeFile(folder + "/record", "brimlet install record 1\n" + state + '\n' + lines + "end\n");
}

// Thrown by a placing check: the install stops there as a kill would stop it.
struct Stopped
{};

PlacingCheck stopBefore(const QString& path)
{
    return [path](const QString& relative) {
        if (relative == path)
            throw Stopped();
        return true;
    };
}

// A folder in memory where there is one: a hundred installs of small files
// stay quick, and syncing to a disk is nothing a kill could test.
QString quickTempRoot()
{
    const QFileInfo shm("/dev/shm");
    return shm.isDir() && shm.isWritable() ? shm.absoluteFilePath() : QDir::tempPath();
}

bool waitForFile(const QString& path, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(path) || QFileInfo(path).size() == 0) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace

class TestUpdater : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_install;
    QString m_work;
    QString m_patch;

    void makeInstallation()
    {
        m_install = m_dir.path() + "/install";
        m_work = m_dir.path() + "/data/update";
        m_patch = m_work + "/patch";
        writeFile(m_install + "/brimlet", fakeProgram("old"), true);
        writeFile(m_install + "/lib/plugin.so", "old plugin");
        writeFile(m_install + "/notes.txt", "kept by the update");
    }

    QStringList arguments(qint64 pid) const
    {
        return {QStringLiteral("--waitPid=%1").arg(pid),
                "--updateSleep=0",
                "--updatePathSource=" + m_patch,
                "--updatePathTarget=" + m_install,
                "--runProgramOnFinish=" + m_install + "/brimlet",
                "--deleteDirOnFinish=" + m_work,
                "--logFile=" + m_dir.path() + "/data/log/updater.log"};
    }

private slots:
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        makeInstallation();
    }

    // The running program is waited for, its files are replaced, it starts
    // again in its new version, and the work folder is gone.
    void replacesAndRestarts()
    {
        writeFile(m_patch + "/brimlet", fakeProgram("new"), true);
        writeFile(m_patch + "/lib/plugin.so", "new plugin");
        writeFile(m_patch + "/lib/added.so", "added");

        QProcess running;
        running.start("sleep", {"0.6"});
        QVERIFY(running.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(QProcess::execute(BRIMLET_UPDATER_PATH, arguments(running.processId())), 0);
        QVERIFY2(clock.elapsed() >= 400, "the updater did not wait for the program");
        running.waitForFinished();

        QVERIFY(waitForFile(m_install + "/ran", 5000));
        QCOMPARE(readFile(m_install + "/ran"), QByteArray("new\n"));
        QCOMPARE(readFile(m_install + "/lib/plugin.so"), QByteArray("new plugin"));
        QCOMPARE(readFile(m_install + "/lib/added.so"), QByteArray("added"));
        QCOMPARE(readFile(m_install + "/notes.txt"), QByteArray("kept by the update"));
        QVERIFY(QFileInfo(m_install + "/brimlet").isExecutable());
        QVERIFY(!QFileInfo::exists(m_work));
        for (const QString& name : contents(m_install).keys())
            QVERIFY2(!name.contains(".brimlet-"), qPrintable(name));
        QVERIFY(readFile(m_dir.path() + "/data/log/updater.log").contains("files in place"));
    }

    // A step that fails puts every replaced file back, leaves none of the
    // update, starts the old program and keeps the work folder.
    void failedCopyRestores()
    {
        writeFile(m_patch + "/brimlet", fakeProgram("new"), true);
        writeFile(m_patch + "/lib/plugin.so", "new plugin");
        // A file where the installation holds a file: its folder cannot be made.
        writeFile(m_patch + "/notes.txt/inner", "cannot go there");
        const auto before = contents(m_install);

        QCOMPARE(QProcess::execute(BRIMLET_UPDATER_PATH, arguments(0)), 1);
        QVERIFY(waitForFile(m_install + "/ran", 5000));
        QCOMPARE(readFile(m_install + "/ran"), QByteArray("old\n"));
        auto after = contents(m_install);
        after.remove("ran");
        QCOMPARE(after, before);
        QVERIFY(QFileInfo::exists(m_patch));
        QVERIFY(readFile(m_dir.path() + "/data/log/updater.log").contains("update failed"));
    }

    // A failure after some files were already in place undoes those too.
    void failureAfterReplacingRestores_data()
    {
        QTest::addColumn<QString>("failAt");
        QTest::newRow("first") << "brimlet";
        QTest::newRow("middle") << "lib/added.so";
        QTest::newRow("replacing") << "lib/plugin.so";
        QTest::newRow("last, in a new folder") << "share/icons/app.png";
    }
    void failureAfterReplacingRestores()
    {
        QFETCH(QString, failAt);
        writeFile(m_patch + "/brimlet", fakeProgram("new"), true);
        writeFile(m_patch + "/lib/added.so", "added");
        writeFile(m_patch + "/lib/plugin.so", "new plugin");
        // Its folders are made before the first file moves; the undo takes
        // them away again.
        writeFile(m_patch + "/share/icons/app.png", "icon");
        const auto before = contents(m_install);
        QString error;
        QVERIFY(!installFiles(m_patch, m_install, &error,
                              [&](const QString& rel) { return rel != failAt; }));
        QVERIFY(error.contains(failAt));
        QCOMPARE(contents(m_install), before);
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown") << QStringList{"--format=all"};
        QTest::newRow("no value") << QStringList{"--updateSleep"};
        QTest::newRow("bad number") << QStringList{"--updateSleep=soon"};
        QTest::newRow("negative wait") << QStringList{"--waitTimeout=-1"};
        QTest::newRow("missing folders") << QStringList{"--updateSleep=0"};
    }
    void badArguments()
    {
        QFETCH(QStringList, args);
        UpdaterOptions options;
        QString error;
        QVERIFY(!parseUpdaterArgs(args, &options, &error));
        QVERIFY(!error.isEmpty());
    }

    // An update holding anything but plain files is refused whole: a link
    // would put what it points at into the installation.
    void refusedUpdates_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("link to a file outside") << "file link"
                                                << "link in the update";
        QTest::newRow("link to a folder outside") << "folder link"
                                                  << "link in the update";
        QTest::newRow("dangling link") << "dangling link"
                                       << "link in the update";
        QTest::newRow("named pipe") << "pipe"
                                    << "not a plain file";
        QTest::newRow("the install's own folder") << "staging"
                                                  << "may not hold";
        QTest::newRow("a folder of the installation links out") << "installed link"
                                                                << "link";
    }
    void refusedUpdates()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        writeFile(m_patch + "/brimlet", fakeProgram("new"), true);
        writeFile(m_patch + "/lib/plugin.so", "new plugin");
        const QString outside = m_dir.path() + "/outside";
        writeFile(outside + "/secret", "not for the installation");
        const QString odd = m_patch + "/lib/odd.so";
        if (kind == "file link")
            QVERIFY(QFile::link(outside + "/secret", odd));
        else if (kind == "folder link")
            QVERIFY(QFile::link(outside, odd));
        else if (kind == "dangling link")
            QVERIFY(QFile::link(outside + "/gone", odd));
        else if (kind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(odd).constData(), 0600), 0);
        else if (kind == "staging")
            writeFile(m_patch + "/.brimlet-update/record", "{\"state\":\"committed\"}");
        if (kind == "installed link") {
            // An installed folder the update would write into.
            QVERIFY(QFile::link(outside, m_install + "/share"));
            writeFile(m_patch + "/share/secret", "replaced");
        }
        const auto before = contents(m_install);
        const auto outsideBefore = contents(outside);

        QString error;
        QVERIFY(!installFiles(m_patch, m_install, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(contents(m_install), before);
        QCOMPARE(contents(outside), outsideBefore);
    }

    // Nothing an install's folder or its record says leads recovery out of
    // the installation. An install folder of another user is left as it is;
    // one that is a link or a file, or a record naming a path through a link,
    // or outside, is taken as damaged: kept aside (a link as the link), the
    // installation as found, and the next update proceeds.
    void recoveryStaysInside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("refused");
        // With the mark that no undo began, a damaged record's install is
        // finished from what its folder holds: that must not go through a
        // link either.
        QTest::addColumn<bool>("marked");
        QTest::newRow("install folder links out, nothing recorded")
            << "folder link" << false << false;
        QTest::newRow("install folder links out, committed")
            << "folder link committed" << false << false;
        QTest::newRow("install folder links out, installing")
            << "folder link installing" << false << false;
        QTest::newRow("install folder is a file") << "folder file" << false << false;
        QTest::newRow("install folder of another user") << "other user" << true << false;
        for (const bool marked : {false, true}) {
            const char* suffix = marked ? ", marked" : "";
            QTest::addRow("record replaces through a link%s", suffix)
                << "through link installing" << false << marked;
            QTest::addRow("record takes back through a link%s", suffix)
                << "through link undoing" << false << marked;
            QTest::addRow("new files are a link%s", suffix) << "new link" << false << marked;
            QTest::addRow("kept files are a link%s", suffix) << "old link" << false << marked;
        }
        QTest::newRow("record names ../x") << "parent" << false << false;
        QTest::newRow("record names /x") << "absolute" << false << false;
        // The system calls would stop at the NUL: "brimlet".
        QTest::newRow("record names brimlet%00/..") << "nul" << false << false;
        QTest::newRow("record names brimlet%00") << "nul installing" << false << false;
    }
    void recoveryStaysInside()
    {
        QFETCH(QString, kind);
        QFETCH(bool, refused);
        QFETCH(bool, marked);
        const QString outside = m_dir.path() + "/outside";
        writeFile(outside + "/secret", "not the installation's");
        writeFile(outside + "/notes.txt", "not the installation's notes");
        writeFile(outside + "/old/brimlet", "kept elsewhere");
        writeFile(outside + "/new/brimlet", fakeProgram("planted"), true);
        QVERIFY(QFile::link(outside, m_install + "/lnk"));
        const QString staging = stagingFolder(m_install);
        if (kind.startsWith("folder link")) {
            if (kind.endsWith("committed"))
                writeRecord(outside, "committed", "file 1 brimlet\n");
            else if (kind.endsWith("installing"))
                writeRecord(outside, "installing", "file 1 brimlet\n");
            QVERIFY(QFile::link(outside, staging));
        } else if (kind == "folder file") {
            writeFile(staging, "brimlet install record 1\ncommitted\nend\n");
        } else if (kind == "other user") {
            if (::geteuid() != 0)
                QSKIP("only root can make a folder that another user owns");
            writeFile(staging + "/new/brimlet", fakeProgram("planted"), true);
            writeRecord(staging, "installing", "file 1 brimlet\n");
            QCOMPARE(::chown(QFile::encodeName(staging).constData(), 65534, 65534), 0);
        } else if (kind == "through link installing") {
            writeFile(staging + "/new/lnk/secret", "planted");
            writeRecord(staging, "installing", "file 1 lnk/secret\n");
        } else if (kind == "through link undoing") {
            QVERIFY(QDir().mkpath(staging + "/new"));
            writeRecord(staging, "undoing", "file 0 lnk/secret\n");
        } else if (kind == "new link") {
            QVERIFY(QDir().mkpath(staging));
            QVERIFY(QFile::link(outside, staging + "/new"));
            writeRecord(staging, "installing", "file 0 secret\n");
        } else if (kind == "old link") {
            QVERIFY(QDir().mkpath(staging + "/new"));
            QVERIFY(QFile::link(outside, staging + "/old"));
            writeRecord(staging, "undoing", "file 1 notes.txt\n");
        } else if (kind == "parent") {
            QVERIFY(QDir().mkpath(staging + "/new"));
            writeRecord(staging, "undoing", "file 0 ../outside/secret\n");
        } else if (kind == "nul") {
            QVERIFY(QDir().mkpath(staging + "/new"));
            writeRecord(staging, "undoing", "file 0 brimlet%00/..\n");
        } else if (kind == "nul installing") {
            writeFile(staging + "/new/brimlet", fakeProgram("planted"), true);
            writeRecord(staging, "installing", "file 1 brimlet%00\n");
        } else {
            writeFile(staging + "/new/brimlet", fakeProgram("planted"), true);
            writeRecord(staging, "installing", "file 1 /brimlet\n");
        }
        if (marked)
            writeFile(staging + "/forward", "");
        const auto before = contents(m_install);
        const auto outsideBefore = contents(outside);

        const InstallRecovery recovery = recoverInstall(m_install);
        QCOMPARE(contents(outside), outsideBefore);
        QVERIFY(recovery.found);
        if (refused) {
            QVERIFY(!recovery.ok);
            QVERIFY2(recovery.error.contains(staging), qPrintable(recovery.error));
            QCOMPARE(contents(m_install), before);
            return;
        }
        QVERIFY2(recovery.ok, qPrintable(recovery.error));
        QVERIFY2(recovery.what.contains("damaged"), qPrintable(recovery.what));
        QVERIFY(!present(staging));
        const QStringList aside = keptAside(m_install);
        QCOMPARE(aside.size(), 1);
        if (kind.startsWith("folder link"))
            QCOMPARE(QFileInfo(m_install + '/' + aside.first()).symLinkTarget(), outside);
        QCOMPARE(withoutStaging(contents(m_install)), withoutStaging(before));

        // Nothing is left in the way of the next update.
        writeFile(m_patch + "/brimlet", fakeProgram("new"), true);
        QString error;
        QVERIFY2(installFiles(m_patch, m_install, &error), qPrintable(error));
        QCOMPARE(readFile(m_install + "/brimlet"), fakeProgram("new"));
        QCOMPARE(contents(outside), outsideBefore);
    }

    // Each damaged install kept aside replaces the one kept before it: they
    // do not pile up in the installation. What goes is not followed.
    void onlyNewestDamagedIsKept()
    {
        const QString outside = m_dir.path() + "/outside";
        writeFile(outside + "/secret", "not the installation's");
        const QString older = m_install + "/.brimlet-update.damaged-20200101-000000";
        writeFile(older + "/record", "an old damaged record");
        QVERIFY(QFile::link(outside, older + "/new"));
        QVERIFY(QFile::link(outside, m_install + "/.brimlet-update.damaged-20200101-000001"));
        writeFile(m_install + "/.brimlet-update.damaged-20200101-000002-2", "an old record");
        const auto outsideBefore = contents(outside);
        const auto before = withoutStaging(contents(m_install));

        for (const QByteArray damage : {"first damage", "second damage"}) {
            const QString staging = stagingFolder(m_install);
            QVERIFY(QDir().mkpath(staging + "/new"));
            writeFile(staging + "/record", damage);
            const InstallRecovery recovery = recoverInstall(m_install);
            QVERIFY2(recovery.ok, qPrintable(recovery.error));
            QVERIFY2(recovery.what.contains("damaged"), qPrintable(recovery.what));
            const QStringList aside = keptAside(m_install);
            QCOMPARE(aside.size(), 1);
            QCOMPARE(readFile(m_install + '/' + aside.first() + "/record"), damage);
        }
        QCOMPARE(contents(outside), outsideBefore);
        QCOMPARE(withoutStaging(contents(m_install)), before);
    }

    // A record that cannot be read does not hold up later updates. It is
    // kept aside; where the install's folder shows for certain what is left
    // to do (no undo had begun) the install is finished, otherwise the
    // installation stays as found for the next update, which proceeds.
    void damagedRecord_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("undoBegan");
        for (const char* damage : {"empty", "truncated", "garbage", "a folder", "a link"})
            QTest::newRow(damage) << damage << false;
        QTest::newRow("empty, undo begun") << "empty" << true;
        QTest::newRow("truncated, undo begun") << "truncated" << true;
    }
    void damagedRecord()
    {
        QFETCH(QString, damage);
        QFETCH(bool, undoBegan);
        writeFile(m_patch + "/brimlet", fakeProgram("new"), true);
        writeFile(m_patch + "/lib/added.so", "added");
        writeFile(m_patch + "/lib/plugin.so", "new plugin");
        writeFile(m_patch + "/share/icons/app.png", "icon");
        const QString reference = m_dir.path() + "/reference";
        QVERIFY(linkTree(QFile::encodeName(m_install), QFile::encodeName(reference)));
        QString error;
        QVERIFY2(installFiles(m_patch, reference, &error), qPrintable(error));
        const auto newState = contents(reference);

        // Stopped with two files in place and two waiting.
        QVERIFY_EXCEPTION_THROWN(
            installFiles(m_patch, m_install, &error, stopBefore("lib/plugin.so")), Stopped);
        const QString staging = stagingFolder(m_install);
        const QString record = staging + "/record";
        const auto stopped = withoutStaging(contents(m_install));
        QCOMPARE(readFile(m_install + "/lib/added.so"), QByteArray("added"));
        QCOMPARE(readFile(m_install + "/lib/plugin.so"), QByteArray("old plugin"));

        QByteArray damaged = readFile(record);
        QVERIFY(damaged.endsWith("end\n"));
        const QString elsewhere = m_dir.path() + "/elsewhere";
        if (damage == "a folder") {
            QVERIFY(QFile::remove(record));
            QVERIFY(QDir().mkpath(record + "/inside"));
        } else if (damage == "a link") {
            // To a good record outside, which is not taken.
            QVERIFY(QFile::rename(record, elsewhere));
            QVERIFY(QFile::link(elsewhere, record));
        } else {
            if (damage == "empty")
                damaged.clear();
            else if (damage == "truncated")
                damaged.chop(damaged.size() / 2);
            else
                damaged = QByteArray("\0\xffnot a record\n", 16).repeated(8);
            writeFile(record, damaged);
        }
        // Without the mark that no undo began, the folder cannot tell how far
        // an undo got (as with a folder an earlier version left).
        if (undoBegan)
            QFile::remove(staging + "/forward");
        const QByteArray elsewhereBefore = readFile(elsewhere);

        const InstallRecovery recovery = recoverInstall(m_install);
        QVERIFY2(recovery.ok, qPrintable(recovery.error));
        QVERIFY(recovery.found);
        QVERIFY2(recovery.what.contains("damaged"), qPrintable(recovery.what));
        QVERIFY(!present(staging));
        const QStringList aside = keptAside(m_install);
        QCOMPARE(aside.size(), 1);
        const QString kept = m_install + '/' + aside.first() + (undoBegan ? "/record" : "");
        if (damage == "a folder")
            QVERIFY(QFileInfo(kept).isDir());
        else if (damage == "a link")
            QCOMPARE(QFileInfo(kept).symLinkTarget(), elsewhere);
        else
            QCOMPARE(readFile(kept), damaged);
        QCOMPARE(readFile(elsewhere), elsewhereBefore);
        const auto recovered = withoutStaging(contents(m_install));
        if (undoBegan)
            QVERIFY2(recovered == stopped, qPrintable(differences(recovered, stopped)));
        else
            QVERIFY2(recovered == newState, qPrintable(differences(recovered, newState)));

        QVERIFY2(installFiles(m_patch, m_install, &error), qPrintable(error));
        const auto updated = withoutStaging(contents(m_install));
        QVERIFY2(updated == newState, qPrintable(differences(updated, newState)));
    }

    // A program that does not end in the time given is left running and its
    // installation as it is.
    void programThatStaysIsLeft()
    {
        writeFile(m_patch + "/brimlet", fakeProgram("new"), true);
        const auto before = contents(m_install);
        QProcess running;
        running.start("sleep", {"120"});
        QVERIFY(running.waitForStarted());
        QStringList args = arguments(running.processId());
        args << "--waitTimeout=300";

        QElapsedTimer clock;
        clock.start();
        const int code = QProcess::execute(BRIMLET_UPDATER_PATH, args);
        const qint64 took = clock.elapsed();
        running.kill();
        running.waitForFinished();
        QCOMPARE(code, 1);
        QVERIFY2(took >= 300, "the updater did not wait");
        // Well below the minute the program's updater waits by default.
        QVERIFY2(took < 30000, qPrintable(QString::number(took)));
        QCOMPARE(contents(m_install), before);
        QVERIFY(QFileInfo::exists(m_patch));
        QVERIFY(readFile(m_dir.path() + "/data/log/updater.log").contains("did not end"));
    }

    // The updater killed at random points of a 400-file install: one more run
    // of the updater, or the recovery the program's start-up runs, leaves the
    // installation entirely old or entirely new, with nothing of the install
    // left over.
    void killedInstallEndsOldOrNew()
    {
        QTemporaryDir root(quickTempRoot() + "/brimlet-killed-XXXXXX");
        QVERIFY(root.isValid());
        // 300 installed files in 10 folders; the update replaces 250 of them
        // (some become executable) and adds 150 in new folders.
        const QString pristine = root.path() + "/old";
        const QString patch = root.path() + "/patch";
        for (int i = 0; i < 300; ++i)
            writeFile(QString("%1/d%2/f%3").arg(pristine).arg(i % 10).arg(i),
                      "old " + QByteArray::number(i));
        for (int i = 0; i < 250; ++i)
            writeFile(QString("%1/d%2/f%3").arg(patch).arg(i % 10).arg(i),
                      "new " + QByteArray::number(i), i % 7 == 0);
        for (int i = 0; i < 150; ++i)
            writeFile(QString("%1/n%2/sub%3/g%4").arg(patch).arg(i % 3).arg(i % 2).arg(i),
                      "added " + QByteArray::number(i));
        const auto oldState = contents(pristine);

        // Each install goes into a fresh installation whose files are links
        // to the old ones: the updater only ever renames an installed file.
        QString install;
        int installs = 0;
        const auto freshInstallation = [&] {
            install = root.path() + QString("/install%1").arg(++installs);
            return linkTree(QFile::encodeName(pristine), QFile::encodeName(install));
        };
        const auto arguments = [&] {
            return QStringList{"--updateSleep=0", "--updatePathSource=" + patch,
                               "--updatePathTarget=" + install};
        };
        // The killed runs never reach the leak check, and unwinding the stack
        // at every allocation would be most of their time; the other tests
        // run the updater with every check.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ASAN_OPTIONS", "detect_leaks=0:fast_unwind_on_malloc=1");

        // Starts the updater and waits for its first line, which comes
        // before any work.
        const auto start = [&](QProcess& updater) {
            updater.setProcessEnvironment(environment);
            updater.setReadChannel(QProcess::StandardError);
            updater.start(BRIMLET_UPDATER_PATH, arguments());
            return updater.waitForStarted() && updater.waitForReadyRead(30000);
        };
        // Waits for the updater's record, which it writes before it moves
        // the first file; false when it ended without one.
        const auto waitForRecord = [&](QProcess& updater) {
            const QByteArray record = QFile::encodeName(stagingFolder(install) + "/record");
            for (int polls = 1; ::access(record.constData(), F_OK) != 0; ++polls) {
                if (polls % 64 == 0 && updater.waitForFinished(0))
                    return false;
                QThread::usleep(150);
            }
            return true;
        };
        const auto runToEnd = [&] {
            QProcess updater;
            updater.setProcessEnvironment(environment);
            updater.start(BRIMLET_UPDATER_PATH, arguments());
            return updater.waitForFinished(60000) && updater.exitStatus() == QProcess::NormalExit &&
                   updater.exitCode() == 0;
        };

        // Uninterrupted runs: how long the work and the moving take (the
        // middle of three).
        QVector<qint64> workSpans;
        QVector<qint64> moveSpans;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(freshInstallation());
            QProcess updater;
            QVERIFY(start(updater));
            QElapsedTimer clock;
            clock.start();
            QVERIFY(waitForRecord(updater));
            const qint64 recorded = clock.nsecsElapsed() / 1000;
            QVERIFY(updater.waitForFinished(30000));
            QCOMPARE(updater.exitCode(), 0);
            const qint64 ended = clock.nsecsElapsed() / 1000;
            workSpans << ended;
            moveSpans << ended - recorded;
        }
        std::sort(workSpans.begin(), workSpans.end());
        std::sort(moveSpans.begin(), moveSpans.end());
        const qint64 workSpan = workSpans.at(1);
        const qint64 moveSpan = moveSpans.at(1);
        const auto newState = contents(install);
        const auto content = [&newState](const QString& name) {
            const QByteArray entry = newState.value(name);
            return entry.mid(entry.indexOf(' ') + 1);
        };
        QCOMPARE(content("d3/f3"), QByteArray("new 3"));
        QCOMPARE(content("n2/sub1/g5"), QByteArray("added 5"));
        QCOMPARE(content("d9/f299"), QByteArray("old 299"));
        QVERIFY(QFileInfo(install + "/d7/f7").isExecutable());
        QVERIFY(!QFileInfo(install + "/d8/f8").isExecutable());
        QCOMPARE(contents(pristine), oldState);

        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("kill points from seed %u; work %lld us, moves %lld us", seed, workSpan, moveSpan);
        QRandomGenerator random(seed);
        QMap<QString, int> stops;
        bool old = false;
        for (int i = 0; i < 100; ++i) {
            if (!old) {
                removeTree(QFile::encodeName(install));
                QVERIFY(freshInstallation());
            }
            const QString staging = stagingFolder(install);
            const QString record = staging + "/record";
            // Half the kills anywhere in the work, half while files move.
            const bool whileMoving = i % 2 == 1;
            const qint64 delay = random.bounded(1, int((whileMoving ? moveSpan : workSpan) + 2));
            QProcess updater;
            QVERIFY(start(updater));
            if (!whileMoving || waitForRecord(updater))
                QThread::usleep(ulong(delay));
            if (updater.state() == QProcess::Running) {
                ::kill(pid_t(updater.processId()), SIGKILL);
                QVERIFY(updater.waitForFinished(30000));
            }

            // What the kill stopped, as the disk shows it, and what a
            // recovery must make of it.
            QString stop;
            QList<const QMap<QString, QByteArray>*> wanted;
            if (!QFileInfo::exists(staging)) {
                const bool done = QFileInfo::exists(install + "/n0/sub0/g0");
                stop = done ? "done" : "not begun";
                wanted = {done ? &newState : &oldState};
            } else if (QFileInfo::exists(record)) {
                stop = QString::fromUtf8(readFile(record).split('\n').value(1)); // its state
                wanted = {stop == "undoing" ? &oldState : &newState};
            } else if (QFileInfo::exists(staging + "/new")) {
                stop = "copying";
                wanted = {&oldState};
            } else {
                // The install's empty folder, just made or about to go.
                stop = "starting or ending";
                wanted = {&oldState, &newState};
            }
            ++stops[stop];

            // Mostly the program's start-up, now and then the updater once more.
            const bool byUpdater = i % 8 == 3 || i % 8 == 4;
            if (byUpdater) {
                QVERIFY(runToEnd());
                wanted = {&newState};
            } else {
                const InstallRecovery recovery = recoverInstall(install);
                QVERIFY2(recovery.ok, qPrintable(recovery.error));
            }
            const auto after = contents(install);
            old = after == oldState;
            QVERIFY2(std::any_of(wanted.begin(), wanted.end(),
                                 [&after](const auto* state) { return after == *state; }),
                     qPrintable(QString("kill %1 while %2, recovered by %3: %4")
                                    .arg(i)
                                    .arg(stop, byUpdater ? "the updater" : "start-up",
                                         differences(after, *wanted.first()))));
        }
        QStringList summary;
        for (auto it = stops.begin(); it != stops.end(); ++it)
            summary << QString("%1 %2").arg(it.value()).arg(it.key());
        qInfo("stopped: %s", qPrintable(summary.join(", ")));
        // The kills reached both the copying and the moving of files.
        QVERIFY(stops.value("copying") > 0);
        QVERIFY(stops.value("installing") > 0);
        // What was moved aside was never written to.
        QCOMPARE(contents(pristine), oldState);
    }

    // Quotes that a shell command line would carry are taken off.
    void quotedArguments()
    {
        writeFile(m_patch + "/x", "x");
        UpdaterOptions options;
        QString error;
        QVERIFY2(parseUpdaterArgs({"--updateSleep=5", "--updatePathSource=\"" + m_patch + "\"",
                                   "--updatePathTarget=" + m_install},
                                  &options, &error),
                 qPrintable(error));
        QCOMPARE(options.sleepMs, 5);
        QCOMPARE(options.source, m_patch);
    }
};

BRIMLET_TEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
