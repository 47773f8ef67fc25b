// The program users start, without the resident program: a later start
// hands its command line to the running primary (the single instance's own
// peer program) in the primary's protocol, and anything else becomes the
// resident program beside it, here a stand-in that records how it ran.
#include "support/busyprimary.h"
#include "support/filebytes.h"
#include "support/fileconditions.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

const QString frontProgram = QStringLiteral(BRIMLET_FRONT_PROGRAM);
const QString peerProgram = QStringLiteral(BRIMLET_INSTANCE_PEER);
const QString residentProgram = QStringLiteral(BRIMLET_RESIDENT_PROGRAM);

constexpr int mib = 1024 * 1024;

// Room for command lines of several MiB while it lives: the kernel takes
// arguments up to a quarter of the stack limit, which started programs
// inherit.
class RoomForArguments final
{
public:
    RoomForArguments()
    {
        m_ok = ::getrlimit(RLIMIT_STACK, &m_saved) == 0;
        rlimit wider = m_saved;
        const rlim_t wanted = 64 * mib;
        if (wider.rlim_cur != RLIM_INFINITY && wider.rlim_cur < wanted)
            wider.rlim_cur =
                wider.rlim_max == RLIM_INFINITY ? wanted : qMin(wanted, wider.rlim_max);
        m_ok = m_ok && ::setrlimit(RLIMIT_STACK, &wider) == 0 &&
               (wider.rlim_cur == RLIM_INFINITY || wider.rlim_cur >= wanted);
    }
    ~RoomForArguments() { ::setrlimit(RLIMIT_STACK, &m_saved); }
    RoomForArguments(const RoomForArguments&) = delete;
    RoomForArguments& operator=(const RoomForArguments&) = delete;
    bool ok() const { return m_ok; }

private:
    rlimit m_saved = {};
    bool m_ok = false;
};

// Arguments that join to about `bytes` (one argument may hold 128 KiB).
QStringList largeArguments(int bytes)
{
    QStringList args;
    for (int i = 0; bytes > 0; ++i) {
        const int size = qMin(bytes, 64 * 1024);
        args << QString(size, QLatin1Char('a' + i % 26));
        bytes -= size + 1;
    }
    return args;
}

// The primary: the single instance's peer program in `folder`.
class Primary final
{
public:
    explicit Primary(const QString& folder)
    {
        m_process.start(peerProgram, {folder});
        m_started = m_process.waitForReadyRead(20000) && m_process.readLine() == "primary\n";
    }
    ~Primary() { kill(); }
    bool started() const { return m_started; }

    // The next "message <id> <base64>" line, waiting up to `timeoutMs`.
    QByteArray nextMessage(int timeoutMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine() && clock.elapsed() < timeoutMs)
            m_process.waitForReadyRead(100);
        return m_process.readLine().trimmed();
    }
    // Whatever it printed so far.
    QByteArray output() { return m_process.readAll(); }

    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    QProcess m_process;
    bool m_started = false;
};

void setMode(const QString& path, mode_t mode)
{
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

} // namespace

