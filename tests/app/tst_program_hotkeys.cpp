// The windows hotkeys show in the real program under openbox have the
// keyboard with their map.
#include "support/testenvironment.h"
#include "support/xkeys.h"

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
    void hotkeyWindowTakesTheKeyboardWithItsMap_data() { addHotkeyRows(); }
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
};

BRIMLET_TEST_MAIN(TestProgramHotkeys)
#include "tst_program_hotkeys.moc"
