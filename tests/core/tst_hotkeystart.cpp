#include "core/appshortcut.h"
#include "core/shell.h"
#include "support/testenvironment.h"

#include <QProcess>
#include <QWidget>
#include <QtTest>

// A real key press under X11 reaches the tool's start path.
class TestHotkeyStart final : public QObject
{
    Q_OBJECT

private slots:
    void pressedHotkeyStartsItsTool()
    {
        struct Call
        {
            QWidget* parent;
            int appId;
            int source;
            bool newWindow;
        };
        QList<Call> calls;
        setStartAppHandler([&calls](QWidget* parent, const AppInfo* info, int source, bool fresh) {
            calls.append({parent, info->id, source, fresh});
            return true;
        });
        QWidget mainWindow;
        setMainWindowWidget(&mainWindow);

        loadShortcuts();
        AppShortcut* search = findAppShortcut(1002);
        QVERIFY(search);
        QVERIFY(search->isRegistered());
        QSignalSpy activated(search, &QHotkey::activated);

        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("key"), QStringLiteral("ctrl+space")});
        QVERIFY(xdotool.waitForFinished(10000));
        QCOMPARE(xdotool.exitCode(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 5000);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].parent, &mainWindow);
        QCOMPARE(calls[0].appId, 1002);
        QCOMPARE(calls[0].source, 2);
        QCOMPARE(calls[0].newWindow, false);

        // The hotkeys stay children of the application object, as in the
        // program: they are released at exit, after the display has closed.
        setStartAppHandler(nullptr);
        setMainWindowWidget(nullptr);
    }
};

BRIMLET_TEST_MAIN(TestHotkeyStart)
#include "tst_hotkeystart.moc"
