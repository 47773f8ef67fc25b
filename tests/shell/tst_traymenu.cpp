#include "core/runtime/appshortcut.h"
#include "core/runtime/seams.h"
#include "shell/mainapplication.h"
#include "shell/traymenu.h"
#include "shelltesting.h"
#include "support/scopedtheme.h"
#include "support/showndialogs.h"
#include "support/shownmenus.h"
#include "support/startrecorder.h"
#include "widget/containers/appmenu.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <memory>

using testsupport::DialogAnswerer;
using testsupport::menuEntry;

namespace {

// The menu's entries as "text|shortcut", separators as "-".
QStringList entries(const QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions()) {
        out << (action->isSeparator()
                    ? QStringLiteral("-")
                    : action->text() + '|' +
                          action->shortcut().toString(QKeySequence::PortableText));
    }
    return out;
}

void fillChoices(QMenu* menu)
{
    for (const char* text : {"One", "Two"}) {
        QAction* action = menu->addAction(QLatin1String(text));
        action->setCheckable(true);
        action->setChecked(text[0] == 'O');
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Three"))->setEnabled(false);
}

// Where a menu filled by `fill` has its rows, shown in the light or the dark
// theme, and last its own size; nothing when it did not show.
QList<QRect> shownRows(bool dark, void (*fill)(QMenu*))
{
    testsupport::ScopedTheme theme(dark);
    AppMenu menu;
    menu.setAttribute(Qt::WA_DeleteOnClose, false);
    fill(&menu);
    menu.QMenu::popup(QPoint(40, 40));
    if (!QTest::qWaitForWindowExposed(&menu))
        return {};
    QList<QRect> rows;
    for (QAction* action : menu.actions())
        rows << menu.actionGeometry(action);
    rows << menu.rect();
    menu.hide();
    return rows;
}

} // namespace

class TestTrayMenu final : public QObject
{
    Q_OBJECT

    QList<AppShortcut*> m_hotkeys;

private slots:
    void cleanup()
    {
        qDeleteAll(m_hotkeys);
        m_hotkeys.clear();
        runFlag = true;
        setMainWindowWidget(nullptr);
    }

    void entriesFollowTheHotkeys()
    {
        m_hotkeys << AppShortcut::create(1002, nullptr, QKeySequence("Ctrl+Space"), 0);
        m_hotkeys << AppShortcut::create(1003, nullptr, QKeySequence("Ctrl+`"), 0);
        QWidget main;
        QSystemTrayIcon* tray = createTrayIcon(QCoreApplication::instance(), &main);
        std::unique_ptr<QSystemTrayIcon> owner(tray);
        QMenu* menu = tray->contextMenu();
        QVERIFY(menu);
        QCOMPARE(menu->parentWidget(), &main);
        QVERIFY(!menu->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(entries(menu),
                 QStringList({"Show|", "-", "Quick Search|Ctrl+Space", "Clipboard History|Ctrl+`",
                              "Snipping Tool|", "-", "Quit|"}));
        QCOMPARE(tray->toolTip(), QStringLiteral("Brimlet"));
        QVERIFY(!tray->icon().isNull());

        // The user changes the clipboard hotkey and gives the snipping tool
        // one: the next opening shows both.
        m_hotkeys[1]->setShortcut(QKeySequence("Ctrl+Shift+V"));
        m_hotkeys << AppShortcut::create(1004, nullptr, QKeySequence("F1"), 0);
        emit menu->aboutToShow();
        QCOMPARE(entries(menu),
                 QStringList({"Show|", "-", "Quick Search|Ctrl+Space",
                              "Clipboard History|Ctrl+Shift+V", "Snipping Tool|F1", "-", "Quit|"}));
    }

    void entriesStartTheirTools()
    {
        testsupport::StartRecorder starts;
        QWidget main;
        setMainWindowWidget(&main);
        QMenu menu;
        buildTrayMenu(&menu);
        menuEntry(&menu, "Quick Search")->trigger();
        menuEntry(&menu, "Clipboard History")->trigger();
        menuEntry(&menu, "Snipping Tool")->trigger();
        QCOMPARE(starts.calls.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(starts.calls[i].info.id, 1002 + i);
            QCOMPARE(starts.calls[i].source, int(LaunchFromTray));
            QCOMPARE(starts.calls[i].parent, &main);
        }
        menuEntry(&menu, "Show")->trigger();
        QVERIFY(main.isVisible());
    }

    // The dark theme gives menus its colours, nothing else: the rows lie
    // where the light theme has them, as high and as far in.
    void themesShareTheRows_data()
    {
        QTest::addColumn<bool>("choices");
        QTest::newRow("tray menu") << false;
        QTest::newRow("checkable and disabled entries") << true;
    }

    void themesShareTheRows()
    {
        QFETCH(bool, choices);
        const auto fill = choices ? &fillChoices : &buildTrayMenu;
        const QList<QRect> light = shownRows(false, fill);
        const QList<QRect> dark = shownRows(true, fill);
        QVERIFY(!light.isEmpty());
        QCOMPARE(dark, light);
    }

    void quitEndsTheProgram()
    {
        QTimer::singleShot(0, [] { quitFromTray(false); });
        QCOMPARE(testsupport::runMainLoopGuarded(), 0);
        QVERIFY(!runFlag);
    }

    void quitGuardAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("quits");
        QTest::newRow("confirmed") << int(AppDialog::Confirm) << true;
        QTest::newRow("cancelled") << int(AppDialog::Cancel) << false;
    }

    void quitGuardAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, quits);
        QWidget main;
        setMainWindowWidget(&main);
        DialogAnswerer answerer{AppDialog::Result(answer)};
        int code = -2;
        QTimer::singleShot(0, [&] {
            quitFromTray(true);
            if (runFlag) { // not quitting: end the test's loop
                runFlag = false;
                QCoreApplication::exit(7);
            }
        });
        code = testsupport::runMainLoopGuarded();
        QCOMPARE(answerer.titles(), QStringList{"Operation Confirm"});
        QCOMPARE(answerer.seen.at(0).message, QStringLiteral("Are you sure to quit Brimlet?"));
        QCOMPARE(code, quits ? 0 : 7);
    }
};

QObject* createTrayMenuTest()
{
    return new TestTrayMenu;
}

#include "tst_traymenu.moc"
