#include "platform/qhotkey.h"
#include "support/windowmanager.h"
#include "support/xkeys.h"

#include <QSignalSpy>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/keysym.h>

using testsupport::pressKeys;

class TestHotkey final : public QObject
{
    Q_OBJECT

private slots:
    void keyCombination_data()
    {
        QTest::addColumn<QKeySequence>("sequence");
        QTest::addColumn<quint32>("keysym");
        QTest::addColumn<quint32>("modifiers");
        QTest::newRow("ctrl+space") << QKeySequence(QStringLiteral("Ctrl+Space"))
                                    << quint32(XK_space) << quint32(ControlMask);
        QTest::newRow("ctrl+backquote") << QKeySequence(Qt::CTRL | Qt::Key_QuoteLeft)
                                        << quint32(XK_grave) << quint32(ControlMask);
        QTest::newRow("F1") << QKeySequence(Qt::Key_F1) << quint32(XK_F1) << 0u;
        QTest::newRow("F35") << QKeySequence(Qt::Key_F35) << quint32(XK_F35) << 0u;
        QTest::newRow("letter is lower-case")
            << QKeySequence(Qt::META | Qt::ALT | Qt::SHIFT | Qt::Key_A) << quint32(XK_a)
            << quint32(Mod4Mask | Mod1Mask | ShiftMask);
        QTest::newRow("keypad digit")
            << QKeySequence(Qt::KeypadModifier | Qt::Key_5) << quint32(XK_KP_5) << 0u;
        QTest::newRow("page down") << QKeySequence(Qt::CTRL | Qt::Key_PageDown) << quint32(XK_Next)
                                   << quint32(ControlMask);
        QTest::newRow("only the first key counts")
            << QKeySequence(Qt::Key_F2, Qt::Key_F3) << quint32(XK_F2) << 0u;
        QTest::newRow("empty") << QKeySequence() << 0u << 0u;
        QTest::newRow("no X11 key") << QKeySequence(Qt::Key_Hangul) << 0u << 0u;
    }

    void keyCombination()
    {
        QFETCH(QKeySequence, sequence);
        QFETCH(quint32, keysym);
        QFETCH(quint32, modifiers);
        const platform::X11KeyCombination combination = platform::x11KeyCombination(sequence);
        QCOMPARE(combination.keysym, keysym);
        if (keysym != 0)
            QCOMPARE(combination.modifiers, modifiers);
    }

    void pressActivates_data()
    {
        QTest::addColumn<QKeySequence>("sequence");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("locks"); // toggled on before, off after
        QTest::newRow("ctrl+space") << QKeySequence(QStringLiteral("Ctrl+Space"))
                                    << QStringLiteral("ctrl+space") << QStringList();
        QTest::newRow("ctrl+backquote") << QKeySequence(Qt::CTRL | Qt::Key_QuoteLeft)
                                        << QStringLiteral("ctrl+grave") << QStringList();
        QTest::newRow("F1") << QKeySequence(QStringLiteral("F1")) << QStringLiteral("F1")
                            << QStringList();
        QTest::newRow("alt+shift+k") << QKeySequence(QStringLiteral("Alt+Shift+K"))
                                     << QStringLiteral("alt+shift+k") << QStringList();
        QTest::newRow("NumLock on") << QKeySequence(QStringLiteral("Ctrl+Space"))
                                    << QStringLiteral("ctrl+space") << QStringList{"Num_Lock"};
        QTest::newRow("CapsLock on") << QKeySequence(QStringLiteral("Ctrl+Space"))
                                     << QStringLiteral("ctrl+space") << QStringList{"Caps_Lock"};
        QTest::newRow("CapsLock and NumLock on")
            << QKeySequence(QStringLiteral("Ctrl+Space")) << QStringLiteral("ctrl+space")
            << QStringList{"Caps_Lock", "Num_Lock"};
    }

