// The program users start, without the resident program: a later start
// hands its command line to the running primary (the single instance's own
// peer program) in the primary's protocol, and anything else becomes the
// resident program beside it, here a stand-in that records how it ran.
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

#include <sys/stat.h>

namespace {

const QString frontProgram = QStringLiteral(BRIMLET_FRONT_PROGRAM);
const QString peerProgram = QStringLiteral(BRIMLET_INSTANCE_PEER);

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

    // Runs the front program with `args`; its exit code, -1 when it did not end.
    int runFront(const QStringList& args, bool withRuntime, qint64* pid = nullptr)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_cache);
        if (withRuntime)
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        else
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        QProcess front;
        front.setProcessEnvironment(environment);
        front.start(m_bin + QStringLiteral("/brimlet"), args);
        if (!front.waitForStarted(20000))
            return -1;
        if (pid)
            *pid = front.processId();
        if (!front.waitForFinished(30000) || front.exitStatus() != QProcess::NormalExit)
            return -1;
        return front.exitCode();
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
        QCOMPARE(runFront({QStringLiteral("--appid=late")}, true), 0);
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
};

BRIMLET_TEST_GUILESS_MAIN(TestFront)
#include "tst_front.moc"
