#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

// A QSettings store of the script's own choosing, apart from the program's
// configuration. Formats, scopes and statuses are the QSettings numbers. A
// store named by a file alone is an INI file.
class Settings final : public QSettings
{
    Q_OBJECT

public:
    Q_INVOKABLE Settings(const QString& fileName, int format, QObject* parent);
    Q_INVOKABLE Settings(const QString& fileName, int format);
    Q_INVOKABLE explicit Settings(const QString& fileName);
    Q_INVOKABLE Settings(const QString& organization, const QString& application, QObject* parent);
    Q_INVOKABLE Settings(const QString& organization, const QString& application);
    Q_INVOKABLE Settings(int scope, const QString& organization, const QString& application,
                         QObject* parent);
    Q_INVOKABLE Settings(int scope, const QString& organization, const QString& application);
    Q_INVOKABLE Settings(int scope, const QString& organization);
    Q_INVOKABLE Settings(int format, int scope, const QString& organization,
                         const QString& application, QObject* parent);
    Q_INVOKABLE Settings(int format, int scope, const QString& organization,
                         const QString& application);
    Q_INVOKABLE Settings(int format, int scope, const QString& organization);
    Q_INVOKABLE explicit Settings(QObject* parent);
    Q_INVOKABLE Settings();
    Q_INVOKABLE Settings(int scope, QObject* parent);
    Q_INVOKABLE explicit Settings(int scope);
    ~Settings() override;

public Q_SLOTS:
    void clear() { QSettings::clear(); }
    void sync() { QSettings::sync(); }
    int status() const { return int(QSettings::status()); }
    bool isAtomicSyncRequired() const { return QSettings::isAtomicSyncRequired(); }
    void setAtomicSyncRequired(bool enable) { QSettings::setAtomicSyncRequired(enable); }
    void beginGroup(const QString& prefix) { QSettings::beginGroup(prefix); }
    void endGroup() { QSettings::endGroup(); }
    QString group() const { return QSettings::group(); }
    int beginReadArray(const QString& prefix) { return QSettings::beginReadArray(prefix); }
    void beginWriteArray(const QString& prefix, int size)
    {
        QSettings::beginWriteArray(prefix, size);
    }
    void beginWriteArray(const QString& prefix) { beginWriteArray(prefix, -1); }
    void endArray() { QSettings::endArray(); }
    void setArrayIndex(int i);
    QStringList allKeys() const { return QSettings::allKeys(); }
    QStringList childKeys() const { return QSettings::childKeys(); }
    QStringList childGroups() const { return QSettings::childGroups(); }
    bool isWritable() const { return QSettings::isWritable(); }
    void setValue(const QString& key, const QVariant& value) { QSettings::setValue(key, value); }
    QVariant value(const QString& key, const QVariant& defaultValue) const
    {
        return QSettings::value(key, defaultValue);
    }
    QVariant value(const QString& key) const { return QSettings::value(key); }
    void remove(const QString& key) { QSettings::remove(key); }
    bool contains(const QString& key) const { return QSettings::contains(key); }
    void setFallbacksEnabled(bool b) { QSettings::setFallbacksEnabled(b); }
    bool fallbacksEnabled() const { return QSettings::fallbacksEnabled(); }
    QString fileName() const { return QSettings::fileName(); }
    int format() const { return int(QSettings::format()); }
    int scope() const { return int(QSettings::scope()); }
    QString organizationName() const { return QSettings::organizationName(); }
    QString applicationName() const { return QSettings::applicationName(); }
    // Process-wide, as in QSettings.
    static void setDefaultFormat(int format);
    static int defaultFormat() { return int(QSettings::defaultFormat()); }
    static void setPath(int format, int scope, const QString& path);
};
