#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QDBusVariant;

namespace platform {

// The desktop's light/dark preference: what the program follows while its
// theme is set to "follow the system". Read on first use and cached; the
// freedesktop settings portal keeps the cache current through its change
// signal, so callers may ask on every event. A start can take the answer of
// the run before instead (preset) and read the desktop's in the background
// (refresh), so that it never waits for the desktop.
class SystemTheme final : public QObject
{
    Q_OBJECT
public:
    enum class Scheme
    {
        NoAnswer, // nothing told us: counts as light
        Light,
        Dark,
    };
    using Reader = std::function<Scheme()>;

    static SystemTheme* instance();

    // The cached answer; the first call reads it.
    Scheme scheme();
    bool isDark() { return scheme() == Scheme::Dark; }

    // Keeps the answers in the file `path` for the next run. When it holds
    // one, that answer stands in from now on, without reading the desktop,
    // and the desktop's own is read in the background once the event loop
    // runs (refresh). Every answer read from now on is stored there. Does
    // nothing while a reader is set.
    void rememberIn(const QString& path);
    // Reads the desktop's answer without blocking: the portal, else
    // gsettings. `changed` follows when it differs from the cached one; no
    // answer keeps the cached one. With a reader set, reads through it now.
    void refresh();

    // Replaces how the preference is read (a fixed answer in tests); a null
    // reader restores the desktop's. Drops the cached answer.
    void setReader(Reader reader);

    // The desktop's answer: the settings portal, else gsettings. Blocks for a
    // short, bounded time at most.
    static Scheme readDesktop();
    static std::optional<Scheme> readPortal(int timeoutMs = 300);
    static std::optional<Scheme> readGSettings(int timeoutMs = 500);

    // The portal's "color-scheme" value (1 prefer dark, 2 prefer light, 0 no
    // preference), possibly wrapped in D-Bus variants.
    static std::optional<Scheme> schemeFromPortalValue(const QVariant& value);
    // The output of "gsettings get org.gnome.desktop.interface color-scheme".
    static std::optional<Scheme> schemeFromGSettings(const QString& output);

signals:
    // The desktop switched its preference; `dark` is the new answer.
    void changed(bool dark);

private slots:
    void onPortalSettingChanged(const QString& group, const QString& key,
                                const QDBusVariant& value);

private:
    explicit SystemTheme(QObject* parent);
    void setCached(Scheme scheme);
    void remember(Scheme scheme) const;
    void refreshPortal(const QString& method);
    void refreshGSettings();

    Reader m_reader;
    std::optional<Scheme> m_cached;
    QString m_memoryPath;
};

} // namespace platform
