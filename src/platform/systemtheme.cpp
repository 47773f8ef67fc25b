#include "platform/systemtheme.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>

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

QDBusMessage callPortal(const QDBusConnection& bus, const QString& method, int timeoutMs)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, method);
    call << appearanceGroup << colorSchemeKey;
    return bus.call(call, QDBus::Block, timeoutMs);
}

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
    if (!m_cached)
        m_cached = m_reader ? m_reader() : readDesktop();
    return *m_cached;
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
    if (reply.type() == QDBusMessage::ErrorMessage &&
        reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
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
    process.start(
        QStringLiteral("gsettings"),
        {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), colorSchemeKey});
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