class TestFront final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_bin;
    QString m_runtime;
    QString m_cache;

    QString path(const QString& name) const { return m_dir->path() + '/' + name; }
    QString runtimeInstance() const { return m_runtime + QStringLiteral("/brimlet"); }
    QString cacheInstance() const { return m_cache + QStringLiteral("/brimlet-instance"); }
    QString residentRecord() const { return m_bin + QStringLiteral("/resident-ran"); }

    // Runs `program` (by default the front program) with `args`; its exit
    // code, -1 when it did not end. `errors` gets its standard error.
    int runFront(const QStringList& args, bool withRuntime, qint64* pid = nullptr,
                 QByteArray* errors = nullptr, const QString& program = QString())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_cache);
        // The resident program needs none of a display for a hand-over.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (withRuntime)
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        else
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        QProcess front;
        front.setProcessEnvironment(environment);
        front.start(program.isEmpty() ? m_bin + QStringLiteral("/brimlet") : program, args);
        if (!front.waitForStarted(20000))
            return -1;
        if (pid)
            *pid = front.processId();
        const bool ended = front.waitForFinished(60000);
        if (errors)
            *errors = front.readAllStandardError();
        if (!ended || front.exitStatus() != QProcess::NormalExit)
            return -1;
        return front.exitCode();
    }

    // The message a start of `program` with `args` hands over.
    static QByteArray handedOver(const QString& program, const QStringList& args)
    {
        return QFile::encodeName(program) + ' ' + args.join(QLatin1Char(' ')).toUtf8() +
               " -secondary=1";
    }

    // The message the primary got next, decoded; its sender's id in `pid`.
    static QByteArray nextMessage(Primary& primary, qint64* pid = nullptr)
    {
        const QList<QByteArray> received = primary.nextMessage().split(' ');
        if (received.size() != 3 || received.at(0) != "message")
            return "(no message)";
        if (pid)
            *pid = received.at(1).toLongLong();
        return QByteArray::fromBase64(received.at(2));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_bin = path(QStringLiteral("bin"));
        m_runtime = path(QStringLiteral("run"));
        m_cache = path(QStringLiteral("cache"));
        for (const QString& folder : {m_bin, m_runtime, m_cache})
            QVERIFY(QDir().mkpath(folder));
        setMode(m_runtime, 0700);
        QVERIFY(QFile::copy(frontProgram, m_bin + QStringLiteral("/brimlet")));
        // Its process id (the same as the front's, when it was exec'd), then
        // one argument a line; it ends with a code of its own.
        QVERIFY(testsupport::writeScript(m_bin + QStringLiteral("/brimlet-resident"),
                                         "#!/bin/sh\n{ echo $$; printf '%s\\n' \"$@\"; } > \"" +
                                             QFile::encodeName(residentRecord()) + "\"\nexit 7\n"));
    }

    void handsOverToTheRunningPrimary_data()
    {
        QTest::addColumn<bool>("withRuntime");
        QTest::addColumn<bool>("runtimeIsAFile");
        QTest::newRow("runtime folder") << true << false;
        QTest::newRow("no runtime folder: the cache folder's") << false << false;
        QTest::newRow("runtime folder unusable: the cache folder's") << true << true;
    }

    void handsOverToTheRunningPrimary()
    {
        QFETCH(bool, withRuntime);
        QFETCH(bool, runtimeIsAFile);
        if (runtimeIsAFile) {
            QVERIFY(QDir(m_runtime).removeRecursively());
            QVERIFY(testsupport::writeBytes(m_runtime, "not a folder"));
        }
        Primary primary(withRuntime && !runtimeIsAFile ? runtimeInstance() : cacheInstance());
        QVERIFY(primary.started());

        const QStringList args{QStringLiteral("--appid=x"), QStringLiteral("two words"),
                               QStringLiteral("\u00fc")};
        qint64 pid = 0;
        QCOMPARE(runFront(args, withRuntime, &pid), 0);
        const QList<QByteArray> received = primary.nextMessage().split(' ');
        QCOMPARE(received.size(), 3);
        QCOMPARE(received.at(0), QByteArray("message"));
        QCOMPARE(received.at(1).toLongLong(), pid);
        // As the resident program sends it: the program first, then the
        // arguments, joined by spaces.
        QCOMPARE(QByteArray::fromBase64(received.at(2)),
                 QFile::encodeName(m_bin + QStringLiteral("/brimlet --appid=x two words \u00fc")) +
                     " -secondary=1");
        QVERIFY(!QFileInfo::exists(residentRecord()));
    }

    // Without a primary it can trust, the front becomes the resident
    // program: the same process, the same arguments, the resident's code.
    void becomesTheResidentProgram_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("withRuntime");
        QTest::newRow("nobody runs") << "none" << true;
        QTest::newRow("socket of a killed primary") << "killed" << true;
        QTest::newRow("instance folder open to others") << "open instance" << true;
        QTest::newRow("runtime folder wider than 0700") << "open runtime" << true;
        QTest::newRow("cache folder anyone may write") << "open cache" << false;
    }

    void becomesTheResidentProgram()
    {
        QFETCH(QString, setup);
        QFETCH(bool, withRuntime);
        const QString folder = withRuntime ? runtimeInstance() : cacheInstance();
        std::unique_ptr<Primary> primary;
        if (setup != QLatin1String("none")) {
            primary = std::make_unique<Primary>(folder);
            QVERIFY(primary->started());
        }
        if (setup == QLatin1String("killed")) {
            primary->kill();
            QVERIFY(QFileInfo::exists(folder + QStringLiteral("/brimlet.socket")));
        } else if (setup == QLatin1String("open instance")) {
            setMode(folder, 0755);
        } else if (setup == QLatin1String("open runtime")) {
            setMode(m_runtime, 0755);
        } else if (setup == QLatin1String("open cache")) {
            setMode(m_cache, 0777);
        }

        const QStringList args{QStringLiteral("--mode=startup"), QStringLiteral("a b"), QString()};
        qint64 pid = 0;
        QCOMPARE(runFront(args, withRuntime, &pid), 7);
        const QList<QByteArray> ran = testsupport::readBytes(residentRecord()).split('\n');
        QCOMPARE(ran.value(0).toLongLong(), pid);
        QCOMPARE(ran.mid(1), (QList<QByteArray>{"--mode=startup", "a b", "", ""}));
        if (primary)
            QCOMPARE(primary->output(), QByteArray());
    }

    // A primary that takes its time to answer: the later start still ends
    // at once, and what it wrote reaches the primary when it reads.
    void aSlowPrimaryStillGetsTheCommandLine()
    {
        QVERIFY(QDir().mkpath(runtimeInstance()));
        setMode(runtimeInstance(), 0700);
        QLocalServer server;
        QVERIFY(server.listen(runtimeInstance() + QStringLiteral("/brimlet.socket")));
        // No event loop runs while the front waits: nobody answers it.
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(runFront({QStringLiteral("--appid=late")}, true), 0);
        // It waited for the answer no longer than its deadline, far below
        // the time a primary gives a whole frame.
        QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!QFileInfo::exists(residentRecord()));

        QVERIFY(server.waitForNewConnection(10000));
        QLocalSocket* peer = server.nextPendingConnection();
        QVERIFY(peer);
        const QByteArray message = QFile::encodeName(m_bin) + "/brimlet --appid=late -secondary=1";
        QByteArray frame = peer->readAll();
        while (frame.size() < 12 + message.size() && peer->waitForReadyRead(10000))
            frame += peer->readAll();
        QCOMPARE(frame.left(4), QByteArray("BRIM"));
        QCOMPARE(frame.mid(12), message);
        QCOMPARE(qFromBigEndian<quint32>(frame.constData() + 8), quint32(message.size()));
    }

    // Command lines of several MiB handed to the primary: one it takes
    // arrives whole; one above its limit is refused, with a message and a
    // failure status, and nothing of it arrives.
    void largeCommandLines_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("3 MiB") << 3 * mib << true;
        QTest::newRow("5 MiB: above the limit") << 5 * mib << false;
    }

    void largeCommandLines()
    {
        QFETCH(int, bytes);
        QFETCH(bool, delivered);
        const RoomForArguments room;
        QVERIFY(room.ok());
        Primary primary(runtimeInstance());
        QVERIFY(primary.started());

        const QStringList args = largeArguments(bytes);
        QByteArray errors;
        qint64 pid = 0;
        QCOMPARE(runFront(args, true, &pid, &errors), delivered ? 0 : 1);
        QVERIFY(!QFileInfo::exists(residentRecord()));
        if (delivered) {
            QCOMPARE(errors, QByteArray());
            qint64 sender = 0;
            QVERIFY(nextMessage(primary, &sender) == handedOver(m_bin + "/brimlet", args));
            QCOMPARE(sender, pid);
            return;
        }
        QVERIFY2(errors.startsWith("brimlet: the command line was not handed over"),
                 errors.constData());
        // The primary's next message is the next start's: nothing came of it.
        const QStringList next{QStringLiteral("--appid=next")};
        QCOMPARE(runFront(next, true), 0);
        QCOMPARE(nextMessage(primary), handedOver(m_bin + "/brimlet", next));
    }

    // A primary busy when a long command line comes: the frame is not cut
    // short at the hand-over's deadline but arrives whole once the primary
    // reads, and the start ends well.
    void aBusyPrimaryGetsALongCommandLineWhole()
    {
        const RoomForArguments room;
        QVERIFY(room.ok());
        QVERIFY(QDir().mkpath(runtimeInstance()));
        setMode(runtimeInstance(), 0700);
        testsupport::BusyPrimary primary(runtimeInstance() + QStringLiteral("/brimlet.socket"),
                                         300);
        QVERIFY(primary.listens());

        const QStringList args = largeArguments(3 * mib);
        QByteArray errors;
        QCOMPARE(runFront(args, true, nullptr, &errors), 0);
        QCOMPARE(errors, QByteArray());
        QVERIFY(primary.whole());
        QVERIFY(primary.received().mid(12) == handedOver(m_bin + "/brimlet", args));
    }

    // The resident program started while a primary runs hands its command
    // line over itself: delivered, it ends with 0; not delivered, it says so
    // and ends with a failure status.
    void residentHandsOver_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("a command line") << 0 << true;
        QTest::newRow("3 MiB") << 3 * mib << true;
        QTest::newRow("5 MiB: above the limit") << 5 * mib << false;
    }

    void residentHandsOver()
    {
        QFETCH(int, bytes);
        QFETCH(bool, delivered);
        const RoomForArguments room;
        QVERIFY(room.ok());
        Primary primary(runtimeInstance());
        QVERIFY(primary.started());

        const QStringList args = bytes ? largeArguments(bytes) : QStringList{"--appid=x"};
        QByteArray errors;
        qint64 pid = 0;
        QCOMPARE(runFront(args, true, &pid, &errors, residentProgram), delivered ? 0 : 1);
        if (delivered) {
            qint64 sender = 0;
            QVERIFY(nextMessage(primary, &sender) == handedOver(residentProgram, args));
            QCOMPARE(sender, pid);
            return;
        }
        QVERIFY2(errors.contains("brimlet: the command line was not handed over"),
                 errors.constData());
        const QStringList next{QStringLiteral("--appid=next")};
        QCOMPARE(runFront(next, true, nullptr, nullptr, residentProgram), 0);
        QCOMPARE(nextMessage(primary), handedOver(residentProgram, next));
    }
};

BRIMLET_TEST_GUILESS_MAIN(TestFront)
#include "tst_front.moc"
