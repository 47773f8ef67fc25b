#include "platform/systemtheme.h"
#include "support/testenvironment.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

using platform::SystemTheme;
using Scheme = SystemTheme::Scheme;
Q_DECLARE_METATYPE(std::optional<SystemTheme::Scheme>)

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");

// A settings portal on the test's private bus. It lives on a thread of its own
// so that the reader's blocking calls from the test thread get answered.
class FakePortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    enum Mode
    {
        Answer,
        NotFound,
        OnlyRead,
        Busy // answers after a second
    };
    std::atomic<uint> colorScheme{1};
    std::atomic<int> mode{Answer};

public slots:
    QDBusVariant ReadOne(const QString& group, const QString& key)
    {
        if (mode == OnlyRead) {
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                           QStringLiteral("no ReadOne"));
            return {};
        }
        return answer(group, key);
    }
    // The deprecated form wraps the value in a second variant.
    QDBusVariant Read(const QString& group, const QString& key)
    {
        const QDBusVariant inner = answer(group, key);
        return QDBusVariant(QVariant::fromValue(inner));
    }

private:
    QDBusVariant answer(const QString& group, const QString& key)
    {
        if (mode == NotFound || group != QLatin1String("org.freedesktop.appearance") ||
            key != QLatin1String("color-scheme")) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("no such setting"));
            return {};
        }
        if (mode == Busy)
            QThread::sleep(1);
        return QDBusVariant(QVariant::fromValue(colorScheme.load()));
    }
};

} // namespace

class TestSystemTheme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void portalValue_data();
    void portalValue();
    void gsettingsOutput_data();
    void gsettingsOutput();
    void readPortalWithoutPortal();
    void readPortal_data();
    void readPortal();
    void cachedAnswerFollowsChangeSignal();
    void readerReplacesDesktop();
    void rememberedAnswerStandsInUntilRead_data();
    void rememberedAnswerStandsInUntilRead();
    void firstRunReadsAndRemembers();

private:
    void startPortal();
    void stopPortal();
    void sendSettingChanged(const QString& group, const QString& key, uint value);

    QTemporaryDir m_busDir;
    QProcess m_bus;
    QThread m_portalThread;
    FakePortal* m_portal = nullptr;
    QDBusConnection m_portalBus{QString()};
};

void TestSystemTheme::initTestCase()
{
    QVERIFY(m_busDir.isValid());
    const QString config = m_busDir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(
                   "<busconfig><type>session</type><listen>unix:tmpdir=%1</listen>"
                   "<auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                   "<allow own=\"*\"/></policy></busconfig>")
                   .arg(m_busDir.path())
                   .toUtf8());
    file.close();
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                 QStringLiteral("--print-address")});
    QVERIFY2(m_bus.waitForStarted(5000), "dbus-daemon is needed for this test");
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine() || m_bus.waitForReadyRead(100), 5000);
    const QByteArray address = m_bus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    // Before the program's first use of the session bus, which reads it once.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QVERIFY(QDBusConnection::sessionBus().isConnected());

    m_portalBus =
        QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("portal"));
    QVERIFY(m_portalBus.isConnected());
    m_portalThread.start();
}

void TestSystemTheme::cleanupTestCase()
{
    stopPortal();
    m_portalThread.quit();
    m_portalThread.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    m_bus.terminate();
    m_bus.waitForFinished(5000);
}

void TestSystemTheme::startPortal()
{
    stopPortal();
    m_portal = new FakePortal;
    m_portal->moveToThread(&m_portalThread);
    QVERIFY(m_portalBus.registerObject(portalPath, m_portal, QDBusConnection::ExportAllSlots));
    QVERIFY(m_portalBus.registerService(portalService));
}

void TestSystemTheme::stopPortal()
{
    if (!m_portal)
        return;
    m_portalBus.unregisterService(portalService);
    m_portalBus.unregisterObject(portalPath);
    m_portal->deleteLater();
    m_portal = nullptr;
}

void TestSystemTheme::sendSettingChanged(const QString& group, const QString& key, uint value)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(portalPath, portalInterface, QStringLiteral("SettingChanged"));
    signal << group << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
    QVERIFY(m_portalBus.send(signal));
}

