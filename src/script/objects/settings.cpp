#include "script/objects/settings_p.h"

#include <QCoreApplication>

namespace {

// The formats QSettings has here (the registry ones exist on Windows only);
// any other number reads as an INI file.
QSettings::Format knownFormat(int format)
{
    if (format >= QSettings::NativeFormat && format <= QSettings::IniFormat)
        return QSettings::Format(format);
    return QSettings::IniFormat;
}

QSettings::Scope knownScope(int scope)
{
    return scope == QSettings::SystemScope ? QSettings::SystemScope : QSettings::UserScope;
}

// QSettings counts array entries from index + 1 in an int.
constexpr int maxArrayIndex = 1 << 24;

} // namespace

Settings::Settings(const QString& fileName, int format, QObject* parent)
    : QSettings(fileName, knownFormat(format), parent)
{
    setObjectName(QStringLiteral("Settings"));
}

Settings::Settings(const QString& fileName, int format) : Settings(fileName, format, nullptr) {}

// Linux has no registry: the native store of a named file is an INI file.
Settings::Settings(const QString& fileName) : Settings(fileName, QSettings::IniFormat, nullptr) {}

Settings::Settings(const QString& organization, const QString& application, QObject* parent)
    : QSettings(organization, application, parent)
{
    setObjectName(QStringLiteral("Settings"));
}

Settings::Settings(const QString& organization, const QString& application)
    : Settings(organization, application, static_cast<QObject*>(nullptr))
{}

Settings::Settings(int scope, const QString& organization, const QString& application,
                   QObject* parent)
    : QSettings(knownScope(scope), organization, application, parent)
{
    setObjectName(QStringLiteral("Settings"));
}

Settings::Settings(int scope, const QString& organization, const QString& application)
    : Settings(scope, organization, application, nullptr)
{}

Settings::Settings(int scope, const QString& organization)
    : Settings(scope, organization, QString(), nullptr)
{}

Settings::Settings(int format, int scope, const QString& organization, const QString& application,
                   QObject* parent)
    : QSettings(knownFormat(format), knownScope(scope), organization, application, parent)
{
    setObjectName(QStringLiteral("Settings"));
}

Settings::Settings(int format, int scope, const QString& organization, const QString& application)
    : Settings(format, scope, organization, application, nullptr)
{}

Settings::Settings(int format, int scope, const QString& organization)
    : Settings(format, scope, organization, QString(), nullptr)
{}

Settings::Settings(QObject* parent)
    : Settings(QCoreApplication::organizationName(), QCoreApplication::applicationName(), parent)
{}

Settings::Settings() : Settings(static_cast<QObject*>(nullptr)) {}

Settings::Settings(int scope, QObject* parent)
    : Settings(scope, QCoreApplication::organizationName(), QCoreApplication::applicationName(),
               parent)
{}

Settings::Settings(int scope) : Settings(scope, static_cast<QObject*>(nullptr)) {}

Settings::~Settings() = default;

void Settings::setArrayIndex(int i)
{
    QSettings::setArrayIndex(qBound(0, i, maxArrayIndex));
}

void Settings::setDefaultFormat(int format)
{
    QSettings::setDefaultFormat(knownFormat(format));
}

void Settings::setPath(int format, int scope, const QString& path)
{
    QSettings::setPath(knownFormat(format), knownScope(scope), path);
}
