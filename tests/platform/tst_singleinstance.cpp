#include "platform/singleinstance.h"
#include "support/busyprimary.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::LocalSingleInstance;

namespace {

const QString peerProgram = QStringLiteral(BRIMLET_INSTANCE_PEER);

// A user id that is not ours: another local user.
constexpr uid_t otherUser = 4242;

// Runs the test without XDG_RUNTIME_DIR and with `tmp` as TMPDIR, where Qt
// would make its runtime folder; both come back when the object goes.
class NoRuntimeFolder final
{
public:
    explicit NoRuntimeFolder(const QString& tmp)
        : m_runtime(qgetenv("XDG_RUNTIME_DIR")), m_tmp(qgetenv("TMPDIR"))
    {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(tmp));
    }
    ~NoRuntimeFolder()
    {
        qputenv("XDG_RUNTIME_DIR", m_runtime);
        if (m_tmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmp);
    }
    NoRuntimeFolder(const NoRuntimeFolder&) = delete;
    NoRuntimeFolder& operator=(const NoRuntimeFolder&) = delete;

private:
    QByteArray m_runtime;
    QByteArray m_tmp;
};

QString cacheFolder()
{
    return qEnvironmentVariable("XDG_CACHE_HOME");
}

// One run of the peer program, its output read line by line.
class Peer final
{
public:
    explicit Peer(const QStringList& args, const QByteArray& input = QByteArray())
    {
        m_process.setProgram(peerProgram);
        m_process.setArguments(args);
        m_process.start();
        if (!input.isNull()) {
            m_process.waitForStarted(10000);
            m_process.write(input);
            m_process.closeWriteChannel();
        }
    }
    ~Peer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    // The next line of output, waiting up to `timeoutMs`; empty at the end.
    QByteArray line(int timeoutMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine()) {
            if (clock.elapsed() > timeoutMs || !m_process.waitForReadyRead(200)) {
                if (m_process.state() == QProcess::NotRunning && !m_process.canReadLine())
                    return {};
                if (clock.elapsed() > timeoutMs)
                    return {};
            }
        }
        return m_process.readLine().trimmed();
    }

    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

} // namespace