void TestSystemTheme::portalValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<std::optional<Scheme>>("expected");
    const auto wrap = [](const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); };
    QTest::newRow("prefer dark") << QVariant(1u) << std::optional(Scheme::Dark);
    QTest::newRow("prefer light") << QVariant(2u) << std::optional(Scheme::Light);
    QTest::newRow("no preference is light") << QVariant(0u) << std::optional(Scheme::Light);
    QTest::newRow("unknown value") << QVariant(7u) << std::optional<Scheme>();
    QTest::newRow("not a number") << QVariant(QStringLiteral("dark")) << std::optional<Scheme>();
    QTest::newRow("wrapped once") << wrap(1u) << std::optional(Scheme::Dark);
    QTest::newRow("wrapped twice") << wrap(wrap(1u)) << std::optional(Scheme::Dark);
}

void TestSystemTheme::portalValue()
{
    QFETCH(QVariant, value);
    QFETCH(std::optional<Scheme>, expected);
    QCOMPARE(SystemTheme::schemeFromPortalValue(value), expected);
}

void TestSystemTheme::gsettingsOutput_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<std::optional<Scheme>>("expected");
    QTest::newRow("dark") << "'prefer-dark'\n" << std::optional(Scheme::Dark);
    QTest::newRow("light") << "'prefer-light'\n" << std::optional(Scheme::Light);
    QTest::newRow("default") << "'default'\n" << std::optional(Scheme::Light);
    QTest::newRow("empty") << "" << std::optional<Scheme>();
    QTest::newRow("other text") << "No such key “color-scheme”\n" << std::optional<Scheme>();
}

void TestSystemTheme::gsettingsOutput()
{
    QFETCH(QString, output);
    QFETCH(std::optional<Scheme>, expected);
    QCOMPARE(SystemTheme::schemeFromGSettings(output), expected);
}

void TestSystemTheme::readPortalWithoutPortal()
{
    stopPortal();
    // The bus says at once that nobody owns the name: the answer comes long
    // before the time-out, however busy the machine.
    const int timeoutMs = 4000;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(SystemTheme::readPortal(timeoutMs), std::optional<Scheme>());
    QVERIFY2(timer.elapsed() < timeoutMs / 2, qPrintable(QString::number(timer.elapsed())));
}

void TestSystemTheme::readPortal_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<uint>("colorScheme");
    QTest::addColumn<std::optional<Scheme>>("expected");
    QTest::newRow("dark") << int(FakePortal::Answer) << 1u << std::optional(Scheme::Dark);
    QTest::newRow("light") << int(FakePortal::Answer) << 2u << std::optional(Scheme::Light);
    QTest::newRow("older portal, dark")
        << int(FakePortal::OnlyRead) << 1u << std::optional(Scheme::Dark);
    QTest::newRow("setting missing") << int(FakePortal::NotFound) << 1u << std::optional<Scheme>();
}

void TestSystemTheme::readPortal()
{
    QFETCH(int, mode);
    QFETCH(uint, colorScheme);
    QFETCH(std::optional<Scheme>, expected);
    startPortal();
    m_portal->mode = mode;
    m_portal->colorScheme = colorScheme;
    QCOMPARE(SystemTheme::readPortal(2000), expected);
}

void TestSystemTheme::cachedAnswerFollowsChangeSignal()
{
    startPortal();
    m_portal->colorScheme = 2;
    SystemTheme* theme = SystemTheme::instance();
    theme->setReader(nullptr);
    QSignalSpy spy(theme, &SystemTheme::changed);
    QCOMPARE(theme->scheme(), Scheme::Light);

    // Not read again on every call: the cached answer stands until the portal
    // reports a change.
    m_portal->colorScheme = 1;
    QCOMPARE(theme->scheme(), Scheme::Light);

    sendSettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                       1);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QCOMPARE(theme->scheme(), Scheme::Dark);

    // Other keys, and a repeat of the same answer, change nothing; the light
    // switch sent last shows that the ones before it were handled.
    sendSettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"),
                       2);
    sendSettingChanged(QStringLiteral("org.gnome.desktop.interface"),
                       QStringLiteral("color-scheme"), 2);
    sendSettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                       1);
    sendSettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                       2);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 5000);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    QCOMPARE(theme->scheme(), Scheme::Light);
}

void TestSystemTheme::readerReplacesDesktop()
{
    startPortal();
    m_portal->colorScheme = 1;
    SystemTheme* theme = SystemTheme::instance();
    int reads = 0;
    theme->setReader([&reads] {
        ++reads;
        return Scheme::NoAnswer;
    });
    QCOMPARE(theme->scheme(), Scheme::NoAnswer);
    QVERIFY(!theme->isDark());
    QCOMPARE(theme->scheme(), Scheme::NoAnswer);
    QCOMPARE(reads, 1);

    theme->setReader(nullptr);
    QCOMPARE(theme->scheme(), Scheme::Dark);
}

