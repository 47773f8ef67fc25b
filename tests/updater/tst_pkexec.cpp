#include "platform/elevate.h"

#include "asuser.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// The updater started as the program starts it for an installation only
// root may change: by a process of the user's, through pkexec (a stand-in
// that is set-user-id root and passes on what pkexec does).

namespace {

void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
    file.close();
    QVERIFY(file.setPermissions(executable ? QFileDevice::Permissions(0x7755)
                                           : QFileDevice::Permissions(0x6644)));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files under `folder` but hidden ones, by relative path, and whether
// all of it is root's.
QMap<QString, QByteArray> contents(const QString& folder, bool* rootsOnly = nullptr)
{
    QMap<QString, QByteArray> entries;
    if (rootsOnly)
        *rootsOnly = true;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (rootsOnly && it.fileInfo().ownerId() != 0)
            *rootsOnly = false;
        if (!it.fileInfo().isDir())
            entries.insert(path.mid(folder.size() + 1), readFile(path));
    }
    return entries;
}

const QByteArrayList sessionEntries{"DISPLAY=:77", "XAUTHORITY=/home/u/.Xauthority",
                                    "XDG_RUNTIME_DIR=/run/user/65534",
                                    "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/65534/bus"};

} // namespace

class TestPkexec : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir{QDir::tempPath() + "/brimlet-pkexec-XXXXXX"};
    QString m_install; // root's
    QString m_user;    // the user's
    QString m_work;
    QString m_patch;
    QString m_log;
    QString m_bin; // pkexec
    QByteArray m_whyNot;
    QMap<QString, QByteArray> m_old; // the installation before the update
    QMap<QString, QByteArray> m_new; // and after it

    // The installed program writes its version and its environment.
    QByteArray program(const QByteArray& version) const
    {
        const QByteArray user = QFile::encodeName(m_user);
        return "#!/bin/sh\nenv > '" + user + "/ran.env'\necho " + version + " > '" + user +
               "/ran'\n";
    }

    QStringList updaterArguments() const
    {
        return {"--updateSleep=0",
                "--updatePathSource=" + m_patch,
                "--updatePathTarget=" + m_install,
                "--runProgramOnFinish=" + m_install + "/brimlet",
                "--deleteDirOnFinish=" + m_work,
                "--logFile=" + m_log};
    }

    // pkexec as a user's program finds it, first on their PATH.
    void installPkexec()
    {
        const QString pkexec = m_bin + "/pkexec";
        QVERIFY(QDir().mkpath(m_bin));
        QVERIFY(QFile::copy(BRIMLET_PKEXEC_STANDIN, pkexec));
        QVERIFY(::chown(QFile::encodeName(pkexec).constData(), 0, gid_t(userId)) == 0);
        QVERIFY(::chmod(QFile::encodeName(pkexec).constData(), 04750) == 0);
    }

    // The program's start-up, `startupcaller` run as the user, answering
    // its dialogs with `answers`: what it printed.
    QByteArrayList startUp(const QStringList& answers) const
    {
        QProcessEnvironment environment;
        environment.insert("PATH", m_bin);
        environment.insert("HOME", m_user);
        const QProcessEnvironment ours = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "QT_QPA_PLATFORM",
                                 "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
            environment.insert(QString::fromLatin1(name), ours.value(QString::fromLatin1(name)));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(setprivPath(),
                      QStringList{QString("--reuid=%1").arg(userId),
                                  QString("--regid=%1").arg(userId), "--clear-groups",
                                  BRIMLET_STARTUP_CALLER, m_install + "/brimlet"} +
                          answers);
        if (!program.waitForFinished(180000) || program.exitCode() != 0)
            return {"did not end well"};
        return program.readAllStandardOutput().trimmed().split('\n');
    }

    // An elevated install of the update into root's installation, killed
    // once its record says files are moving: what a power cut leaves.
    void killElevatedInstall()
    {
        for (int i = 0; i < 600; ++i) {
            const QString name = QString("/d%1/f%2").arg(i % 6).arg(i);
            writeFile(m_install + name, "old " + QByteArray::number(i));
            if (i % 3 != 0)
                writeFile(m_patch + name, "new " + QByteArray::number(i));
        }
        QVERIFY(chownToUser(m_user));
        m_old = contents(m_install);
        m_new = m_old;
        const QMap<QString, QByteArray> patch = contents(m_patch);
        for (auto it = patch.cbegin(); it != patch.cend(); ++it)
            m_new.insert(it.key(), it.value());
        QVERIFY(m_new != m_old);
        const QString pristine = m_dir.path() + "/pristine";
        QCOMPARE(QProcess::execute("cp", {"-a", m_install, pristine}), 0);

        // Killed once the first replaced file moved aside, while the rest move.
        const QByteArray record = QFile::encodeName(m_install + "/.brimlet-update/record");
        const QString movedAside = m_install + "/.brimlet-update/old";
        const auto mixed = [&] {
            const auto now = contents(m_install);
            return ::access(record.constData(), F_OK) == 0 && now != m_old && now != m_new;
        };
        for (int attempt = 0; attempt < 20 && !mixed(); ++attempt) {
            QCOMPARE(QProcess::execute("rm", {"-rf", m_install}), 0);
            QCOMPARE(QProcess::execute("cp", {"-a", pristine, m_install}), 0);
            QProcess updater;
            updater.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            updater.start("env", {"-i", QString("PKEXEC_UID=%1").arg(userId),
                                  "ASAN_OPTIONS=detect_leaks=0", m_install + "/brimlet-updater",
                                  "--updateSleep=0", "--updatePathSource=" + m_patch,
                                  "--updatePathTarget=" + m_install});
            QVERIFY(updater.waitForStarted());
            // QProcess learns of the end only in a wait of its own: the
            // loop asks it now and then, and gives up after a bound.
            QElapsedTimer clock;
            clock.start();
            for (int polls = 1; QDir(movedAside).isEmpty(); ++polls) {
                if ((polls % 64 == 0 && updater.waitForFinished(0)) || clock.elapsed() > 120000)
                    break;
                QThread::usleep(100);
            }
            // Once it ended its number is 0, which would name our own group.
            if (updater.state() != QProcess::NotRunning)
                ::kill(pid_t(updater.processId()), SIGKILL);
            QVERIFY(updater.state() == QProcess::NotRunning || updater.waitForFinished(30000));
        }
        QVERIFY2(mixed(), "no kill came while files moved");
    }

    // The user's program, `elevatingcaller` run as the user with a session
    // of its own: it starts `program` through pkexec and ends `delayMs`
    // after that returned.
    void startCaller(QProcess& caller, const QString& program, int delayMs, int handOverMs,
                     const QStringList& arguments) const
    {
        QProcessEnvironment environment;
        for (const QByteArray& entry : sessionEntries)
            environment.insert(QString::fromUtf8(entry.left(entry.indexOf('='))),
                               QString::fromUtf8(entry.mid(entry.indexOf('=') + 1)));
        environment.insert("PATH", m_bin);
        environment.insert("HOME", m_user);
        const QProcessEnvironment ours = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            environment.insert(QString::fromLatin1(name), ours.value(QString::fromLatin1(name)));
        caller.setProcessEnvironment(environment);
        caller.setReadChannel(QProcess::StandardOutput);
        caller.start(setprivPath(),
                     QStringList{QString("--reuid=%1").arg(userId),
                                 QString("--regid=%1").arg(userId), "--clear-groups",
                                 BRIMLET_ELEVATING_CALLER, program, m_install,
                                 QString::number(delayMs), QString::number(handOverMs)} +
                         arguments);
        QVERIFY(caller.waitForStarted());
    }

