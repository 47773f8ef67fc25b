#include "core/data/apptime.h"
#include "core/data/codec.h"
#include "core/data/fileio.h"
#include "core/data/globals.h"
#include "core/data/json.h"
#include "core/data/paths.h"
#include "core/data/translations.h"
#include "core/runtime/appshortcut.h"
#include "core/runtime/globalconfig.h"
#include "core/runtime/hosts.h"
#include "core/style/svg.h"
#include "platform/autostart.h"
#include "platform/systemtheme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QtTest>

using Scheme = platform::SystemTheme::Scheme;

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The configuration a file holds, null root when it does not decode.
QByteArray storedConfig(const QString& path)
{
    return readEdbFile(path, true);
}

// A returning user's settings, in the file and in its backup.
const QByteArray userSettings =
    R"({"lastDir":"/home/ann/pictures","stayTop":1,"runAtStartup":0,"theme":2,"gid":"g-1",)"
    R"("ext":"e-1","baseUrl":"http://127.0.0.1:9/v1","installT":1500,"code":6,"updateT":1600,)"
    R"("luid":"machine-1"})";

void storeUserSettings()
{
    QVERIFY(writeEdbFile(userSettings, globalConfigPath(), true));
    QVERIFY(QFile::copy(globalConfigPath(), globalBackupPath()));
}

} // namespace

