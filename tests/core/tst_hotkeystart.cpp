#include "core/runtime/appshortcut.h"
#include "support/startrecorder.h"
#include "support/testenvironment.h"
#include "support/xkeys.h"

#include <QWidget>
#include <QtTest>

// A real key press under X11 reaches the tool's start path.
class TestHotkeyStart final : public QObject
{
    Q_OBJECT

private slots:
    void pressedHotkeyStartsItsTool()
    {
        testsupport::StartRecorder starts;
        QWidget mainWindow;
        setMainWindowWidget(&mainWindow);

        loadShortcuts();
        AppShortcut* search = findAppShortcut(1002);
        QVERIFY(search);
        QVERIFY(search->isRegistered());
        QSignalSpy activated(search, &QHotkey::activated);

        testsupport::pressKeys({QStringLiteral("ctrl+space")});
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 5000);
        QCOMPARE(starts.calls.size(), 1);
        QCOMPARE(starts.calls[0].parent, &mainWindow);
        QCOMPARE(starts.calls[0].info.id, 1002);
        QCOMPARE(starts.calls[0].source, 2);
        QCOMPARE(starts.calls[0].newWindow, false);

        // The hotkeys stay children of the application object, as in the
        // program: they are released at exit, after the display has closed.
        setMainWindowWidget(nullptr);
    }
};

BRIMLET_TEST_MAIN(TestHotkeyStart)
#include "tst_hotkeystart.moc"
