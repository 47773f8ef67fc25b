// The clipboard history of the real program, shown by its hotkey and, at
// its first show after a start, from the tray menu too: typing lands in its
// search field.
#include "support/filebytes.h"
#include "support/testenvironment.h"
#include "support/traystandin.h"
#include "support/windowmanager.h"
#include "support/xkeys.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QtTest>

#include <memory>

// After Qt: X11 defines names Qt uses.
#include "programfixture.h"

using namespace programdriving;

class TestProgramClipboard final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useNoService(); }

    void cleanup() { forgetTheRun(); }

    // The clipboard history is made by the preload and shown by its hotkey;
    // the hotkey again hides it.
    void clipboardHotkeyShowsTheHistory()
    {
        TrayStandIn tray;
        Brimlet first({QStringLiteral("--mode=startup")});
        QVERIFY2(first.waitFor(QStringLiteral("I/main: ready")), qPrintable(first.output()));
        QVERIFY(first.waitFor(QStringLiteral("tools preloaded")));
        // Titled as every float window is: the history is the program's one
        // shown by this hotkey.
        const auto history = [&first] {
            return xdotoolOutput({QStringLiteral("search"), QStringLiteral("--all"),
                                  QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                  QString::number(first.process().processId()),
                                  QStringLiteral("--name"), QStringLiteral("^FloatWindow$")})
                .split('\n', Qt::SkipEmptyParts);
        };
        QVERIFY(history().isEmpty());
        testsupport::pressKeys({QStringLiteral("ctrl+grave")});
        QTRY_COMPARE_WITH_TIMEOUT(history().size(), 1, 10000);
        QVERIFY(!first.output().contains("built-in tool 1003"));
        // A shown window does not load the GL driver either.
        QVERIFY(!testsupport::readBytes(
                     QStringLiteral("/proc/%1/maps").arg(first.process().processId()))
                     .contains("_dri.so"));
        QTest::qWait(200);
        testsupport::pressKeys({QStringLiteral("ctrl+grave")});
        QTRY_VERIFY_WITH_TIMEOUT(history().isEmpty(), 10000);
    }

    // The clipboard history's first show after a start, by its hotkey or
    // from the tray menu: it comes up at the pointer, a corner under it, and
    // once it has the keyboard what is typed lands in its search field, not
    // in its list nor in the window that had the focus. Whether the pointer's
    // hover reaches the window before its activation differs from start to
    // start: two starts each.
    void clipboardHistoryFirstShowTakesTyping_data()
    {
        QTest::addColumn<bool>("fromTray");
        QTest::newRow("hotkey") << false;
        QTest::newRow("tray menu") << true;
    }
    void clipboardHistoryFirstShowTakesTyping()
    {
        QFETCH(bool, fromTray);
        testsupport::WindowManager wm;
        QVERIFY2(wm.isRunning(), "openbox did not start");
        // A real tray host, for its menu.
        QProcess trayer;
        const auto stopTrayer = qScopeGuard([&trayer] {
            trayer.terminate();
            trayer.waitForFinished(5000);
        });
        const QString panel = startTrayHost(trayer, 30000);
        QVERIFY2(!panel.isEmpty(), "no tray host (trayer) showed its panel");
        QLineEdit other;
        other.setWindowTitle(QStringLiteral("other program"));
        other.resize(300, 40);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));

        const auto firstShow = [&](const QString& start) {
            Brimlet program({QStringLiteral("--mode=startup")});
            QVERIFY2(program.waitFor(QStringLiteral("I/main: ready")),
                     qPrintable(program.output()));
            QVERIFY(program.waitFor(QStringLiteral("tools preloaded")));
            QVERIFY(waitForStartWindows());
            other.clear();
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                               QString::number(other.winId())});
            QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), 15000);
            std::unique_ptr<ClipboardOwner> owner;
            QVERIFY2(seedClipboard(QStringLiteral("abc target"), &owner),
                     "the program never read the clipboard");

            const QString pid = QString::number(program.process().processId());
            const auto windowIds = [&pid](const QStringList& name) {
                return xdotoolOutput(QStringList{QStringLiteral("search"), QStringLiteral("--all"),
                                                 QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--pid"), pid} +
                                     name)
                    .split('\n', Qt::SkipEmptyParts);
            };
            // Titled as every float window is: the only one shown is the history.
            const QStringList history{QStringLiteral("--name"), QStringLiteral("^FloatWindow$")};
            QVERIFY(windowIds(history).isEmpty());
            // The program's icon, docked in the panel (an earlier start's
            // may still hold its place there).
            QRect icon;
            const auto docked = [&] {
                const QRect area = xWindowState(panel).geometry;
                for (const QString& window : windowIds({})) {
                    const XWindowState state = xWindowState(window);
                    if (state.viewable && state.geometry.width() >= 16 &&
                        area.contains(state.geometry))
                        icon = state.geometry;
                }
                return !icon.isEmpty();
            };
            QTRY_VERIFY_WITH_TIMEOUT(docked(), 30000);
            if (fromTray) {
                // Show, Quick Search, Clipboard History, Snipping Tool, Quit,
                // a separator on either side of the middle three: the
                // history's entry is the middle of the menu. A click that
                // comes before a loaded program has the menu ready is lost:
                // then the menu is opened and clicked again.
                // The icon's tooltip may come up beside the menu: the menu is
                // the larger new window.
                const QStringList before = windowIds({});
                const auto openedMenu = [&] {
                    QString menu;
                    int area = 0;
                    for (const QString& window : windowIds({})) {
                        const QRect rect = xWindowState(window).geometry;
                        if (!before.contains(window) && rect.width() * rect.height() > area) {
                            menu = window;
                            area = rect.width() * rect.height();
                        }
                    }
                    return menu;
                };
                const auto openMenu = [&] {
                    QProcess::execute(QStringLiteral("xdotool"),
                                      {QStringLiteral("mousemove"),
                                       QString::number(icon.center().x()),
                                       QString::number(icon.center().y()), QStringLiteral("click"),
                                       QStringLiteral("3")});
                    QString menu;
                    return QTest::qWaitFor([&] { return !(menu = openedMenu()).isEmpty(); }, 3000)
                               ? menu
                               : QString();
                };
                bool chosen = false;
                QStringList clicked;
                for (int attempt = 0; attempt < 5 && !chosen; ++attempt) {
                    QString menu = openedMenu();
                    if (menu.isEmpty())
                        menu = openMenu();
                    if (menu.isEmpty())
                        continue;
                    const QRect rect = xWindowState(menu).geometry;
                    clicked << QStringLiteral("%1x%2+%3+%4")
                                   .arg(rect.width())
                                   .arg(rect.height())
                                   .arg(rect.x())
                                   .arg(rect.y());
                    const QPoint entry = rect.center();
                    QProcess::execute(QStringLiteral("xdotool"),
                                      {QStringLiteral("mousemove"), QString::number(entry.x()),
                                       QString::number(entry.y()), QStringLiteral("click"),
                                       QStringLiteral("1")});
                    chosen = QTest::qWaitFor([&] { return !windowIds(history).isEmpty(); }, 5000);
                }
                QVERIFY2(chosen,
                         qPrintable(start + QStringLiteral(": no history; menus clicked: ") +
                                    clicked.join(QLatin1Char(' ')) +
                                    QStringLiteral("; the program said:\n") +
                                    program.output().right(3000)));
            } else {
                const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
                QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("mousemove"), QString::number(centre.x()),
                                   QString::number(centre.y())});
                testsupport::pressKeys({QStringLiteral("ctrl+grave")});
            }
            QString id;
            QTRY_VERIFY2_WITH_TIMEOUT(!(id = windowIds(history).value(0)).isEmpty(),
                                      qPrintable(start + QStringLiteral(": no history shown")),
                                      15000);
            QTRY_VERIFY_WITH_TIMEOUT(activeWindow() == id &&
                                         xdotoolOutput({QStringLiteral("getwindowfocus")}) == id,
                                     15000);

            typeText(QStringLiteral("abc"));
            // Only the whole text in the field puts the older record first;
            // typed into the list, Return takes the newest.
            const bool whole =
                pressReturnUntil([] { return clipboardText() == QLatin1String("abc target"); });
            QVERIFY2(whole, qPrintable(QStringLiteral("%1: clipboard \"%2\", active %3, shown %4")
                                           .arg(start, clipboardText(), activeWindow(), id)));
            // Return pastes the record into the window that had the focus.
            QVERIFY2(other.text().isEmpty() || other.text() == QLatin1String("abc target"),
                     qPrintable(start + QStringLiteral(": ") + other.text() +
                                QStringLiteral("; the program said:\n") +
                                program.output().right(4000)));
            QVERIFY2(program.process().state() == QProcess::Running, qPrintable(program.output()));
        };
        firstShow(QStringLiteral("start 1"));
        if (QTest::currentTestFailed())
            return;
        firstShow(QStringLiteral("start 2"));
    }
};

BRIMLET_TEST_MAIN(TestProgramClipboard)
#include "tst_program_clipboard.moc"
