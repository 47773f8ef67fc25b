#include "updater/updater.h"

#include "support/testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A fake program: when started it writes its version into "ran" beside it.
QByteArray fakeProgram(const QByteArray& version)
{
    return "#!/bin/sh\necho " + version + " > \"$(dirname \"$0\")/ran\"\n";
}

// Every file under `folder`, relative, sorted, with its content.
QMap<QString, QByteArray> contents(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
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
        return {QStringLiteral("--waitPid=%1").arg(pid), "--updateSleep=0",
                "--updatePathSource=" + m_patch, "--updatePathTarget=" + m_install,
                "--runProgramOnFinish=" + m_install + "/brimlet",
                "--deleteDirOnFinish=" + m_work, "--logFile=" + m_dir.path() + "/data/log/updater.log"};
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
        QVERIFY(readFile(m_dir.path() + "/data/log/updater.log").contains("old files restored"));
    }

    // A failure after some files were already in place undoes those too.
    void failureAfterReplacingRestores_data()
    {
        QTest::addColumn<QString>("failAt");
        QTest::newRow("first") << "brimlet";
        QTest::newRow("middle") << "lib/added.so";
        QTest::newRow("last") << "lib/plugin.so";
    }
    void failureAfterReplacingRestores()
    {
        QFETCH(QString, failAt);
        writeFile(m_patch + "/brimlet", fakeProgram("new"), true);
        writeFile(m_patch + "/lib/added.so", "added");
        writeFile(m_patch + "/lib/plugin.so", "new plugin");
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