class TestGlobalConfig final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        for (const QString& path : {globalConfigPath(), globalBackupPath(), shortcutConfigPath(),
                                    platform::autostartEntryPath()}) {
            QFile::remove(path);
            QDir(path).removeRecursively();
            const QFileInfo file(path);
            for (const QString& kept :
                 file.dir().entryList({file.fileName() + QStringLiteral(".broken*")}))
                QFile::remove(file.dir().filePath(kept));
        }
        qDeleteAll(QList<AppShortcut*>(appShortcuts));
        lastDir.clear();
        stayTop = false;
        runAtStartup = true;
        themeMode = 0;
        darkTheme = false;
        gid.clear();
        ext.clear();
        luid.clear();
        baseUrl.clear();
        platform::SystemTheme::instance()->setReader([] { return Scheme::Light; });
    }

    void cleanupTestCase()
    {
        platform::SystemTheme::instance()->setReader(nullptr);
        qDeleteAll(QList<AppShortcut*>(appShortcuts));
    }

    void firstStart()
    {
        const qint64 before = currentMSecsSinceEpoch() / 1000000;
        initGlobalConfig();
        const qint64 after = currentMSecsSinceEpoch() / 1000000;

        QVERIFY(QFile::exists(globalConfigPath()));
        QCOMPARE(readFile(globalBackupPath()), readFile(globalConfigPath()));
        JSON saved(storedConfig(globalConfigPath()));
        QVERIFY(saved.isObject());
        QCOMPARE(saved.getInt64("code", 0), qint64(6));
        QVERIFY(saved.getInt64("installT", 0) >= before && saved.getInt64("installT", 0) <= after);
        QVERIFY(saved.getInt64("updateT", 0) >= before && saved.getInt64("updateT", 0) <= after);
        // Read-only keys and the start-up values are not stored.
        QVERIFY(!saved.contains("luid"));
        QVERIFY(!saved.contains("runAtStartup"));

        QCOMPARE(lastDir, standardPath(QStandardPaths::DocumentsLocation));
        QCOMPARE(stayTop, false);
        QCOMPARE(themeMode, 0);
        QVERIFY(!luid.isEmpty());
        QCOMPARE(baseUrl, hostList.first() + "/v1");
        QCOMPARE(appName, QString("Brimlet"));
        QVERIFY(defaultAppIcon != nullptr);
        QVERIFY(!defaultAppIcon->text.isEmpty());
        // On by default: the autostart entry starts this program file.
        QVERIFY(runAtStartup);
        QCOMPARE(platform::readExecValue(platform::autostartEntryPath()),
                 platform::execLine(QCoreApplication::applicationFilePath(), {"--mode=startup"}));
        // The hotkeys are loaded last.
        QCOMPARE(appShortcuts.size(), 3);
    }

    void userSettingsAreRestored_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("file deleted") << "delete";
        QTest::newRow("file damaged") << "garbage";
        QTest::newRow("file truncated") << "truncate";
        // Not kept aside (it holds nothing to lose): the backup is copied over it.
        QTest::newRow("file emptied") << "empty";
        QTest::newRow("foreign content") << "foreign";
        QTest::newRow("file intact") << "none";
    }

    void userSettingsAreRestored()
    {
        QFETCH(QString, damage);
        storeUserSettings();
        const QString path = globalConfigPath();
        const QByteArray intact = readFile(path);
        if (damage == "delete")
            QVERIFY(QFile::remove(path));
        else if (damage == "garbage")
            writeBytes(path, "this is not a settings container at all");
        else if (damage == "truncate")
            writeBytes(path, intact.left(intact.size() / 2));
        else if (damage == "empty")
            writeBytes(path, QByteArray());
        else if (damage == "foreign")
            QVERIFY(writeEdbFile(QByteArray("[1,2,3]"), path, true));

        if (damage == "garbage" || damage == "truncate" || damage == "foreign" || damage == "empty")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("restored from its backup"));
        initGlobalConfig();

        QCOMPARE(lastDir, QString("/home/ann/pictures"));
        QCOMPARE(stayTop, true);
        QCOMPARE(runAtStartup, false);
        QCOMPARE(themeMode, 2);
        QCOMPARE(darkTheme, true);
        QCOMPARE(gid, QString("g-1"));
        QCOMPARE(ext, QString("e-1"));
        QCOMPARE(luid, QString("machine-1"));
        QCOMPARE(baseUrl, QString("http://127.0.0.1:9/v1"));
        // Off in the settings: no entry is written.
        QVERIFY(!QFile::exists(platform::autostartEntryPath()));

        // Nothing was due, so nothing was saved: file and backup hold the
        // user's settings.
        for (const QString& copy : {path, globalBackupPath()}) {
            JSON stored(storedConfig(copy));
            QCOMPARE(stored.getString(QStringLiteral("lastDir")), QString("/home/ann/pictures"));
            QCOMPARE(stored.getInt64("installT", 0), qint64(1500));
        }
    }

    // Without a usable backup the defaults apply and replace the damaged file,
    // but only once the file and the backup were kept aside, each under a
    // name of its own that an earlier kept file does not lose.
    void damagedFileWithoutBackupGivesDefaults()
    {
        storeUserSettings();
        writeBytes(globalConfigPath(), "garbage");
        writeBytes(globalBackupPath(), "garbage too");
        writeBytes(globalBackupPath() + ".broken", "kept before");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("gives no settings; kept as"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("gives no settings; kept as"));
        initGlobalConfig();
        QCOMPARE(stayTop, false);
        QCOMPARE(themeMode, 0);
        JSON saved(storedConfig(globalConfigPath()));
        QCOMPARE(saved.getInt64("code", 0), qint64(6));
        QCOMPARE(readFile(globalBackupPath()), readFile(globalConfigPath()));
        QCOMPARE(readFile(globalConfigPath() + ".broken"), QByteArray("garbage"));
        QCOMPARE(readFile(globalBackupPath() + ".broken"), QByteArray("kept before"));
        QCOMPARE(readFile(globalBackupPath() + ".broken2"), QByteArray("garbage too"));
    }

    // A number beyond the double range, as an older or hand-edited file may
    // hold, costs only its own setting: the others are read, and nothing is
    // written over the file or its backup.
    void numberBeyondTheRangeCostsOnlyItsSetting()
    {
        QByteArray settings = userSettings;
        settings.replace("\"theme\":2", "\"theme\":2e308");
        QVERIFY(writeEdbFile(settings, globalConfigPath(), true));
        QVERIFY(QFile::copy(globalConfigPath(), globalBackupPath()));
        const QByteArray stored = readFile(globalConfigPath());
        initGlobalConfig();
        QCOMPARE(lastDir, QString("/home/ann/pictures"));
        QCOMPARE(stayTop, true);
        QCOMPARE(gid, QString("g-1"));
        QCOMPARE(themeMode, 0);
        QCOMPARE(readFile(globalConfigPath()), stored);
        QCOMPARE(readFile(globalBackupPath()), stored);
    }

    void buildStamp_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("restamped");
        QTest::newRow("older build")
            << QByteArray(R"({"installT":100,"code":5,"updateT":100,"luid":"m"})") << true;
        QTest::newRow("no build code")
            << QByteArray(R"({"installT":100,"updateT":100,"luid":"m"})") << true;
        QTest::newRow("this build")
            << QByteArray(R"({"installT":100,"code":6,"updateT":100,"luid":"m"})") << false;
    }

    void buildStamp()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, restamped);
        QVERIFY(writeEdbFile(stored, globalConfigPath(), true));
        const QByteArray original = readFile(globalConfigPath());
        const qint64 before = currentMSecsSinceEpoch() / 1000000;
        initGlobalConfig();
        const qint64 after = currentMSecsSinceEpoch() / 1000000;
        JSON saved(storedConfig(globalConfigPath()));
        QCOMPARE(saved.getInt64("installT", 0), qint64(100));
        QCOMPARE(saved.getInt64("code", 0), qint64(6));
        const qint64 updated = saved.getInt64("updateT", 0);
        if (restamped)
            QVERIFY(updated >= before && updated <= after);
        else
            QCOMPARE(updated, qint64(100));
        // A start with nothing new does not write.
        QCOMPARE(readFile(globalConfigPath()) == original, !restamped);
    }

    void theme_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("dark");
        QTest::newRow("absent, system dark") << QByteArray("{}") << true << 0 << true;
        QTest::newRow("absent, system light") << QByteArray("{}") << false << 0 << false;
        QTest::newRow("0 follows the system") << QByteArray(R"({"theme":0})") << true << 0 << true;
        QTest::newRow("2 is dark") << QByteArray(R"({"theme":2})") << false << 2 << true;
        QTest::newRow("1 is light") << QByteArray(R"({"theme":1})") << true << 1 << false;
        QTest::newRow("5 is light") << QByteArray(R"({"theme":5})") << true << 5 << false;
    }

    void theme()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, systemDark);
        QFETCH(int, mode);
        QFETCH(bool, dark);
        platform::SystemTheme::instance()->setReader(
            [systemDark] { return systemDark ? Scheme::Dark : Scheme::Light; });
        QVERIFY(writeEdbFile(stored, globalConfigPath(), true));
        // Start from the other appearance so that the load must happen.
        darkTheme = !dark;
        QApplication::setPalette(QPalette(dark ? Qt::white : Qt::black));
        initGlobalConfig();
        QCOMPARE(themeMode, mode);
        QCOMPARE(darkTheme, dark);
        QCOMPARE(QApplication::palette().color(QPalette::Window),
                 dark ? QColor(0x12, 0x12, 0x12) : QColor(Qt::white));
    }

    void emptyLastDirStaysEmpty()
    {
        QVERIFY(writeEdbFile(QByteArray(R"({"lastDir":""})"), globalConfigPath(), true));
        initGlobalConfig();
        QCOMPARE(lastDir, QString());
    }

    void refusedAutostartTurnsItOffForThisRunOnly()
    {
        QVERIFY(writeEdbFile(QByteArray(R"({"runAtStartup":1})"), globalConfigPath(), true));
        QVERIFY(QDir().mkpath(platform::autostartEntryPath() + "/blocker"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write"));
        initGlobalConfig();
        QCOMPARE(runAtStartup, false);
        JSON saved(storedConfig(globalConfigPath()));
        QCOMPARE(saved.getInt64("runAtStartup", -1), qint64(1));
    }

    void language_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("chineseOnly");
        QTest::addColumn<bool>("qtTranslated");
        QTest::newRow("en_US") << "en_US"
                               << "en"
                               << "Cancel"
                               << "Remind Me Later" << false;
        QTest::newRow("zh_CN") << "zh_CN"
                               << "zh"
                               << "取消"
                               << "稍后提醒" << true;
        QTest::newRow("zh without country") << "zh"
                                            << "zh"
                                            << "取消"
                                            << "稍后提醒" << true;
        QTest::newRow("C") << "C"
                           << "C"
                           << "Cancel"
                           << "Remind Me Later" << false;
        QTest::newRow("fr_FR") << "fr_FR"
                               << "fr"
                               << "Cancel"
                               << "Remind Me Later" << false;
    }

    void language()
    {
        QFETCH(QString, locale);
        QFETCH(QString, code);
        QFETCH(QString, cancel);
        QFETCH(QString, chineseOnly);
        QFETCH(bool, qtTranslated);
        // Another language first, so that nothing of it may stay behind.
        chooseLanguage(locale.startsWith("zh") ? QStringLiteral("en_US") : QStringLiteral("zh_CN"));
        chooseLanguage(locale);
        QCOMPARE(localeName, locale);
        QCOMPARE(languageCode, code);
        QCOMPARE(::tr("Cancel"), cancel);
        QCOMPARE(::tr("Remind Me Later"), chineseOnly);
        // English is always behind the user's table.
        QCOMPARE(::tr("symbol_like"), QString("★"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel") != "Cancel", qtTranslated);
    }

    void failedSaveIsLoggedAndKeepsTheBackup()
    {
        storeUserSettings();
        const QByteArray backup = readFile(globalBackupPath());
        QVERIFY(QFile::remove(globalConfigPath()));
        QVERIFY(QDir().mkpath(globalConfigPath() + "/blocker"));
        globalConfig.setText(QStringLiteral("{}"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("global configuration not saved"));
        saveGlobalConfig();
        QCOMPARE(readFile(globalBackupPath()), backup);
    }

    void saveRefreshesTheBackup()
    {
        initGlobalConfig();
        globalConfig.put("stayTop", true);
        saveGlobalConfig();
        QCOMPARE(readFile(globalBackupPath()), readFile(globalConfigPath()));
        JSON backup(storedConfig(globalBackupPath()));
        QCOMPARE(backup.getBool("stayTop", false), true);
    }
};

QObject* createGlobalConfigTest()
{
    return new TestGlobalConfig;
}

#include "tst_globalconfig.moc"
