#include "core/data/globals.h"
#include "core/data/paths.h"
#include "core/data/translations.h"
#include "core/runtime/appshortcut.h"
#include "core/runtime/globalconfig.h"
#include "shell/mainpages.h"
#include "shell/update.h"
#include "support/capturedmessages.h"
#include "support/scopedtheme.h"
#include "support/showndialogs.h"
#include "support/testenvironment.h"
#include "widget/containers/basewidget.h"
#include "widget/inputs/baselineinput.h"
#include "widget/inputs/shortcutview.h"
#include "widget/text/baselabel.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

namespace {

QAbstractButton* button(QWidget* page, const QString& name)
{
    return page->findChild<QAbstractButton*>(name);
}

QAbstractButton* buttonWithText(QWidget* page, const QString& text)
{
    for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class TestMainPages final : public QObject
{
    Q_OBJECT

    std::unique_ptr<BaseWidget> m_host;

    // A view, as in the main window: the page follows its size.
    QWidget* host()
    {
        m_host = std::make_unique<BaseWidget>();
        m_host->resize(720, 520);
        return m_host.get();
    }

private slots:
    void initTestCase() { loadFallbackLanguageTable(QStringLiteral(":res/lang/lang_en.json")); }

    void cleanup()
    {
        for (AppDialog* dialog : testsupport::shownDialogs())
            dialog->finish(AppDialog::Cancel);
        m_host.reset();
        QTest::qWait(20);
    }

    void versionLine()
    {
        const QString line = aboutVersionLine();
        QCOMPARE(line, QString("Ver: 1.2 (Build 6) #%1 %2")
                           .arg(buildDate)
                           .arg(QSysInfo::buildCpuArchitecture()));
    }

    // Up to date, or a newer build offered behind a button and a dialog.
    void aboutShowsState_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("upToDate");
        QTest::newRow("this build") << 6 << true;
        QTest::newRow("newer build") << 7 << false;
    }
    void aboutShowsState()
    {
        QFETCH(int, code);
        QFETCH(bool, upToDate);
        versionCode = code;
        versionName = "1.3";
        versionDesc = "Faster start";
        statementText = "<b>Terms</b> of use";
        auto* page = new AboutPage(host());
        m_host->show();
        QCOMPARE(page->findChild<QLabel*>("version")->text(), aboutVersionLine());
        QVERIFY(
            page->findChild<QTextBrowser*>("statement")->toPlainText().contains("Terms of use"));
        QCOMPARE(page->findChild<QWidget*>("updateResult")->isVisible(), upToDate);
        QAbstractButton* update = button(page, "updateButton");
        QCOMPARE(update->isVisible(), !upToDate);
        QVERIFY(!page->findChild<QWidget*>("loadingText")->isVisible());
        if (upToDate)
            return;
        QCOMPARE(update->text(), QString("Install Update  (1.3)"));
        // A press dragged off along the button is no click; one that stays
        // near its press is.
        QVERIFY(update->width() > 40);
        QTest::mousePress(update, Qt::LeftButton, {}, QPoint(2, 10));
        QTest::mouseRelease(update, Qt::LeftButton, {}, QPoint(update->width() - 2, 10));
        QVERIFY(testsupport::shownDialogs().isEmpty());
        QTest::mouseClick(update, Qt::LeftButton);
        AppDialog* offer = testsupport::shownDialog();
        QVERIFY(offer);
        QCOMPARE(offer->title, QString("New Version Available"));
        QCOMPARE(offer->message, QString("Faster start"));
    }

    // No statement yet: the page waits, and stops waiting once it closes.
    void aboutPollsUntilClosed()
    {
        versionCode = 0;
        testsupport::CapturedMessages messages;
        QPointer<AboutPage> page = new AboutPage(host());
        m_host->show();
        QTRY_VERIFY(page->findChild<QWidget*>("loadingText")->isVisible());
        // Each poll says what it waits for.
        QTRY_VERIFY(messages.lines().count("W: wait version acquired...") >= 2);
        versionCode = 6;
        QTRY_VERIFY(!page->findChild<QWidget*>("loadingText")->isVisible());

        // A page closed while it waits: a page made after it polls at the same
        // pace, so once that one has seen the version, a pending poll of the
        // closed page would have run (and crashed) too.
        versionCode = 0;
        QPointer<AboutPage> closed = new AboutPage(m_host.get());
        closed->show();
        QTRY_VERIFY(closed->findChild<QWidget*>("loadingText")->isVisible());
        delete page;
        delete closed;
        QPointer<AboutPage> later = new AboutPage(m_host.get());
        later->show();
        QTRY_VERIFY(later->findChild<QWidget*>("loadingText")->isVisible());
        versionCode = 6;
        QTRY_VERIFY(!later->findChild<QWidget*>("loadingText")->isVisible());
        delete later;
    }

    void settingsTheme()
    {
        themeMode = 2;
        auto* page = new SettingsPage(host());
        QVERIFY(button(page, "darkTheme")->isChecked());
        QVERIFY(!button(page, "lightTheme")->isChecked());
        button(page, "lightTheme")->click();
        QCOMPARE(themeMode, 1);
        QCOMPARE(globalConfig.getInt("theme", -1), 1);
        QVERIFY(!darkTheme);
        button(page, "darkTheme")->click();
        QCOMPARE(globalConfig.getInt("theme", -1), 2);
        QVERIFY(darkTheme);
        applyThemeMode(1);
        themeMode = 1;
    }

    // A stored value out of range checks no radio.
    void settingsThemeOutOfRange()
    {
        themeMode = 7;
        auto* page = new SettingsPage(host());
        for (const char* name : {"systemTheme", "lightTheme", "darkTheme"})
            QVERIFY(!button(page, name)->isChecked());
        themeMode = 1;
    }

    void settingsStayTopAndStartup()
    {
        stayTop = false;
        runAtStartup = false;
        auto* page = new SettingsPage(host());
        QAbstractButton* top = button(page, "stayTop");
        QVERIFY(!top->isChecked());
        top->click();
        QVERIFY(stayTop);
        QCOMPARE(globalConfig.getInt("stayTop", -1), 1);

        QAbstractButton* startup = button(page, "runAtStartup");
        startup->click();
        QVERIFY(runAtStartup);
        QVERIFY(globalConfig.getBool("runAtStartup"));
        const QString autostart = QDir::homePath() + "/.config/autostart";
        QVERIFY(!QDir(autostart).isEmpty());
        startup->click();
        QVERIFY(!runAtStartup);
    }

    // An entry that cannot be written: the box falls back and the user is told.
    void settingsStartupRefused()
    {
        runAtStartup = false;
        const QString autostart = QDir::homePath() + "/.config/autostart";
        QDir(autostart).removeRecursively();
        QDir().mkpath(QDir::homePath() + "/.config");
        QFile blocker(autostart);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto* page = new SettingsPage(host());
        m_host->show();
        QAbstractButton* startup = button(page, "runAtStartup");
        startup->click();
        QVERIFY(!startup->isChecked());
        QVERIFY(!runAtStartup);
        AppDialog* told = testsupport::shownDialog();
        QVERIFY(told);
        QVERIFY2(told->message.startsWith("Permission is denied"), qPrintable(told->message));
        QFile::remove(autostart);
    }

    void settingsPageSwitch()
    {
        auto* page = new SettingsPage(host());
        auto* stack = page->findChild<QStackedWidget*>("stackView");
        QCOMPARE(stack->count(), 3);
        buttonWithText(page, "Appearance")->click();
        QCOMPARE(stack->currentIndex(), 1);
        buttonWithText(page, "Shortcuts")->click();
        QCOMPARE(stack->currentIndex(), 2);
        buttonWithText(page, "General")->click();
        QCOMPARE(stack->currentIndex(), 0);
    }

    // One row per global hotkey, in table order, showing its key; a key
    // pressed in a row becomes that hotkey's.
    void settingsHotkeys()
    {
        QObject owner;
        AppShortcut* clipboard = AppShortcut::create(1003, &owner, QKeySequence("Ctrl+`"), 0);
        AppShortcut* snip = AppShortcut::create(1004, &owner, QKeySequence("F1"), 0);
        auto* page = new SettingsPage(host());
        m_host->show();
        const QList<ShortcutView*> rows = page->findChildren<ShortcutView*>();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0)->keySequence(), QKeySequence("Ctrl+`"));
        QCOMPARE(rows.at(1)->keySequence(), QKeySequence("F1"));
        // Without a catalogue the built-in tools go by the program's names.
        QCOMPARE(clipboard->appName(), QString());
        QCOMPARE(rows.at(0)->label()->text(), QString("Clipboard History"));
        QCOMPARE(rows.at(1)->label()->text(), QString("Snipping Tool"));
        // The key fields line up.
        QTRY_COMPARE(rows.at(0)->input()->x(), rows.at(1)->input()->x());

