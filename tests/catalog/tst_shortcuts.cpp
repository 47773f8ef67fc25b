#include "catalog/desktopentry.h"
#include "catalog/shelllink.h"
#include "catalog/startupprompt.h"
#include "core/data/apptime.h"
#include "core/data/codec.h"
#include "core/data/fileio.h"
#include "core/data/globals.h"
#include "core/data/paths.h"
#include "core/runtime/globalconfig.h"
#include "platform/autostart.h"
#include "support/showndialogs.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>

using testsupport::clickDialogButton;
using testsupport::shownDialog;

namespace {

AppInfo tool(int id, const QString& name)
{
    AppInfo info;
    info.id = id;
    info.name = name;
    info.icon = QStringLiteral(":res/svg/add.svg");
    return info;
}

} // namespace

class TestShortcuts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { chooseLanguage(QStringLiteral("en_US")); }

    void cleanup()
    {
        while (AppDialog* dialog = shownDialog())
            dialog->finish(AppDialog::Cancel);
    }

    // The desktop shortcut of tool 2005 named Notes starts this program with
    // the encoded id and shows the tool's icon.
    void desktopShortcut()
    {
        const AppInfo notes = tool(2005, QStringLiteral("Notes"));
        QVERIFY(createAppShortcut(&notes));
        const QString file =
            standardPath(QStandardPaths::DesktopLocation) + QStringLiteral("/Notes.desktop");
        QVERIFY(QFile::permissions(file) & QFile::ExeOwner);
        const auto entry = readDesktopEntry(file);
        QVERIFY(entry);
        QCOMPARE(entry->name, QStringLiteral("Notes"));
        const QString token = encodeEdbString(QStringLiteral("2005"));
        QCOMPARE(entry->command, QStringList({QCoreApplication::applicationFilePath(),
                                              QStringLiteral("--appid=") + token}));
        QCOMPARE(entry->icon, dataDirPath() + QStringLiteral("/lnk/") + token + ".png");
        const QImage icon(entry->icon, "PNG");
        QCOMPARE(icon.size(), QSize(256, 256));
    }

    // Names become file names that stay in the folder; the entry keeps the
    // name as it is.
    void namesNeedingCare_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("slash and dots") << "../../a/b"
                                        << "_._a_b.desktop";
        QTest::newRow("hidden") << ".profile"
                                << "profile.desktop";
        QTest::newRow("quotes and dollars") << "Say \"$HOME\" `x`"
                                            << "Say \"$HOME\" `x`.desktop";
        QTest::newRow("nothing left") << "\n.."
                                      << "2010.desktop";
    }
    void namesNeedingCare()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        const QString folder = programsMenuPath(true);
        const AppInfo info = tool(2010, name);
        QVERIFY(createAppShortcut(&info, folder));
        const QString path = folder + QLatin1Char('/') + file;
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QCOMPARE(readDesktopEntry(path)->name, name);
        QVERIFY(QFile::remove(path));
    }

    void sameNameReplaces()
    {
        const QString folder = dataDirPath() + QStringLiteral("/lnk");
        const AppInfo first = tool(2020, QStringLiteral("Twin"));
        const AppInfo second = tool(2021, QStringLiteral("Twin"));
        QVERIFY(createAppShortcut(&first, folder));
        QVERIFY(createAppShortcut(&second, folder));
        QCOMPARE(appShortcutPath(&second), folder + QStringLiteral("/Twin.desktop"));
        const auto entry = readDesktopEntry(appShortcutPath(&first));
        QVERIFY(entry);
        QVERIFY(entry->command.last().endsWith(encodeEdbString(QStringLiteral("2021"))));
    }

    void refusedWrite()
    {
        const QString blocked = dataDirPath() + QStringLiteral("/blocked");
        QVERIFY(writeFile(QByteArray("a file, not a folder"), blocked));
        const AppInfo info = tool(2030, QStringLiteral("Nowhere"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write the shortcut"));
        QVERIFY(!createAppShortcut(&info, blocked));
        QVERIFY(!createAppShortcut(nullptr));
    }

    void promptIsDueAfterAWeek_data()
    {
        QTest::addColumn<qint64>("declined");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("due");
        const qint64 week = 604800000;
        const qint64 t0 = 1700000000000;
        QTest::newRow("never declined") << qint64(0) << t0 << true;
        QTest::newRow("just declined") << t0 / 1000000 << t0 << false;
        QTest::newRow("exactly a week") << t0 / 1000000 << t0 / 1000000 * 1000000 + week << false;
        QTest::newRow("a week and a ms")
            << t0 / 1000000 << t0 / 1000000 * 1000000 + week + 1 << true;
        QTest::newRow("declined in the future") << t0 / 1000000 + 5 << t0 << false;
    }
    void promptIsDueAfterAWeek()
    {
        QFETCH(qint64, declined);
        QFETCH(qint64, now);
        QFETCH(bool, due);
        QCOMPARE(isRunAtStartupPromptDue(declined, now), due);
    }

    // Once per run: the first window that asks while start with the system
    // is off gets the offer, later ones do not.
    void promptOncePerRun()
    {
        runAtStartup = true;
        promptRunAtStartup(nullptr);
        QVERIFY(!shownDialog());

        runAtStartup = false;
        globalConfig.remove("t_startup");
        promptRunAtStartup(nullptr);
        AppDialog* dialog = shownDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title, QStringLiteral("Run At Startup"));
        dialog->finish(AppDialog::Cancel);
        promptRunAtStartup(nullptr);
        QVERIFY(!shownDialog());
    }

    void enable()
    {
        runAtStartup = false;
        QFile::remove(platform::autostartEntryPath());
        showRunAtStartupPrompt(nullptr);
        clickDialogButton(shownDialog(), QStringLiteral("Enable"));
        QVERIFY(runAtStartup);
        QVERIFY(globalConfig.getBool("runAtStartup", false));
        QVERIFY(platform::readExecValue(platform::autostartEntryPath())
                    .contains(QStringLiteral("--mode=startup")));
        QVERIFY(!shownDialog());
        QVERIFY(QFile::remove(platform::autostartEntryPath()));
    }

    void enableRefused()
    {
        runAtStartup = false;
        globalConfig.put("runAtStartup", false);
        const QString folder = QFileInfo(platform::autostartEntryPath()).absolutePath();
        QDir(folder).removeRecursively();
        QVERIFY(writeFile(QByteArray("in the way"), folder));
        showRunAtStartupPrompt(nullptr);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write"));
        clickDialogButton(shownDialog(), QStringLiteral("Enable"));
        QVERIFY(!runAtStartup);
        QVERIFY(!globalConfig.getBool("runAtStartup", false));
        AppDialog* denied = shownDialog();
        QVERIFY(denied);
        QVERIFY(denied->message.startsWith(QStringLiteral("Permission is denied")));
        QVERIFY(QFile::remove(folder));
    }

    void notNowAndEscape_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Not Now") << false;
        QTest::newRow("Escape") << true;
    }
    void notNowAndEscape()
    {
        QFETCH(bool, escape);
        globalConfig.remove("t_startup");
        showRunAtStartupPrompt(nullptr);
        AppDialog* dialog = shownDialog();
        if (escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            clickDialogButton(dialog, QStringLiteral("Not Now"));
        const qint64 stamp = globalConfig.getInt64("t_startup", 0);
        QVERIFY(qAbs(stamp - globalConfigTimeStamp()) <= 1);
        QVERIFY(!isRunAtStartupPromptDue(stamp, currentMSecsSinceEpoch()));
    }
};

BRIMLET_TEST_MAIN(TestShortcuts)

#include "tst_shortcuts.moc"
