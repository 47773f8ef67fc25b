#include "platform/desktopapps.h"

#include "platform/keyfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {

const QLatin1String applicationsSuffix("/applications");

QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString configHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// A colon-separated list of folders from the environment, or its default;
// relative entries are ignored, as the base directory rules say.
QStringList folderList(const char* variable, const char* fallback)
{
    QString value = qEnvironmentVariable(variable);
    if (value.isEmpty())
        value = QLatin1String(fallback);
    QStringList folders;
    for (QString folder : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        if (QDir::isAbsolutePath(folder) && !folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

QStringList dataDirs()
{
    return folderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

// Application folders in the order in which a desktop id is looked up.
QStringList applicationDirs()
{
    QStringList dirs{userApplicationsDir()};
    for (const QString& dir : dataDirs()) {
        const QString apps = dir + applicationsSuffix;
        if (!dirs.contains(apps))
            dirs.append(apps);
    }
    return dirs;
}

// The desktops named by XDG_CURRENT_DESKTOP, lower case.
QStringList currentDesktops()
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP")
        .toLower()
        .split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

// mimeapps.list files, most important first.
QStringList mimeappsFiles()
{
    QStringList folders{configHome()};
    folders += folderList("XDG_CONFIG_DIRS", "/etc/xdg");
    folders.append(userApplicationsDir());
    for (const QString& dir : dataDirs())
        folders.append(dir + applicationsSuffix);
    const QStringList desktops = currentDesktops();
    QStringList files;
    for (const QString& folder : folders) {
        for (const QString& desktop : desktops)
            files.append(folder + QLatin1Char('/') + desktop + QLatin1String("-mimeapps.list"));
        files.append(folder + QLatin1String("/mimeapps.list"));
    }
    return files;
}

// The ids listed for `mimeType` in the [Default Applications] group of one
// file, in order.
QStringList defaultIdsIn(const QString& path, const QString& mimeType)
{
    const auto file = KeyFile::read(path);
    if (!file)
        return {};
    QStringList ids;
    const QString list = file->value(QStringLiteral("Default Applications"), mimeType);
    for (const QString& id : list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        ids.append(id.trimmed());
    return ids;
}

// Desktop ids of common desktops' programs, tried in order when no default
// application is set for them.
const char* const terminalIds[] = {
    "org.gnome.Console.desktop", "org.gnome.Terminal.desktop", "org.kde.konsole.desktop",
    "xfce4-terminal.desktop",    "mate-terminal.desktop",      "lxterminal.desktop",
    "qterminal.desktop",         "debian-xterm.desktop",       "xterm.desktop",
};
const char* const calculatorIds[] = {
    "org.gnome.Calculator.desktop", "gnome-calculator.desktop",
    "org.kde.kcalc.desktop",        "mate-calc.desktop",
    "galculator.desktop",           "qalculate-gtk.desktop",
};
const char* const monitorIds[] = {
    "org.gnome.SystemMonitor.desktop",
    "gnome-system-monitor.desktop",
    "org.kde.plasma-systemmonitor.desktop",
    "org.kde.ksysguard.desktop",
    "xfce4-taskmanager.desktop",
    "mate-system-monitor.desktop",
    "lxtask.desktop",
    "htop.desktop",
};
const char* const fileManagerIds[] = {
    "org.gnome.Nautilus.desktop",
    "org.kde.dolphin.desktop",
    "thunar.desktop",
    "nemo.desktop",
    "caja.desktop",
    "pcmanfm.desktop",
    "pcmanfm-qt.desktop",
};
const char* const editorIds[] = {
    "org.gnome.TextEditor.desktop",
    "org.gnome.gedit.desktop",
    "org.kde.kate.desktop",
    "org.kde.kwrite.desktop",
    "mousepad.desktop",
    "pluma.desktop",
    "xed.desktop",
    "featherpad.desktop",
};
const char* const browserIds[] = {
    "firefox-esr.desktop",        "firefox.desktop",        "chromium.desktop",
    "org.gnome.Epiphany.desktop", "org.kde.falkon.desktop",
};

template <size_t N> QString firstInstalled(const QString& mimeType, const char* const (&ids)[N])
{
    if (!mimeType.isEmpty()) {
        const QString id = defaultDesktopIdFor(mimeType);
        if (!id.isEmpty())
            return desktopEntryFile(id);
    }
    for (const char* id : ids) {
        const QString file = desktopEntryFile(QLatin1String(id));
        if (!file.isEmpty())
            return file;
    }
    return {};
}

} // namespace

QString systemApplicationsDir()
{
    return QStringLiteral("/usr/share/applications");
}

QString userApplicationsDir()
{
    return dataHome() + applicationsSuffix;
}

QStringList otherApplicationDirs()
{
    const QString system = systemApplicationsDir();
    const QString user = userApplicationsDir();
    QStringList dirs;
    for (const QString& dir : dataDirs()) {
        const QString apps = dir + applicationsSuffix;
        if (apps != system && apps != user && !dirs.contains(apps))
            dirs.append(apps);
    }
    return dirs;
}

QString desktopEntryFile(const QString& desktopId)
{
    if (desktopId.isEmpty() || desktopId.contains(QLatin1Char('/')) ||
        desktopId.startsWith(QLatin1Char('.')))
        return {};
    for (const QString& dir : applicationDirs()) {
        QString path = dir + QLatin1Char('/') + desktopId;
        if (QFileInfo(path).isFile())
            return path;
        // "a-b-c.desktop" may live in "a/b-c.desktop" or "a/b/c.desktop".
        QString relative = desktopId;
        for (int dash = relative.indexOf(QLatin1Char('-')); dash > 0;
             dash = relative.indexOf(QLatin1Char('-'), dash + 1)) {
            relative[dash] = QLatin1Char('/');
            path = dir + QLatin1Char('/') + relative;
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return {};
}

QString defaultDesktopIdFor(const QString& mimeType)
{
    for (const QString& file : mimeappsFiles()) {
        for (const QString& id : defaultIdsIn(file, mimeType)) {
            if (!desktopEntryFile(id).isEmpty())
                return id;
        }
    }
    return {};
}

QStringList everydayProgramEntries()
{
    const QStringList found{
        firstInstalled(QString(), terminalIds),
        firstInstalled(QString(), calculatorIds),
        firstInstalled(QString(), monitorIds),
        fileManagerEntry(),
        firstInstalled(QStringLiteral("text/plain"), editorIds),
        firstInstalled(QStringLiteral("x-scheme-handler/https"), browserIds),
    };
    QStringList entries;
    for (const QString& entry : found) {
        if (!entry.isEmpty() && !entries.contains(entry))
            entries.append(entry);
    }
    return entries;
}

QString fileManagerEntry()
{
    return firstInstalled(QStringLiteral("inode/directory"), fileManagerIds);
}

} // namespace platform