        QTest::keyClick(rows.at(1)->input(), Qt::Key_J, Qt::ControlModifier);
        QVERIFY(rows.at(1)->keySequence() != QKeySequence("F1"));
        QCOMPARE(snip->shortcut(), rows.at(1)->keySequence());
        QCOMPARE(clipboard->shortcut(), QKeySequence("Ctrl+`"));
    }

    // Opened over a view already on screen, as the main window's menu does,
    // a page covers the whole view.
    void pagesCoverTheirView()
    {
        for (const QString& name : {"AboutPage", "SettingsPage"}) {
            QWidget* view = host();
            m_host->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
            QWidget* page = createShellPage(name, view);
            QVERIFY(page);
            page->show();
            QTRY_COMPARE(page->geometry(), view->rect());
            m_host.reset();
        }
        QVERIFY(!createShellPage("NoPage", host()));
    }

    // Both pages in both themes, saved for a look by eye.
    void screenshots()
    {
        versionCode = 7;
        versionName = "1.3";
        statementText = "Brimlet is free for personal use.";
        for (bool dark : {false, true}) {
            testsupport::ScopedTheme theme(dark);
            const QString suffix = dark ? "dark" : "light";
            QWidget* view = host();
            m_host->show();
            auto* about = new AboutPage(view);
            about->show();
            QTest::qWait(500);
            QVERIFY(about->grab().save(QDir::tempPath() + "/brimlet-about-" + suffix + ".png"));
            m_host.reset();
            themeMode = dark ? 2 : 1;
            QObject owner;
            AppShortcut::create(1003, &owner, QKeySequence("Ctrl+`"), 0);
            AppShortcut::create(1004, &owner, QKeySequence("F1"), 0);
            view = host();
            m_host->show();
            auto* settings = new SettingsPage(view);
            settings->show();
            QTest::qWait(500);
            for (const QString& section : {"General", "Appearance", "Shortcuts"}) {
                buttonWithText(settings, section)->click();
                QVERIFY(settings->grab().save(QDir::tempPath() + "/brimlet-settings-" +
                                              section.toLower() + "-" + suffix + ".png"));
            }
            m_host.reset();
        }
        themeMode = 1;
    }
};

BRIMLET_TEST_MAIN(TestMainPages)
#include "tst_mainpages.moc"
