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

// The real updater killed at a hundred random points of a 400-file install:
// one more run of the updater, or the recovery the program's start-up runs,
// leaves the installation entirely old or entirely new, with nothing of the
// install left over. A test of its own (on a busy machine each kill of the
// sanitized updater and its recovery take seconds), its kills in rows of ten.

namespace {

using State = QMap<QString, QByteArray>;

constexpr int killsInRow = 10;
constexpr int rows = 10;

} // namespace

class TestKilledInstall : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root{quickTempRoot() + "/brimlet-killed-XXXXXX"};
    QString m_pristine;
    QString m_patch;
    QString m_install;
    int m_installs = 0;
    State m_oldState;
    State m_newState;
    qint64 m_workSpan = 0; // us
    qint64 m_moveSpan = 0; // us
    QRandomGenerator m_random;
    QMap<QString, int> m_stops;
    int m_kills = 0;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();

    // Each install goes into a fresh installation whose files are links to
    // the old ones: the updater only ever renames an installed file.
    bool freshInstallation()
    {
        m_install = m_root.path() + QString("/install%1").arg(++m_installs);
        return linkTree(QFile::encodeName(m_pristine), QFile::encodeName(m_install));
    }

    QStringList arguments() const
    {
        return {"--updateSleep=0", "--updatePathSource=" + m_patch,
                "--updatePathTarget=" + m_install};
    }

    // Starts the updater and waits for its first line, which comes before
    // any work.
    bool start(QProcess& updater) const
    {
        updater.setProcessEnvironment(m_environment);
        updater.setReadChannel(QProcess::StandardError);
        updater.start(BRIMLET_UPDATER_PATH, arguments());
        return updater.waitForStarted() && updater.waitForReadyRead(30000);
    }

    // Waits for the updater's record, which it writes before it moves the
    // first file; false when it ended without one.
    bool waitForRecord(QProcess& updater) const
    {
        const QByteArray record = QFile::encodeName(stagingFolder(m_install) + "/record");
        for (int polls = 1; ::access(record.constData(), F_OK) != 0; ++polls) {
            if (polls % 64 == 0 && updater.waitForFinished(0))
                return false;
            QThread::usleep(150);
        }
        return true;
    }

    bool runToEnd() const
    {
        QProcess updater;
        updater.setProcessEnvironment(m_environment);
        updater.start(BRIMLET_UPDATER_PATH, arguments());
        return updater.waitForFinished(60000) && updater.exitStatus() == QProcess::NormalExit &&
               updater.exitCode() == 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // The killed runs never reach the leak check, and unwinding the stack
        // at every allocation would be most of their time; the other tests
        // run the updater with every check.
        m_environment.insert("ASAN_OPTIONS", "detect_leaks=0:fast_unwind_on_malloc=1");
        // 300 installed files in 10 folders; the update replaces 250 of them
        // (some become executable) and adds 150 in new folders.
        m_pristine = m_root.path() + "/old";
        m_patch = m_root.path() + "/patch";
        for (int i = 0; i < 300; ++i)
            writeFile(QString("%1/d%2/f%3").arg(m_pristine).arg(i % 10).arg(i),
                      "old " + QByteArray::number(i));
        for (int i = 0; i < 250; ++i)
            writeFile(QString("%1/d%2/f%3").arg(m_patch).arg(i % 10).arg(i),
                      "new " + QByteArray::number(i), i % 7 == 0);
        for (int i = 0; i < 150; ++i)
            writeFile(QString("%1/n%2/sub%3/g%4").arg(m_patch).arg(i % 3).arg(i % 2).arg(i),
                      "added " + QByteArray::number(i));
        m_oldState = contents(m_pristine);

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
        m_workSpan = workSpans.at(1);
        m_moveSpan = moveSpans.at(1);
        m_newState = contents(m_install);
        const auto content = [this](const QString& name) {
            const QByteArray entry = m_newState.value(name);
            return entry.mid(entry.indexOf(' ') + 1);
        };
        QCOMPARE(content("d3/f3"), QByteArray("new 3"));
        QCOMPARE(content("n2/sub1/g5"), QByteArray("added 5"));
        QCOMPARE(content("d9/f299"), QByteArray("old 299"));
        QVERIFY(QFileInfo(m_install + "/d7/f7").isExecutable());
        QVERIFY(!QFileInfo(m_install + "/d8/f8").isExecutable());
        QCOMPARE(contents(m_pristine), m_oldState);

        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("kill points from seed %u; work %lld us, moves %lld us", seed, m_workSpan,
              m_moveSpan);
        m_random.seed(seed);
    }

    void killedInstallEndsOldOrNew_data()
    {
        QTest::addColumn<int>("first");
        for (int row = 0; row < rows; ++row)
            QTest::addRow("kills %d-%d", row * killsInRow, (row + 1) * killsInRow - 1)
                << row * killsInRow;
    }
    void killedInstallEndsOldOrNew()
    {
        QFETCH(int, first);
        bool old = false;
        for (int i = first; i < first + killsInRow; ++i) {
            if (!old) {
                removeTree(QFile::encodeName(m_install));
                QVERIFY(freshInstallation());
            }
            const QString staging = stagingFolder(m_install);
            const QString record = staging + "/record";
            // Half the kills anywhere in the work, half while files move.
            const bool whileMoving = i % 2 == 1;
            const qint64 delay =
                m_random.bounded(1, int((whileMoving ? m_moveSpan : m_workSpan) + 2));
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
            QList<const State*> wanted;
            if (!QFileInfo::exists(staging)) {
                const bool done = QFileInfo::exists(m_install + "/n0/sub0/g0");
                stop = done ? "done" : "not begun";
                wanted = {done ? &m_newState : &m_oldState};
            } else if (QFileInfo::exists(record)) {
                stop = QString::fromUtf8(readFile(record).split('\n').value(1)); // its state
                wanted = {stop == "undoing" ? &m_oldState : &m_newState};
            } else if (QFileInfo::exists(staging + "/new")) {
                stop = "copying";
                wanted = {&m_oldState};
            } else {
                // The install's empty folder, just made or about to go.
                stop = "starting or ending";
                wanted = {&m_oldState, &m_newState};
            }
            ++m_stops[stop];

            // Mostly the program's start-up, now and then the updater once more.
            const bool byUpdater = i % 8 == 3 || i % 8 == 4;
            if (byUpdater) {
                QVERIFY(runToEnd());
                wanted = {&m_newState};
            } else {
                const InstallRecovery recovery = recoverInstall(m_install);
                QVERIFY2(recovery.ok, qPrintable(recovery.error));
            }
            const auto after = contents(m_install);
            old = after == m_oldState;
            QVERIFY2(std::any_of(wanted.begin(), wanted.end(),
                                 [&after](const State* state) { return after == *state; }),
                     qPrintable(QString("kill %1 while %2, recovered by %3: %4")
                                    .arg(i)
                                    .arg(stop, byUpdater ? "the updater" : "start-up",
                                         differences(after, *wanted.first()))));
            ++m_kills;
        }
    }

    void cleanupTestCase()
    {
        QStringList summary;
        for (auto it = m_stops.begin(); it != m_stops.end(); ++it)
            summary << QString("%1 %2").arg(it.value()).arg(it.key());
        qInfo("stopped: %s", qPrintable(summary.join(", ")));
        // All the kills together reached both the copying and the moving of
        // files (a row alone may miss the short copying).
        if (m_kills == rows * killsInRow) {
            QVERIFY(m_stops.value("copying") > 0);
            QVERIFY(m_stops.value("installing") > 0);
        }
        // What was moved aside was never written to.
        QCOMPARE(contents(m_pristine), m_oldState);
    }
};

BRIMLET_TEST_GUILESS_MAIN(TestKilledInstall)
#include "tst_killed_install.moc"
