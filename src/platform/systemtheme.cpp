#include "platform/systemtheme.h"
#include "platform/filewrite.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcTheme, "brimlet.systemtheme")

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

QPointer<SystemTheme>& theInstance()
{
    static QPointer<SystemTheme> instance;
    return instance;
}

// A refresh waits in the background while the remembered answer stands in:
// it can give a busy desktop far longer than a blocking read can.
constexpr int refreshTimeoutMs = 5000;

QDBusMessage portalCall(const QString& method)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, method);
    call << appearanceGroup << colorSchemeKey;
    return call;
}

QDBusMessage callPortal(const QDBusConnection& bus, const QString& method, int timeoutMs)
{
    return bus.call(portalCall(method), QDBus::Block, timeoutMs);
}

bool isUnknownMethod(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ErrorMessage &&
           reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod");
}

QByteArray memoryText(SystemTheme::Scheme scheme)
{
    switch (scheme) {
    case SystemTheme::Scheme::Dark:
        return "dark\n";
    case SystemTheme::Scheme::Light:
        return "light\n";
    case SystemTheme::Scheme::NoAnswer:
        break;
    }
    return "none\n";
}

std::optional<SystemTheme::Scheme> schemeFromMemory(const QByteArray& text)
{
    for (const SystemTheme::Scheme scheme :
         {SystemTheme::Scheme::Dark, SystemTheme::Scheme::Light, SystemTheme::Scheme::NoAnswer}) {
        if (text == memoryText(scheme))
            return scheme;
    }
    return std::nullopt;
}

const QStringList gsettingsArguments{QStringLiteral("get"),
                                     QStringLiteral("org.gnome.desktop.interface"), colorSchemeKey};

} // namespace

SystemTheme::SystemTheme(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(portalService, portalPath, portalInterface, QStringLiteral("SettingChanged"),
                    this, SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    }
}

SystemTheme* SystemTheme::instance()
{
    QPointer<SystemTheme>& instance = theInstance();
    if (!instance)
        instance = new SystemTheme(QCoreApplication::instance());
    return instance;
}

SystemTheme::Scheme SystemTheme::scheme()
{
    if (!m_cached) {
        m_cached = m_reader ? m_reader() : readDesktop();
        remember(*m_cached);
    }
    return *m_cached;
}

void SystemTheme::rememberIn(const QString& path)
{
    if (m_reader)
        return;
    m_memoryPath = path;
    if (m_cached) {
        remember(*m_cached);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const std::optional<Scheme> stored = schemeFromMemory(file.read(16));
    if (!stored)
        return;
    m_cached = stored;
    QTimer::singleShot(0, this, &SystemTheme::refresh);
}

void SystemTheme::remember(Scheme scheme) const
{
    if (m_memoryPath.isEmpty() || m_reader)
        return;
    QDir().mkpath(QFileInfo(m_memoryPath).absolutePath());
    // A lost answer only costs the next start a direct read.
    replaceFile(m_memoryPath, memoryText(scheme));
}

void SystemTheme::refresh()
{
    if (m_reader) {
        setCached(m_reader());
        return;
    }
    refreshPortal(QStringLiteral("ReadOne"));
}

void SystemTheme::refreshPortal(const QString& method)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        refreshGSettings();
        return;
    }
    auto* watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(portalCall(method), refreshTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method] {
        watcher->deleteLater();
        // A reader set meanwhile stays in charge of the answer.
        if (m_reader)
            return;
        const QDBusMessage reply = watcher->reply();
        if (isUnknownMethod(reply) && method != QLatin1String("Read")) {
            refreshPortal(QStringLiteral("Read"));
            return;
        }
        std::optional<Scheme> scheme;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            scheme = schemeFromPortalValue(reply.arguments().constFirst());
        if (scheme)
            setCached(*scheme);
        else
            refreshGSettings();
    });
}

void SystemTheme::refreshGSettings()
{
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // Nothing told us, as for a blocking read: the answer is "none".
    const auto settle = [this, process](std::optional<Scheme> scheme) {
        process->disconnect(this);
        process->deleteLater();
        if (!m_reader)
            setCached(scheme.value_or(Scheme::NoAnswer));
    };
    connect(process, &QProcess::errorOccurred, this, [settle](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            settle(std::nullopt);
    });
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [settle, process](int code, QProcess::ExitStatus status) {
                if (status != QProcess::NormalExit || code != 0)
                    settle(std::nullopt);
                else
                    settle(
                        schemeFromGSettings(QString::fromUtf8(process->readAllStandardOutput())));
            });
    // A gsettings that hangs is ended; it gave no answer.
    QTimer::singleShot(refreshTimeoutMs, process, [process] { process->kill(); });
    process->start(QStringLiteral("gsettings"), gsettingsArguments);
}

void SystemTheme::setReader(Reader reader)
{
    m_reader = std::move(reader);
    m_cached.reset();
}

void SystemTheme::setCached(Scheme scheme)
{
    const bool known = m_cached.has_value();
    const bool wasDark = known && *m_cached == Scheme::Dark;
    if (m_cached != scheme)
        remember(scheme);
    m_cached = scheme;
    const bool dark = scheme == Scheme::Dark;
    if (!known || wasDark != dark)
        emit changed(dark);
}

void SystemTheme::onPortalSettingChanged(const QString& group, const QString& key,
                                         const QDBusVariant& value)
{
    if (group != appearanceGroup || key != colorSchemeKey)
        return;
    // A reader set by the caller stays in charge of the answer.
    if (m_reader)
        return;
    if (const std::optional<Scheme> scheme = schemeFromPortalValue(value.variant()))
        setCached(*scheme);
}

SystemTheme::Scheme SystemTheme::readDesktop()
{
    if (const std::optional<Scheme> scheme = readPortal())
        return *scheme;
    if (const std::optional<Scheme> scheme = readGSettings())
        return *scheme;
    qCDebug(lcTheme) << "no colour-scheme preference found; using light";
    return Scheme::NoAnswer;
}

std::optional<SystemTheme::Scheme> SystemTheme::readPortal(int timeoutMs)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage reply = callPortal(bus, QStringLiteral("ReadOne"), timeoutMs);
    // Older portals only have the deprecated Read, which wraps the value twice.
    if (isUnknownMethod(reply))
        reply = callPortal(bus, QStringLiteral("Read"), timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCDebug(lcTheme) << "settings portal gave no answer:" << reply.errorName();
        return std::nullopt;
    }
    return schemeFromPortalValue(reply.arguments().constFirst());
}

std::optional<SystemTheme::Scheme> SystemTheme::readGSettings(int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral("gsettings"), gsettingsArguments);
    if (!process.waitForStarted(timeoutMs))
        return std::nullopt;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(100);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return schemeFromGSettings(QString::fromUtf8(process.readAllStandardOutput()));
}

std::optional<SystemTheme::Scheme> SystemTheme::schemeFromPortalValue(const QVariant& value)
{
    QVariant v = value;
    while (v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    switch (scheme) {
    case 1:
        return Scheme::Dark;
    case 0: // no preference: the desktop's default look, which is light
    case 2:
        return Scheme::Light;
    default:
        return std::nullopt;
    }
}

std::optional<SystemTheme::Scheme> SystemTheme::schemeFromGSettings(const QString& output)
{
    QString value = output.trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) &&
        value.endsWith(QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    if (value == QLatin1String("prefer-dark"))
        return Scheme::Dark;
    if (value == QLatin1String("prefer-light") || value == QLatin1String("default"))
        return Scheme::Light;
    return std::nullopt;
}

} // namespace platform
