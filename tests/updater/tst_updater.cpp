#include "updater/installation.h"
#include "updater/updater_p.h"

#include "installtree.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace installtree;

namespace {

// A fake program: when started it writes its version into "ran" beside it.
QByteArray fakeProgram(const QByteArray& version)
{
    return "#!/bin/sh\necho " + version + " > \"$(dirname \"$0\")/ran\"\n";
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

        QVERIFY(waitForFile(m_install + "/ran", 30000));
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

    // Names that are not UTF-8 (in a file's name, in a folder's) are
    // installed as the bytes they are, in a locale that reads names as UTF-8.
    void namesThatAreNotUtf8AreInstalled()
    {
        const QByteArray patch = QFile::encodeName(m_patch);
        const QByteArray badFile = "lib/bad\xff\xfe.so";
        const QByteArray badFolder = "d\xe9j\xe0/inner.so";
        QVERIFY(QDir().mkpath(m_patch + "/lib"));
        QCOMPARE(::mkdir(patch + "/d\xe9j\xe0", 0755), 0);
        for (const QByteArray& name : {badFile, badFolder}) {
            const int fd = ::open(patch + '/' + name, O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, name.constData(), size_t(name.size())), ssize_t(name.size()));
            ::close(fd);
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", "C.UTF-8");
        QProcess updater;
        updater.setProcessEnvironment(environment);
        updater.setProcessChannelMode(QProcess::ForwardedChannels);
        updater.start(BRIMLET_UPDATER_PATH, arguments(0));
        QVERIFY(updater.waitForFinished(60000));
        QCOMPARE(updater.exitCode(), 0);

        const QByteArray install = QFile::encodeName(m_install);
        for (const QByteArray& name : {badFile, badFolder})
            QCOMPARE(fileBytes(install + '/' + name), name);
        QCOMPARE(readFile(m_install + "/lib/plugin.so"), QByteArray("old plugin"));
    }

    // The install's record names files as the bytes they are: an install
    // stopped right after a file whose name is not UTF-8 replaced the old
    // one is completed by the recovery, never left part old, part new.
    void stoppedInstallOfNamesThatAreNotUtf8IsCompleted()
    {
        // Sorted, it goes into place after brimlet and before plugin.so.
        const QByteArray badName = "lib/bad\xff\xfe.so";
        const QByteArray install = QFile::encodeName(m_install);
        const QByteArray patch = QFile::encodeName(m_patch);
        writeFile(m_patch + "/brimlet", fakeProgram("new"), true);
        writeFile(m_patch + "/lib/plugin.so", "new plugin");
        for (const QByteArray& file : {install + '/' + badName, patch + '/' + badName}) {
            const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            const QByteArray bytes = file.startsWith(install) ? "old bad" : "new bad";
            QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
            ::close(fd);
        }
        const QString reference = m_dir.path() + "/reference";
        QVERIFY(linkTree(install, QFile::encodeName(reference)));
        QString error;
        QVERIFY2(installFiles(m_patch, reference, &error), qPrintable(error));
        const auto newState = contents(reference);

        QVERIFY_EXCEPTION_THROWN(
            installFiles(m_patch, m_install, &error, stopBefore("lib/plugin.so")), Stopped);
        QCOMPARE(fileBytes(install + '/' + badName), QByteArray("new bad"));
        QCOMPARE(readFile(m_install + "/lib/plugin.so"), QByteArray("old plugin"));

        const InstallRecovery recovery = recoverInstall(m_install);
        QVERIFY2(recovery.ok, qPrintable(recovery.error));
        QVERIFY2(recovery.what.contains("completed"), qPrintable(recovery.what));
        const auto recovered = contents(m_install);
        QVERIFY2(recovered == newState, qPrintable(differences(recovered, newState)));
        QCOMPARE(fileBytes(install + '/' + badName), QByteArray("new bad"));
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
        QVERIFY(waitForFile(m_install + "/ran", 30000));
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
        QTest::newRow("deeper than an update may go") << "deep"
                                                      << "more than 64 folders deep";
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
        else if (kind == "deep")
            writeFile(m_patch + "/lib/" + QString("d/").repeated(65) + "deep.so", "too deep");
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