    void pressActivates()
    {
        QFETCH(QKeySequence, sequence);
        QFETCH(QString, keys);
        QFETCH(QStringList, locks);

        QHotkey hotkey;
        QSignalSpy activated(&hotkey, &QHotkey::activated);
        QVERIFY(hotkey.setShortcut(sequence, true));
        QVERIFY(hotkey.isRegistered());
        QCOMPARE(hotkey.shortcut(), sequence);
        QVERIFY(hotkey.currentNativeShortcut().isValid());

        if (!locks.isEmpty())
            pressKeys(locks);
        pressKeys({keys});
        if (!locks.isEmpty())
            pressKeys(locks);
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 5000);
    }

    // Two-modifier combinations the window manager does not bind fire under
    // a window manager, with NumLock and CapsLock on or off, once each.
    void pressActivatesUnderAWindowManager_data()
    {
        QTest::addColumn<QKeySequence>("sequence");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("locks");
        const struct
        {
            const char* sequence;
            const char* keys;
        } combinations[] = {
            {"Ctrl+Alt+V", "ctrl+alt+v"},
            {"Ctrl+Shift+V", "ctrl+shift+v"},
            {"Alt+Shift+V", "alt+shift+v"},
        };
        const QList<QStringList> lockSets{
            {}, {"Num_Lock"}, {"Caps_Lock"}, {"Num_Lock", "Caps_Lock"}};
        for (const auto& combination : combinations) {
            for (const QStringList& locks : lockSets) {
                const QString name =
                    QLatin1String(combination.sequence) + QLatin1Char(' ') +
                    (locks.isEmpty() ? QStringLiteral("no locks") : locks.join(QLatin1Char('+')));
                QTest::newRow(qPrintable(name)) << QKeySequence(QLatin1String(combination.sequence))
                                                << QString::fromLatin1(combination.keys) << locks;
            }
        }
    }
    void pressActivatesUnderAWindowManager()
    {
        QFETCH(QKeySequence, sequence);
        QFETCH(QString, keys);
        QFETCH(QStringList, locks);
        testsupport::WindowManager wm;
        QVERIFY2(wm.isRunning(), "openbox did not start");

        QHotkey hotkey(sequence, true);
        QVERIFY(hotkey.isRegistered());
        // Sent after the hotkey's key: its activation proves the earlier
        // press was seen.
        QHotkey sentinel(QKeySequence(QStringLiteral("Ctrl+Shift+F12")), true);
        QVERIFY(sentinel.isRegistered());
        QSignalSpy activated(&hotkey, &QHotkey::activated);
        QSignalSpy sentinelActivated(&sentinel, &QHotkey::activated);
        if (!locks.isEmpty())
            pressKeys(locks);
        pressKeys({keys, QStringLiteral("ctrl+shift+F12")});
        if (!locks.isEmpty())
            pressKeys(locks);
        QTRY_COMPARE_WITH_TIMEOUT(sentinelActivated.count(), 1, 5000);
        QCOMPARE(activated.count(), 1);
    }

    // Events arrive in order: once the later key's hotkey has fired, the
    // earlier key had its chance.
    void otherModifiersDoNotActivate()
    {
        QHotkey plain(QKeySequence(QStringLiteral("Ctrl+Space")), true);
        QHotkey shifted(QKeySequence(QStringLiteral("Ctrl+Shift+Space")), true);
        QVERIFY(plain.isRegistered() && shifted.isRegistered());
        QSignalSpy plainActivated(&plain, &QHotkey::activated);
        QSignalSpy shiftedActivated(&shifted, &QHotkey::activated);

        pressKeys({QStringLiteral("ctrl+shift+space")});
        QTRY_COMPARE_WITH_TIMEOUT(shiftedActivated.count(), 1, 5000);
        QCOMPARE(plainActivated.count(), 0);
    }

    void unregisterAndChangeReleaseTheOldKey()
    {
        QHotkey hotkey(QKeySequence(QStringLiteral("F6")), true);
        QHotkey sentinel(QKeySequence(QStringLiteral("F9")), true);
        QSignalSpy activated(&hotkey, &QHotkey::activated);
        QSignalSpy sentinelActivated(&sentinel, &QHotkey::activated);
        QSignalSpy registeredChanged(&hotkey, &QHotkey::registeredChanged);

        QVERIFY(hotkey.setRegistered(false));
        QVERIFY(!hotkey.isRegistered());
        QCOMPARE(registeredChanged.count(), 1);
        QCOMPARE(hotkey.shortcut(), QKeySequence(QStringLiteral("F6")));
        pressKeys({QStringLiteral("F6"), QStringLiteral("F9")});
        QTRY_COMPARE_WITH_TIMEOUT(sentinelActivated.count(), 1, 5000);
        QCOMPARE(activated.count(), 0);

        // A registered hotkey that gets a new key releases the old one.
        QVERIFY(hotkey.setShortcut(QKeySequence(QStringLiteral("F6")), true));
        QVERIFY(hotkey.setShortcut(QKeySequence(QStringLiteral("F7")), true));
        pressKeys({QStringLiteral("F6"), QStringLiteral("F7")});
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 5000);
        pressKeys({QStringLiteral("F9")});
        QTRY_COMPARE_WITH_TIMEOUT(sentinelActivated.count(), 2, 5000);
        QCOMPARE(activated.count(), 1);

        // Without auto-registration the key is only held.
        QVERIFY(hotkey.setShortcut(QKeySequence(QStringLiteral("F8")), false));
        QVERIFY(!hotkey.isRegistered());
        QVERIFY(!hotkey.currentNativeShortcut().isValid());
        QVERIFY(!QHotkey().setRegistered(true)); // no key sequence at all
    }

    void keyHeldByAnotherClientFailsCleanly()
    {
        Display* other = XOpenDisplay(nullptr);
        QVERIFY(other);
        const Window root = DefaultRootWindow(other);
        const int keycode = XKeysymToKeycode(other, XK_F5);
        XGrabKey(other, keycode, 0, root, True, GrabModeAsync, GrabModeAsync);
        XSync(other, False);

        QHotkey hotkey;
        QSignalSpy registeredChanged(&hotkey, &QHotkey::registeredChanged);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("taken by another program"));
        QVERIFY(!hotkey.setShortcut(QKeySequence(Qt::Key_F5), true));
        QVERIFY(!hotkey.isRegistered());
        QCOMPARE(registeredChanged.count(), 0);
        QCOMPARE(hotkey.shortcut(), QKeySequence(Qt::Key_F5));

        // The program goes on: other keys still register and fire.
        QHotkey working(QKeySequence(QStringLiteral("Ctrl+F5")), true);
        QVERIFY(working.isRegistered());
        QSignalSpy activated(&working, &QHotkey::activated);
        pressKeys({QStringLiteral("ctrl+F5")});
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 5000);

        // Once the other client lets go, the key can be had.
        XCloseDisplay(other);
        QVERIFY(hotkey.setRegistered(true));
        QSignalSpy f5(&hotkey, &QHotkey::activated);
        pressKeys({QStringLiteral("F5")});
        QTRY_COMPARE_WITH_TIMEOUT(f5.count(), 1, 5000);
    }

    void sharedKeyStaysGrabbedWhileOneHolderIsLeft()
    {
        auto* first = new QHotkey(QKeySequence(QStringLiteral("Ctrl+Alt+J")), true);
        QHotkey second(QKeySequence(QStringLiteral("Ctrl+Alt+J")), true);
        QVERIFY(first->isRegistered() && second.isRegistered());
        QSignalSpy firstActivated(first, &QHotkey::activated);
        QSignalSpy secondActivated(&second, &QHotkey::activated);

        pressKeys({QStringLiteral("ctrl+alt+j")});
        QTRY_COMPARE_WITH_TIMEOUT(secondActivated.count(), 1, 5000);
        QCOMPARE(firstActivated.count(), 1);

        delete first;
        pressKeys({QStringLiteral("ctrl+alt+j")});
        QTRY_COMPARE_WITH_TIMEOUT(secondActivated.count(), 2, 5000);
    }
};

QObject* createHotkeyTest()
{
    return new TestHotkey;
}

#include "tst_hotkey.moc"
