#include "core/runtime/globalconfig.h"

#include "core/data/apptime.h"
#include "core/data/codec.h"
#include "core/data/fileops.h"
#include "core/data/globals.h"
#include "core/data/json.h"
#include "core/data/paths.h"
#include "core/data/settingsfile.h"
#include "core/data/translations.h"
#include "core/runtime/appshortcut.h"
#include "core/runtime/hosts.h"
#include "core/runtime/runatstartup.h"
#include "core/runtime/seams.h"
#include "core/style/svg.h"
#include "core/style/theme.h"
#include "platform/systemtheme.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QSysInfo>
#include <QTranslator>

SVG* defaultAppIcon = nullptr;

namespace {

const char englishTable[] = ":res/lang/lang_en.json";

// Loads the configuration file into globalConfig, restored from the backup
// when the file holds no usable configuration and the backup does; so the
// defaults are never saved over a backup that still holds the user's settings.
// An unusable file or backup is kept aside before anything replaces it.
void loadGlobalConfig()
{
    const QString path = globalConfigPath();
    const bool existed = QFileInfo::exists(path);
    if (readSettingsFile(globalConfig, path))
        return;
    const QString backup = globalBackupPath();
    if (!readSettingsFile(globalConfig, backup))
        return;
    if (existed)
        qWarning() << "global configuration unreadable, restored from its backup:" << path;
    if (!mayWriteSettingsFile(path) || !copyFileOver(backup, path))
        qWarning() << "cannot restore the global configuration from" << backup;
}

void installQtTranslation()
{
    static QPointer<QTranslator> installed;
    delete installed;
    auto* translator = new QTranslator(mainAppObject());
    installed = translator;
    QString file = QStringLiteral(":res/lang/qtbase_%1.qm").arg(localeName.toLower());
    if (!QFile::exists(file))
        file = QStringLiteral(":res/lang/qtbase_%1.qm").arg(languageCode.toLower());
    if (QFile::exists(file) && translator->load(file))
        QCoreApplication::installTranslator(translator);
}

} // namespace

qint64 globalConfigTimeStamp()
{
    return currentMSecsSinceEpoch() / 1000000;
}

void applyThemeMode(int mode)
{
    themeMode = mode;
    // Following the system loads its answer even when it is the active one.
    loadThemeStyleSheet(mode == 0 ? platform::SystemTheme::instance()->isDark() : mode == 2);
}

void chooseLanguage(const QString& locale)
{
    localeName = locale;
    languageCode = locale.section(QLatin1Char('_'), 0, 0);
    qDebug() << "locale" << localeName << "language" << languageCode;

    QString table = QStringLiteral(":res/lang/lang_%1.json").arg(localeName);
    if (!QFile::exists(table))
        table = QStringLiteral(":res/lang/lang_%1.json").arg(languageCode);
    // A locale without a table of its own shows the English texts, which
    // always stand behind the user's table.
    languageTable.setText(QStringLiteral("null"));
    if (QFile::exists(table))
        loadLanguageTable(table);
    loadFallbackLanguageTable(QLatin1String(englishTable));

    installQtTranslation();
}

void initGlobalConfig()
{
    appElapsedTimer->start();

    loadGlobalConfig();

    const QString dir = globalConfig.getString(QStringLiteral("lastDir"),
                                               standardPath(QStandardPaths::DocumentsLocation));
    if (!dir.isEmpty())
        lastDir = dir;
    stayTop = globalConfig.getBool("stayTop", stayTop);
    runAtStartup = globalConfig.getBool("runAtStartup", runAtStartup);
    // The stored choice stays; only this run goes without when it is refused.
    if (runAtStartup)
        runAtStartup = setRunAtStartup(true, false);
    gid = globalConfig.getString(QStringLiteral("gid"), QString());
    ext = globalConfig.getString(QStringLiteral("ext"), QString());

    buildHostList();
    baseUrl = globalConfig.getString(QStringLiteral("baseUrl"), baseUrl);

    delete defaultAppIcon;
    defaultAppIcon = new SVG(QStringLiteral(":res/svg/img.svg"));

    // The desktop's answer of the run before stands in while this run's is
    // read in the background: the start does not wait for the desktop.
    platform::SystemTheme::instance()->rememberIn(
        standardPath(QStandardPaths::GenericCacheLocation) +
        QStringLiteral("/brimlet/system-theme"));
    applyThemeMode(globalConfig.getInt("theme", 0));
    followSystemTheme();
    chooseLanguage(QLocale::system().name());
    appName = tr("app_name");

    bool dirty = false;
    if (!globalConfig.contains("installT")) {
        globalConfig.put("installT", globalConfigTimeStamp());
        dirty = true;
    }
    if (!globalConfig.contains("code") || globalConfig.getInt64("code", -1) != buildCode) {
        globalConfig.put("code", qint64(buildCode));
        globalConfig.put("updateT", globalConfigTimeStamp());
        dirty = true;
    }
    luid = globalConfig.getString(QStringLiteral("luid"), QString());
    if (luid.isEmpty()) {
        // Not stored: the key is read, never written.
        luid = QString::fromLatin1(QSysInfo::machineUniqueId());
        dirty = true;
    }
    if (dirty)
        saveGlobalConfig();

    loadShortcuts();
}

void saveGlobalConfig()
{
    QMutexLocker locker(&globalConfig.mutex);
    const QString path = globalConfigPath();
    // The backup is refreshed only from a file that read back whole.
    if (!writeSettingsFile(globalConfig.toString(), path)) {
        qWarning() << "global configuration not saved:" << path;
        return;
    }
    if (!mayWriteSettingsFile(globalBackupPath()) || !copyFileOver(path, globalBackupPath()))
        qWarning() << "backup of the global configuration not refreshed:" << globalBackupPath();
}
