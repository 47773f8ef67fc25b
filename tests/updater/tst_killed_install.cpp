#include "updater/installation.h"

#include "installtree.h"
#include "support/testenvironment.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <unistd.h>

using namespace installtree;

// The real updater killed at random points of its work. A test of its own:
// a hundred kills of the sanitized updater, each recovered from, take minutes.

class TestKilledInstall : public QObject
{
    Q_OBJECT

private slots:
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
};

BRIMLET_TEST_GUILESS_MAIN(TestKilledInstall)
#include "tst_killed_install.moc"
