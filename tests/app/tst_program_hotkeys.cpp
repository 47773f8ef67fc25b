// The windows hotkeys show in the real program under openbox: they have the
// keyboard with their map, and keys typed right after the hotkey reach them
// whole while every core is busy.
#include "support/testenvironment.h"
#include "support/xkeys.h"

#include <QLineEdit>
#include <QProcess>
#include <QtTest>

#include <memory>

// After Qt: X11 defines names Qt uses.
#include "programfixture.h"

using namespace programdriving;

class TestProgramHotkeys final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useNoService(); }

    void cleanup() { forgetTheRun(); }

    // Under a window manager a hotkey's window has the keyboard as soon as it
    // is mapped: text typed right after the map, with no delay, lands whole
    // in its search line, try after try. The map and the focus are seen from
    // outside, as the X server reports them.
    void hotkeyWindowTakesTheKeyboardWithItsMap_data()
    {
        QTest::addColumn<QString>("hotkey");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        // A lost keystroke computes another number, or none.
        QTest::newRow("quick search") << "ctrl+space"
                                      << "12*34"
                                      << "408";
        // Only the whole text puts the older record first; the newest
        // matches any text that lost its first letters.
        QTest::newRow("clipboard window") << "ctrl+grave"
                                          << "abc"
                                          << "abc target";
    }
    void hotkeyWindowTakesTheKeyboardWithItsMap()
    {
        QFETCH(QString, hotkey);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        HotkeyWindowRun run;
        const QString failed = run.start(hotkey);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        testsupport::FocusWatcher& watcher = run.watcher;

        std::unique_ptr<ClipboardOwner> owner;
        for (int round = 0; round < 5; ++round) {
            QVERIFY2(seedClipboard(result, &owner), "the program never read the clipboard");
            watcher.reset();
            testsupport::pressKeys({hotkey});
            const auto mapped = watcher.waitForMap(std::chrono::seconds(15));
            QVERIFY2(mapped.mapped, "the window was not mapped");
            // Right after the map, as a user who types at once.
            QProcess xdotool;
            xdotool.start(
                QStringLiteral("xdotool"),
                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), typed});
            QVERIFY(xdotool.waitForFinished(10000));
            const auto focused = watcher.waitForFocus(std::chrono::seconds(15));
            const std::optional<double> ms = testsupport::FocusWatcher::mapToFocusMs(focused);
            QVERIFY2(ms, qPrintable(QStringLiteral("the window never had the focus; the program "
                                                   "said:\n") +
                                    run.program.output()));
            qInfo() << "map to focus, ms:" << *ms;
            // The window manager acts within one pass of its queue; a loaded
            // machine stretches that, never to a second.
            QVERIFY2(*ms < 1000, qPrintable(QString::number(*ms)));
            QVERIFY2(pressReturnUntil([&] { return clipboardText() == result; }),
                     qPrintable(QStringLiteral("round %1 gave \"%2\"; the program said:\n%3")
                                    .arg(round)
                                    .arg(clipboardText(), run.program.output())));
            QVERIFY(run.hidden());
        }
        QVERIFY2(run.program.process().state() == QProcess::Running,
                 qPrintable(run.program.output()));
    }

    // Typed right after the hotkey, with no delay, while another program has
    // the keyboard and every core is busy: the window maps hundreds of ms
    // later, yet the text lands whole in it and nothing in the other program.
    // BRIMLET_HOLD_TRIES sets the number of tries (10).
    void keysTypedRightAfterTheHotkeyReachItsWindow_data()
    {
        hotkeyWindowTakesTheKeyboardWithItsMap_data();
    }
    void keysTypedRightAfterTheHotkeyReachItsWindow()
    {
        QFETCH(QString, hotkey);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        const int tries = qEnvironmentVariableIsSet("BRIMLET_HOLD_TRIES")
                              ? qEnvironmentVariableIntValue("BRIMLET_HOLD_TRIES")
                              : 10;
        HotkeyWindowRun run;
        const QString failed = run.start(hotkey);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        testsupport::FocusWatcher& watcher = run.watcher;

        // The other program: a window of this test's own X connection.
        QLineEdit other;
        other.setWindowTitle(QStringLiteral("other program"));
        other.resize(300, 40);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        const QString otherId = QString::number(other.winId());

        const CpuHogs hogs;
        int landed = 0;
        QStringList failures;
        std::unique_ptr<ClipboardOwner> owner;
        for (int round = 0; round < tries; ++round) {
            QVERIFY2(seedClipboard(result, &owner), "the program never read the clipboard");
            other.clear();
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"),
                                                          QStringLiteral("--sync"), otherId});
            QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), 15000);
            watcher.reset();
            // The hotkey and the text from one xdotool, as fast as it types.
            QProcess xdotool;
            xdotool.start(QStringLiteral("xdotool"),
                          {QStringLiteral("key"), hotkey, QStringLiteral("type"),
                           QStringLiteral("--delay"), QStringLiteral("0"), typed});
            QVERIFY(xdotool.waitForFinished(15000));
            QVERIFY2(watcher.waitForFocus(std::chrono::seconds(15)).focused,
                     "the window never had the focus");
            // What went astray reached the other window before the focus moved.
            QTest::qWait(200);
            const QString astray = other.text();
            const bool whole = pressReturnUntil([&] { return clipboardText() == result; }, 10000);
            landed += whole && astray.isEmpty() ? 1 : 0;
            if (!whole || !astray.isEmpty())
                failures << QStringLiteral("round %1: clipboard \"%2\", other program got \"%3\"")
                                .arg(round)
                                .arg(clipboardText(), astray);
            QVERIFY(run.hidden());
        }
        qInfo().noquote() << QStringLiteral("%1: %2 of %3 landed whole, load average %4")
                                 .arg(QString::fromLatin1(QTest::currentDataTag()))
                                 .arg(landed)
                                 .arg(tries)
                                 .arg(loadAverage());
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QVERIFY2(run.program.process().state() == QProcess::Running,
                 qPrintable(run.program.output()));
    }
};

BRIMLET_TEST_MAIN(TestProgramHotkeys)
#include "tst_program_hotkeys.moc"