class TestSingleInstance final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString folder() const { return m_dir->path() + QLatin1String("/instance"); }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void frames_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("bad");
        QTest::addColumn<QByteArray>("message");
        const QByteArray frame = platform::instanceFrame(7, "hello");
        QTest::newRow("whole") << frame << true << false << QByteArray("hello");
        QTest::newRow("with bytes after it")
            << frame + "xx" << true << false << QByteArray("hello");
        QTest::newRow("empty message")
            << platform::instanceFrame(7, QByteArray()) << true << false << QByteArray();
        QTest::newRow("nothing yet") << QByteArray() << false << false << QByteArray();
        QTest::newRow("half the magic") << QByteArray("BR") << false << false << QByteArray();
        QTest::newRow("header only") << frame.left(12) << false << false << QByteArray();
        QTest::newRow("message cut") << frame.left(15) << false << false << QByteArray();
        QTest::newRow("not ours") << QByteArray("GET / HTTP/1.1\r\n") << false << true
                                  << QByteArray();
        QByteArray huge = frame.left(12);
        huge[8] = char(0x7f); // a length of about 2 GiB
        QTest::newRow("length beyond the limit") << huge << false << true << QByteArray();
    }

    void frames()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(bool, complete);
        QFETCH(bool, bad);
        QFETCH(QByteArray, message);
        quint32 id = 0;
        QByteArray read;
        bool readBad = false;
        QCOMPARE(platform::readInstanceFrame(buffer, LocalSingleInstance::maxMessageBytes, &id,
                                             &read, &readBad),
                 complete);
        QCOMPARE(readBad, bad);
        if (complete) {
            QCOMPARE(id, 7u);
            QCOMPARE(read, message);
        }
    }

    void folderIsPrivate_data()
    {
        QTest::addColumn<bool>("existsOpen");
        QTest::newRow("made") << false;
        QTest::newRow("found open, narrowed") << true;
    }

    void folderIsPrivate()
    {
        QFETCH(bool, existsOpen);
        if (existsOpen) {
            QVERIFY(QDir().mkpath(folder()));
            QCOMPARE(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
        }
        LocalSingleInstance instance(QStringLiteral("brimlet"), nullptr, folder());
        QVERIFY(instance.isPrimary());
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(folder()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
        QVERIFY(QFileInfo(instance.socketPath()).exists());
    }

    void defaultFolderIsInTheRuntimeFolder()
    {
        const QString expected = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/brimlet-test";
        QCOMPARE(LocalSingleInstance::runtimeFolder(QStringLiteral("brimlet-test")), expected);
        QVERIFY(QFileInfo(expected).isDir());
    }

    // Without XDG_RUNTIME_DIR Qt falls back to "<tmp>/runtime-<user>", a name
    // another local user can take first. The folder is then in the user's
    // own cache folder instead, and two starts still find each other.
    void withoutRuntimeFolderAnotherUserCannotSwitchTheCheckOff()
    {
        const NoRuntimeFolder noRuntime(m_dir->path());
        const passwd* user = ::getpwuid(::geteuid());
        QVERIFY(user != nullptr);
        const QByteArray taken =
            QFile::encodeName(m_dir->path()) + "/runtime-" + QByteArray(user->pw_name);
        QCOMPARE(::mkdir(taken.constData(), 0700), 0);
        QCOMPARE(::chown(taken.constData(), otherUser, otherUser), 0);

        const QString folder = LocalSingleInstance::runtimeFolder(QStringLiteral("brimlet-test"));
        QCOMPARE(folder, cacheFolder() + QStringLiteral("/brimlet-test-instance"));
        struct stat info = {};
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, 0700u);
        QCOMPARE(info.st_uid, ::geteuid());

        // An empty folder argument: the peers use the default folder.
        Peer primary({QString()});
        QCOMPARE(primary.line(), QByteArray("primary"));
        Peer secondary({QString(), QStringLiteral("-secondary=1")});
        QCOMPARE(secondary.line(), QByteArray("secondary"));
        QCOMPARE(secondary.line(), QByteArray("sent 1"));
        QVERIFY(primary.line().endsWith(QByteArray("-secondary=1").toBase64()));
    }

    // A fallback folder that another user could rename or replace is never
    // used.
    void foreignFallbackFolderIsRefused_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("folder of another user") << "foreign";
        QTest::newRow("folder is a link") << "link";
        QTest::newRow("cache folder writable by everyone") << "open cache";
    }

    void foreignFallbackFolderIsRefused()
    {
        QFETCH(QString, setup);
        const NoRuntimeFolder noRuntime(m_dir->path());
        const QByteArray cache = QFile::encodeName(cacheFolder());
        const QByteArray folder = cache + "/brimlet-test-instance";
        ::rmdir(folder.constData());
        ::unlink(folder.constData());
        const auto restore = qScopeGuard([&cache, &folder] {
            ::chmod(cache.constData(), 0700);
            ::unlink(folder.constData());
            ::rmdir(folder.constData());
        });
        if (setup == "foreign") {
            QCOMPARE(::mkdir(folder.constData(), 0700), 0);
            QCOMPARE(::chown(folder.constData(), otherUser, otherUser), 0);
        } else if (setup == "link") {
            QCOMPARE(::symlink(QFile::encodeName(m_dir->path()).constData(), folder.constData()),
                     0);
        } else {
            QCOMPARE(::chmod(cache.constData(), 0777), 0);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not the user's own"));
        }
        QCOMPARE(LocalSingleInstance::runtimeFolder(QStringLiteral("brimlet-test")), QString());
    }

    void secondStartHandsOverItsMessage_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("command line") << QByteArray("/usr/bin/brimlet --appid=x -secondary=1");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("invalid UTF-8") << QByteArray("\xff\xfe\xc3(\x80 -secondary=1");
        QTest::newRow("1 MiB") << QByteArray(1024 * 1024, 'a');
    }

    void secondStartHandsOverItsMessage()
    {
        QFETCH(QByteArray, message);
        Peer primary({folder()});
        QCOMPARE(primary.line(), QByteArray("primary"));

        Peer secondary({folder(), QStringLiteral("-")}, message);
        QCOMPARE(secondary.line(), QByteArray("secondary"));
        const qint64 secondaryPid = secondary.process().processId();
        QCOMPARE(secondary.line(), QByteArray("sent 1"));
        QVERIFY(secondary.process().waitForFinished(10000));
        QCOMPARE(secondary.process().exitCode(), 0);

        // "message <id> <base64>"; an empty message leaves the last field empty.
        const QList<QByteArray> received = primary.line().split(' ');
        QVERIFY(received.size() >= 2);
        QCOMPARE(received.at(0), QByteArray("message"));
        QCOMPARE(received.at(1).toLongLong(), secondaryPid);
        QCOMPARE(QByteArray::fromBase64(received.value(2)), message);
    }

    // A later start is answered while the primary's own thread is busy (its
    // start, a long operation): only the message waits for that thread.
    void busyPrimaryStillAnswers()
    {
        LocalSingleInstance primary(QStringLiteral("brimlet"), nullptr, folder());
        QVERIFY(primary.isPrimary());
        QSignalSpy received(&primary, &platform::SingleInstance::receivedMessage);

        Peer secondary({folder(), QStringLiteral("while busy")});
        // Blocks this thread, the primary's, without running its events
        // until the secondary has ended.
        QVERIFY(secondary.process().waitForFinished(60000));
        QCOMPARE(secondary.line(), QByteArray("secondary"));
        QCOMPARE(secondary.line(), QByteArray("sent 1"));

        QVERIFY(received.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 5000);
        QCOMPARE(received.at(0).at(1).toByteArray(), QByteArray("while busy"));
    }

    void killedPrimaryIsTakenOver()
    {
        {
            Peer primary({folder()});
            QCOMPARE(primary.line(), QByteArray("primary"));
            primary.process().kill(); // SIGKILL: no clean-up at all
            QVERIFY(primary.process().waitForFinished(10000));
        }
        QVERIFY(QFileInfo::exists(folder() + "/brimlet.lock"));
        QVERIFY(QFileInfo::exists(folder() + "/brimlet.socket"));

        Peer next({folder()});
        QCOMPARE(next.line(), QByteArray("primary"));
        Peer secondary({folder(), QStringLiteral("after the crash")});
        QCOMPARE(secondary.line(), QByteArray("secondary"));
        QCOMPARE(secondary.line(), QByteArray("sent 1"));
        QVERIFY(next.line().endsWith(QByteArray("after the crash").toBase64()));
    }

    void liveOldLockIsObeyed()
    {
        LocalSingleInstance primary(QStringLiteral("brimlet"), nullptr, folder());
        QVERIFY(primary.isPrimary());
        // A lock file of a running process stays valid however old it is.
        QFile lock(primary.lockPath());
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addDays(-40),
                                 QFileDevice::FileModificationTime));
        LocalSingleInstance second(QStringLiteral("brimlet"), nullptr, folder());
        QVERIFY(second.isSecondary());
        QCOMPARE(second.instanceId(), quint32(QCoreApplication::applicationPid()));
        QVERIFY(!primary.sendMessage("nobody to send to", 100));
    }

    void strayPeersAreDropped_data()
    {
        QTest::addColumn<QByteArray>("stray");
        QTest::newRow("not our protocol") << QByteArray("GET / HTTP/1.1\r\n\r\n");
        QByteArray oversized = platform::instanceFrame(1, QByteArray()).left(12);
        oversized[8] = char(0x10); // 256 MiB announced
        QTest::newRow("oversized") << oversized;
    }

    void strayPeersAreDropped()
    {
        QFETCH(QByteArray, stray);
        LocalSingleInstance primary(QStringLiteral("brimlet"), nullptr, folder());
        QSignalSpy received(&primary, &platform::SingleInstance::receivedMessage);

        QLocalSocket bad;
        bad.connectToServer(primary.socketPath());
        QVERIFY(bad.waitForConnected(5000));
        QSignalSpy dropped(&bad, &QLocalSocket::disconnected);
        bad.write(stray);
        QTRY_COMPARE_WITH_TIMEOUT(dropped.count(), 1, 5000);

        // The primary still serves the next peer.
        QLocalSocket good;
        good.connectToServer(primary.socketPath());
        QVERIFY(good.waitForConnected(5000));
        good.write(platform::instanceFrame(42, "-secondary=1"));
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 5000);
        QCOMPARE(received.at(0).at(0).toUInt(), 42u);
        QCOMPARE(received.at(0).at(1).toByteArray(), QByteArray("-secondary=1"));
        QTRY_VERIFY_WITH_TIMEOUT(
            good.bytesAvailable() > 0 || good.state() == QLocalSocket::UnconnectedState, 5000);
        QCOMPARE(good.read(1), QByteArray("A"));
    }

    // A primary busy when a message comes: the frame is not cut short at
    // the deadline but sent whole once the primary reads, and it counts as
    // delivered, answered or not by then.
    void busyPrimaryGetsTheWholeMessage_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::newRow("a command line") << 40;
        QTest::newRow("3 MiB") << 3 * 1024 * 1024;
    }

    void busyPrimaryGetsTheWholeMessage()
    {
        QFETCH(int, bytes);
        QDir().mkpath(folder());
        QLockFile holder(folder() + "/brimlet.lock");
        QVERIFY(holder.tryLock(0));
        testsupport::BusyPrimary primary(folder() + "/brimlet.socket", 300);
        QVERIFY(primary.listens());
        LocalSingleInstance second(QStringLiteral("brimlet"), nullptr, folder());
        QVERIFY(second.isSecondary());

        const QByteArray message(bytes, 'm');
        QVERIFY(second.sendMessage(message, 100));
        QVERIFY(primary.whole());
        QVERIFY(primary.received() == platform::instanceFrame(second.instanceId(), message));
    }

    void secondaryWithoutPrimaryGivesUp()
    {
        // A lock held by a live process whose socket is gone: the message
        // cannot be delivered, and sendMessage says so in time.
        QDir().mkpath(folder());
        QLockFile holder(folder() + "/brimlet.lock");
        QVERIFY(holder.tryLock(0));
        LocalSingleInstance second(QStringLiteral("brimlet"), nullptr, folder());
        QVERIFY(second.isSecondary());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!second.sendMessage("lost", 100));
        QVERIFY(clock.elapsed() < 2000);
    }
};

BRIMLET_TEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