private slots:
    void initTestCase()
    {
        m_whyNot = whyNotAsRootAndUser("runs a set-user-id stand-in for pkexec");
        QVERIFY(m_dir.isValid());
        QVERIFY(QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7755)));
        if (m_whyNot.isEmpty())
            QVERIFY2(asUser("test -x \"$1\"", {m_dir.path()}),
                     "the user cannot enter the temporary folder (set TMPDIR to one it can)");
    }

    void init()
    {
        if (!m_whyNot.isEmpty())
            QSKIP(m_whyNot.constData());
        const QString root = m_dir.path();
        QVERIFY(emptyFolder(root));
        m_install = root + "/install";
        m_user = root + "/user";
        m_work = m_user + "/data/update";
        m_patch = m_work + "/patch";
        m_log = m_user + "/data/log/updater.log";
        m_bin = root + "/bin";

        writeFile(m_install + "/brimlet", program("old"), true);
        QVERIFY(QFile::copy(BRIMLET_UPDATER_PATH, m_install + "/brimlet-updater"));
        QVERIFY(QFile::setPermissions(m_install + "/brimlet-updater",
                                      QFileDevice::Permissions(0x7755)));
        writeFile(m_install + "/lib/plugin.so", "old plugin");
        writeFile(m_patch + "/brimlet", program("new"), true);
        writeFile(m_patch + "/lib/plugin.so", "new plugin");
        QVERIFY(QDir().mkpath(m_user + "/data/log"));
        QVERIFY(chownToUser(m_user));
        installPkexec();
    }

    // The program ends as soon as runElevated returns: the program the
    // updater starts again still reaches the user's display and bus.
    void sessionSurvivesAQuickEnd_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::newRow("at once") << 0;
        QTest::newRow("50 ms later") << 50;
        QTest::newRow("100 ms later") << 100;
    }
    void sessionSurvivesAQuickEnd()
    {
        QFETCH(int, delayMs);
        QProcess caller;
        startCaller(caller, m_install + "/brimlet-updater", delayMs, platform::defaultHandOverMs,
                    updaterArguments());
        QVERIFY(caller.waitForFinished(120000));
        QCOMPARE(caller.readAllStandardOutput(), QByteArray("started\n"));
        QCOMPARE(caller.exitCode(), 0);

        QTRY_VERIFY_WITH_TIMEOUT(readFile(m_user + "/ran") == "new\n", 90000);
        QByteArrayList got;
        for (const QByteArray& entry : readFile(m_user + "/ran.env").split('\n')) {
            if (std::any_of(sessionEntries.cbegin(), sessionEntries.cend(),
                            [&entry](const QByteArray& wanted) {
                                return entry.startsWith(wanted.left(wanted.indexOf('=') + 1));
                            }))
                got.append(entry);
        }
        std::sort(got.begin(), got.end());
        QByteArrayList expected = sessionEntries;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(got, expected);
        QVERIFY2(!readFile(m_log).contains("the program is started without"), readFile(m_log));
    }

    // Where the waited process gave no session (it was gone, or not the
    // user's), the updater says so and still starts the program.
    void missingSessionIsLogged()
    {
        QProcess updater;
        updater.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        updater.start("env", QStringList{"-i", QString("PKEXEC_UID=%1").arg(userId),
                                         m_install + "/brimlet-updater", "--waitPid=0"} +
                                 updaterArguments());
        QVERIFY(updater.waitForFinished(120000));
        QCOMPARE(updater.exitCode(), 0);
        QCOMPARE(updater.readAllStandardOutput(), QByteArray("handed over\n"));
        QTRY_VERIFY_WITH_TIMEOUT(readFile(m_user + "/ran") == "new\n", 60000);
        QVERIFY2(readFile(m_log).contains("no DISPLAY, XAUTHORITY, XDG_RUNTIME_DIR, "
                                          "DBUS_SESSION_BUS_ADDRESS from process 0: the program "
                                          "is started without them"),
                 readFile(m_log));
    }

    // A program that never says it has what it needs holds its caller no
    // longer than the bound: the caller logs it and goes on.
    void silentProgramIsNotWaitedForLong()
    {
        const QString pidFile = m_user + "/silent.pid";
        writeFile(m_install + "/silent",
                  "#!/bin/sh\necho $$ > '" + QFile::encodeName(pidFile) + "'\nexec sleep 60\n",
                  true);
        QProcess caller;
        QElapsedTimer clock;
        clock.start();
        startCaller(caller, m_install + "/silent", 0, 1000, {});
        QVERIFY(caller.waitForFinished(120000));
        const qint64 took = clock.elapsed();
        const QByteArray pid = readFile(pidFile).trimmed();
        const bool stillRuns = !pid.isEmpty() && QFileInfo::exists("/proc/" + pid);
        if (!pid.isEmpty())
            ::kill(pid_t(pid.toInt()), SIGKILL);
        QCOMPARE(caller.readAllStandardOutput(), QByteArray("started\n"));
        QVERIFY(stillRuns);
        QVERIFY2(took >= 1000, qPrintable(QString::number(took)));
        QVERIFY(caller.readAllStandardError().contains("no word from"));
    }

    // An elevated install that was killed leaves root's files, mixed: the
    // start-up, as the user, has the installation's updater finish or undo
    // it as administrator; where that cannot run the program does not run
    // on them, and tells the user.
    void killedElevatedInstallIsRecovered_data()
    {
        QTest::addColumn<QString>("pkexec"); // the stand-in, none, or a script
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QByteArrayList>("said");
        QTest::addColumn<bool>("recovered");
        const QByteArrayList refused{"unfinished", "dialog: Update Failed", "stop"};
        QTest::newRow("through pkexec")
            << "stand-in" << QStringList() << QByteArrayList{"restart"} << true;
        QTest::newRow("no pkexec") << "none" << QStringList{"stop"} << refused << false;
        QTest::newRow("refused") << "#!/bin/sh\nexit 126\n"
                                 << QStringList{"stop"} << refused << false;
        QTest::newRow("refused, then Retry")
            << "#!/bin/sh\nif [ -e \"$HOME/asked\" ]; then exec REAL \"$@\"; fi\n"
               ": > \"$HOME/asked\"\nexit 126\n"
            << QStringList{"Retry"}
            << QByteArrayList{"unfinished", "dialog: Update Failed", "restart"} << true;
    }
    void killedElevatedInstallIsRecovered()
    {
        QFETCH(QString, pkexec);
        QFETCH(QStringList, answers);
        QFETCH(QByteArrayList, said);
        QFETCH(bool, recovered);
        killElevatedInstall();
        if (QTest::currentTestFailed())
            return;
        if (pkexec != "stand-in") {
            const QString real = m_dir.path() + "/real";
            QVERIFY(QDir().mkpath(real));
            QVERIFY(QFile::rename(m_bin + "/pkexec", real + "/pkexec"));
            if (pkexec != "none")
                writeFile(m_bin + "/pkexec",
                          pkexec.toUtf8().replace("REAL", QFile::encodeName(real + "/pkexec")),
                          true);
        }

        QCOMPARE(startUp(answers), said);
        bool rootsOnly = false;
        const auto after = contents(m_install, &rootsOnly);
        QVERIFY(rootsOnly);
        if (recovered) {
            QVERIFY(after == m_old || after == m_new);
            QVERIFY(!QFileInfo::exists(m_install + "/.brimlet-update"));
        } else {
            QVERIFY(QFileInfo::exists(m_install + "/.brimlet-update/record"));
        }
    }
};

BRIMLET_TEST_GUILESS_MAIN(TestPkexec)
#include "tst_pkexec.moc"