// A gsettings of the test's own, first on the PATH while it lives.
class FakeGSettings final
{
public:
    explicit FakeGSettings(const QByteArray& body) : m_path(qgetenv("PATH"))
    {
        QFile script(m_dir.filePath(QStringLiteral("gsettings")));
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\n" + body + "\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", m_dir.path().toUtf8() + ":/usr/bin:/bin");
    }
    ~FakeGSettings() { qputenv("PATH", m_path); }
    FakeGSettings(const FakeGSettings&) = delete;
    FakeGSettings& operator=(const FakeGSettings&) = delete;

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestSystemTheme::rememberedAnswerStandsInUntilRead_data()
{
    QTest::addColumn<int>("portal"); // a FakePortal mode, or -1 for none
    QTest::addColumn<QByteArray>("gsettings");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QByteArray>("remembered");
    const QByteArray light = "echo \"'prefer-light'\"";
    const QByteArray dark = "echo \"'prefer-dark'\"";
    QTest::newRow("portal") << int(FakePortal::Answer) << light << true << QByteArray("dark\n");
    QTest::newRow("older portal") << int(FakePortal::OnlyRead) << light << true
                                  << QByteArray("dark\n");
    QTest::newRow("setting missing, gsettings")
        << int(FakePortal::NotFound) << dark << true << QByteArray("dark\n");
    QTest::newRow("no portal, gsettings") << -1 << dark << true << QByteArray("dark\n");
    // A loaded desktop: slower than a blocking read may wait, and still heard.
    QTest::newRow("busy portal") << int(FakePortal::Busy) << light << true << QByteArray("dark\n");
    QTest::newRow("no portal, busy gsettings")
        << -1 << QByteArray("sleep 1; echo \"'prefer-dark'\"") << true << QByteArray("dark\n");
    QTest::newRow("no portal, gsettings fails")
        << -1 << QByteArray("exit 1") << false << QByteArray("none\n");
    // Ended after its time; no answer.
    QTest::newRow("no portal, gsettings hangs")
        << -1 << QByteArray("exec sleep 60") << false << QByteArray("none\n");
}

void TestSystemTheme::rememberedAnswerStandsInUntilRead()
{
    QFETCH(int, portal);
    QFETCH(QByteArray, gsettings);
    QFETCH(bool, dark);
    QFETCH(QByteArray, remembered);
    if (portal < 0) {
        stopPortal();
    } else {
        startPortal();
        m_portal->mode = portal;
        m_portal->colorScheme = 1;
    }
    const FakeGSettings fake(gsettings);
    QTemporaryDir dir;
    const QString memory = dir.filePath(QStringLiteral("cache/theme"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("cache"))));
    QFile file(memory);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("light\n");
    file.close();

    SystemTheme* theme = SystemTheme::instance();
    theme->setReader(nullptr);
    QSignalSpy spy(theme, &SystemTheme::changed);
    theme->rememberIn(memory);
    // The last run's answer, not the desktop's: nothing is read yet.
    QCOMPARE(theme->scheme(), Scheme::Light);

    // The desktop's answer arrives with the event loop and is kept.
    QTRY_COMPARE_WITH_TIMEOUT(fileText(memory), remembered, 30000);
    QCOMPARE(theme->isDark(), dark);
    QCOMPARE(spy.count(), dark ? 1 : 0);
    if (dark)
        QCOMPARE(spy.at(0).at(0).toBool(), true);
    theme->rememberIn(QString());
}

void TestSystemTheme::firstRunReadsAndRemembers()
{
    startPortal();
    m_portal->colorScheme = 1;
    QTemporaryDir dir;
    const QString memory = dir.filePath(QStringLiteral("new/theme"));
    SystemTheme* theme = SystemTheme::instance();
    theme->setReader(nullptr);
    theme->rememberIn(memory);
    QVERIFY(!QFile::exists(memory));
    QCOMPARE(theme->scheme(), Scheme::Dark);
    QCOMPARE(fileText(memory), QByteArray("dark\n"));
    theme->rememberIn(QString());
}

BRIMLET_TEST_GUILESS_MAIN(TestSystemTheme)
#include "tst_systemtheme.moc"
