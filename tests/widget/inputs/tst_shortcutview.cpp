#include "core/data/codec.h"
#include "core/data/json.h"
#include "core/data/paths.h"
#include "core/data/translations.h"
#include "core/runtime/appshortcut.h"
#include "core/runtime/seams.h"
#include "widget/display/toaster.h"
#include "widget/inputs/baselineinput.h"
#include "widget/inputs/shortcutview.h"
#include "widget/layouts/hlayout.h"
#include "widget/text/baselabel.h"

#include "support/ownmethods.h"
#include "support/windowmanager.h"
#include "support/xkeys.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Another X client holding Ctrl+Shift+<key> on the root window, so that the
// program's own grab of it is refused. Released when destroyed.
class ForeignGrab final
{
public:
    explicit ForeignGrab(const char* keyName);
    ~ForeignGrab();
    ForeignGrab(const ForeignGrab&) = delete;
    ForeignGrab& operator=(const ForeignGrab&) = delete;

    bool isHeld() const { return m_display != nullptr; }

private:
    void* m_display = nullptr;
};

using Presses = QVector<QPair<int, int>>; // key, modifiers

void press(QWidget* input, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           quint32 nativeKey = 0)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, 0, nativeKey, 0);
    QApplication::sendEvent(input, &event);
}

// The shortcut table as saved, element of one app.
QString savedKey(int appId, qint64* native = nullptr)
{
    const JSON table(readEdbFile(shortcutConfigPath(), true));
    const JSON list = table.get("shortcuts");
    for (int i = 0; i < list.size(); ++i) {
        const JSON entry = list.at(i);
        if (entry.getInt64("val") == appId) {
            if (native)
                *native = entry.getInt64("native");
            return entry.getString(QStringLiteral("key"));
        }
    }
    return QStringLiteral("<absent>");
}

Toaster* shownToast()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* toast = qobject_cast<Toaster*>(widget))
            return toast;
    }
    return nullptr;
}

} // namespace

class TestShortcutView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void scriptInterface();
    void construction();
    void capture_data();
    void capture();
    void setKeySequenceAndCallback();

    void bindWithoutHotkey();
    void boundViewRegistersAndSaves();
    void refusedCombinationKeepsThePreviousOne();
    void boundHotkeyFiresFromTheField_data();
    void boundHotkeyFiresFromTheField();
    void cleanupTestCase();

private:
    // One window manager for every row: one started per row races the
    // row's window for its mapping.
    std::unique_ptr<testsupport::WindowManager> m_wm;
};

void TestShortcutView::initTestCase()
{
    setMainAppObject(QCoreApplication::instance());
    QVERIFY(QHotkey::isPlatformSupported());
}

void TestShortcutView::cleanup()
{
    qDeleteAll(QList<AppShortcut*>(appShortcuts));
    QFile::remove(shortcutConfigPath());
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<Toaster*>(widget))
            delete widget;
    }
}

void TestShortcutView::scriptInterface()
{
    QCOMPARE(
        testsupport::ownMethods(ShortcutView::staticMetaObject),
        QStringList({"public signal void change(QKeySequence,QKeySequence)",
                     "public slot void setKeySequence(QKeySequence)",
                     "public slot void setNativeKey(uint)", "public slot void setText(QString)"}));
    QCOMPARE(testsupport::constructors(ShortcutView::staticMetaObject),
             QStringList({"ShortcutView(QWidget*)", "ShortcutView()"}));
}

void TestShortcutView::construction()
{
    ShortcutView view;
    QCOMPARE(view.objectName(), QStringLiteral("ShortcutView"));
    QVERIFY(!view.rescaleFont); // a BaseWidget
    auto* layout = qobject_cast<HLayout*>(view.layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins());
    QCOMPARE(layout->spacing(), 8);
    QCOMPARE(layout->indexOf(view.label()), 0);
    QCOMPARE(layout->indexOf(view.input()), 1);
    QCOMPARE(layout->stretch(0), 0);
    QCOMPARE(layout->stretch(1), 1);

    QCOMPARE(view.label()->objectName(), QStringLiteral("BaseLabel"));
    QVERIFY(view.label()->alignment() & Qt::AlignVCenter);
    QVERIFY(view.input()->isReadOnly());
    QVERIFY(view.input()->styleSheet().contains(QLatin1String("padding:8px")));
    QCOMPARE(view.focusPolicy(), Qt::ClickFocus);
    QCOMPARE(view.input()->focusPolicy(), Qt::ClickFocus);
    QVERIFY(view.keySequence().isEmpty());
    QCOMPARE(view.input()->text(), QString());

    view.setText(QStringLiteral("Quick search"));
    QCOMPARE(view.label()->text(), QStringLiteral("Quick search"));
}

void TestShortcutView::capture_data()
{
    QTest::addColumn<Presses>("presses");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("changes");

    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    const int alt = Qt::AltModifier;
    const int meta = Qt::MetaModifier;
    const QString none = ::tr("None");
    QTest::newRow("A alone gets Ctrl+Shift") << Presses{{Qt::Key_A, 0}} << "Ctrl+Shift+A" << 1;
    QTest::newRow("Ctrl+K as typed")
        << Presses{{Qt::Key_Control, 0}, {Qt::Key_K, ctrl}} << "Ctrl+K" << 1;
    QTest::newRow("F1 alone kept") << Presses{{Qt::Key_F1, 0}} << "F1" << 1;
    QTest::newRow("F35 alone kept") << Presses{{Qt::Key_F35, 0}} << "F35" << 1;
    QTest::newRow("Shift+F1") << Presses{{Qt::Key_Shift, 0}, {Qt::Key_F1, shift}} << "Shift+F1"
                              << 1;
    QTest::newRow("Space clears") << Presses{{Qt::Key_A, 0}, {Qt::Key_Space, 0}} << none << 2;
    QTest::newRow("Backspace clears")
        << Presses{{Qt::Key_F2, 0}, {Qt::Key_Backspace, 0}} << none << 2;
    QTest::newRow("Space on an empty view: nothing to clear")
        << Presses{{Qt::Key_Space, 0}} << QString() << 0;
    QTest::newRow("Ctrl+Space") << Presses{{Qt::Key_Control, 0}, {Qt::Key_Space, ctrl}}
                                << "Ctrl+Space" << 1;
    QTest::newRow("modifiers alone record nothing")
        << Presses{{Qt::Key_Control, 0}, {Qt::Key_Shift, ctrl}, {Qt::Key_Alt, ctrl | shift}}
        << QString() << 0;
    // A bound hotkey pressed in the field arrives key by key: its first
    // modifier must not record (and register) another combination.
    QTest::newRow("a modifier after a combination keeps it")
        << Presses{{Qt::Key_Control, 0}, {Qt::Key_K, ctrl}, {Qt::Key_Alt, 0}} << "Ctrl+K" << 1;
    QTest::newRow("the combination pressed again, key by key")
        << Presses{{Qt::Key_Control, 0}, {Qt::Key_Alt, alt},  {Qt::Key_V, ctrl | alt},
                   {Qt::Key_Control, 0}, {Qt::Key_Alt, ctrl}, {Qt::Key_V, ctrl | alt}}
        << "Ctrl+Alt+V" << 1;
    QTest::newRow("AltGr is a modifier") << Presses{{Qt::Key_AltGr, 0}} << QString() << 0;
    QTest::newRow("lock keys record nothing")
        << Presses{{Qt::Key_F2, 0}, {Qt::Key_NumLock, 0}, {Qt::Key_CapsLock, 0}} << "F2" << 1;
    QTest::newRow("the same combination once")
        << Presses{{Qt::Key_A, 0}, {Qt::Key_A, 0}} << "Ctrl+Shift+A" << 1;
    QTest::newRow("the Super key is Meta")
        << Presses{{Qt::Key_Super_L, 0}, {Qt::Key_K, meta}} << "Meta+K" << 1;
    QTest::newRow("all four modifiers")
        << Presses{{Qt::Key_K, ctrl | shift | alt | meta}}
        << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::META | Qt::Key_K)
               .toString(QKeySequence::PortableText)
        << 1;
    QTest::newRow("keypad flag is no modifier")
        << Presses{{Qt::Key_5, int(Qt::KeypadModifier)}} << "Ctrl+Shift+5" << 1;
    QTest::newRow("key code 0 ignored") << Presses{{0, 0}} << QString() << 0;
}

void TestShortcutView::capture()
{
    QFETCH(Presses, presses);
    QFETCH(QString, shown);
    QFETCH(int, changes);

    ShortcutView view;
    QSignalSpy changed(&view, &ShortcutView::change);
    for (const auto& key : presses)
        press(view.input(), key.first, Qt::KeyboardModifiers(key.second));
    QCOMPARE(view.input()->text(), shown);
    QCOMPARE(changed.count(), changes);
    if (changes > 0) {
        const auto last = changed.last().at(1).value<QKeySequence>();
        QCOMPARE(last, view.keySequence());
        QCOMPARE(last.isEmpty() ? ::tr("None") : last.toString(QKeySequence::PortableText), shown);
    }
}

void TestShortcutView::setKeySequenceAndCallback()
{
    ShortcutView view;
    QSignalSpy changed(&view, &ShortcutView::change);
    QList<QPair<QKeySequence, QKeySequence>> told;
    bool accept = true;
    view.changeCallback = [&](const QKeySequence& oldKey, const QKeySequence& newKey) {
        told << qMakePair(oldKey, newKey);
        // The callback runs before the signal.
        return changed.isEmpty() || changed.count() < told.size() ? accept : !accept;
    };

    const QKeySequence first(QStringLiteral("Ctrl+J"));
    view.setKeySequence(first);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first(), qMakePair(QKeySequence(), first));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).value<QKeySequence>(), QKeySequence());
    QCOMPARE(changed.first().at(1).value<QKeySequence>(), first);
    QCOMPARE(view.input()->text(), QStringLiteral("Ctrl+J"));

    view.setKeySequence(first); // unchanged: not told, not announced
    QCOMPARE(told.size(), 1);
    QCOMPARE(changed.count(), 1);

    // Refused: the view keeps what it had.
    accept = false;
    view.setKeySequence(QKeySequence(QStringLiteral("Ctrl+L")));
    QCOMPARE(told.size(), 2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(view.keySequence(), first);
    QCOMPARE(view.input()->text(), QStringLiteral("Ctrl+J"));

    accept = true;
    view.setKeySequence(QKeySequence());
    QCOMPARE(view.input()->text(), ::tr("None"));
    QCOMPARE(changed.count(), 2);

    view.setNativeKey(77);
    QCOMPARE(view.nativeKey(), 77u);
}

void TestShortcutView::bindWithoutHotkey()
{
    bindShortcutView(nullptr, 1002);

    ShortcutView view;
    bindShortcutView(&view, 4242);
    QVERIFY(view.keySequence().isEmpty());
    QCOMPARE(view.input()->text(), QString());
    QVERIFY(!view.changeCallback);
    press(view.input(), Qt::Key_A);
    QCOMPARE(view.keySequence(), QKeySequence(QStringLiteral("Ctrl+Shift+A")));
    QVERIFY(appShortcuts.isEmpty());
    QVERIFY(!QFile::exists(shortcutConfigPath()));
}

void TestShortcutView::boundViewRegistersAndSaves()
{
    AppShortcut* other =
        AppShortcut::create(4300, qApp, QKeySequence(QStringLiteral("Ctrl+Alt+F8")), 0);
    AppShortcut* hotkey =
        AppShortcut::create(4301, qApp, QKeySequence(QStringLiteral("Ctrl+Alt+F9")), 0);
    QVERIFY(hotkey->isRegistered());

    ShortcutView view;
    bindShortcutView(&view, 4301);
    QCOMPARE(view.input()->text(), QStringLiteral("Ctrl+Alt+F9"));
    QSignalSpy changed(&view, &ShortcutView::change);
    QSignalSpy registration(hotkey, &QHotkey::registeredChanged);

    press(view.input(), Qt::Key_Control);
    press(view.input(), Qt::Key_J, Qt::ControlModifier, 0x6a);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(hotkey->shortcut(), QKeySequence(QStringLiteral("Ctrl+J")));
    QVERIFY(hotkey->isRegistered());
    QCOMPARE(hotkey->nativeKey, 0x6au);
    qint64 native = 0;
    QCOMPARE(savedKey(4301, &native), QStringLiteral("Ctrl+J"));
    QCOMPARE(native, 0x6a);
    QCOMPARE(savedKey(4300), QStringLiteral("Ctrl+Alt+F8")); // the whole table is written
    QCOMPARE(other->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+F8")));

    // The same combination again: not registered anew.
    registration.clear();
    press(view.input(), Qt::Key_J, Qt::ControlModifier, 0x6a);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(registration.count(), 0);

    // Cleared: nothing registered, and the empty key saved.
    press(view.input(), Qt::Key_Space);
    QCOMPARE(view.input()->text(), ::tr("None"));
    QVERIFY(hotkey->shortcut().isEmpty());
    QVERIFY(!hotkey->isRegistered());
    QCOMPARE(savedKey(4301), QString());
    QVERIFY(!shownToast());
}

void TestShortcutView::refusedCombinationKeepsThePreviousOne()
{
    AppShortcut* hotkey =
        AppShortcut::create(4302, qApp, QKeySequence(QStringLiteral("Ctrl+Alt+F10")), 0);
    ShortcutView view;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    bindShortcutView(&view, 4302);
    press(view.input(), Qt::Key_Control);
    press(view.input(), Qt::Key_J, Qt::ControlModifier, 0x6a);
    QCOMPARE(hotkey->shortcut(), QKeySequence(QStringLiteral("Ctrl+J")));
    QCOMPARE(savedKey(4302), QStringLiteral("Ctrl+J"));
    QFile table(shortcutConfigPath());
    QVERIFY(table.open(QIODevice::ReadOnly));
    const QByteArray savedBefore = table.readAll();
    table.close();

    QSignalSpy changed(&view, &ShortcutView::change);
    {
        ForeignGrab grab("k");
        QVERIFY(grab.isHeld());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("taken by another program"));
        press(view.input(), Qt::Key_K, Qt::NoModifier, 0x6b); // records Ctrl+Shift+K

        QCOMPARE(changed.count(), 0);
        QCOMPARE(view.keySequence(), QKeySequence(QStringLiteral("Ctrl+J")));
        QCOMPARE(view.input()->text(), QStringLiteral("Ctrl+J"));
        QCOMPARE(hotkey->shortcut(), QKeySequence(QStringLiteral("Ctrl+J")));
        QVERIFY(hotkey->isRegistered());
        QCOMPARE(hotkey->nativeKey, 0x6au);
        QVERIFY(table.open(QIODevice::ReadOnly));
        QCOMPARE(table.readAll(), savedBefore);
        table.close();

        Toaster* toast = shownToast();
        QVERIFY(toast);
        QVERIFY(toast->text().contains(QLatin1String("Ctrl+Shift+K")));
        QVERIFY(toast->text().contains(::tr("Operation Failed")));
    }

    // Once the other program lets go, the same keys are taken.
    press(view.input(), Qt::Key_K, Qt::NoModifier, 0x6b);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(hotkey->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+K")));
    QVERIFY(hotkey->isRegistered());
    QCOMPARE(savedKey(4302), QStringLiteral("Ctrl+Shift+K"));
}

// A combination typed into the field under a window manager is the bound
// hotkey: pressed again, with the field still holding the keyboard and with
// NumLock or CapsLock on or off, it fires once.
void TestShortcutView::boundHotkeyFiresFromTheField_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("locks");
    const QList<QStringList> lockSets{{}, {"Num_Lock"}, {"Caps_Lock"}, {"Num_Lock", "Caps_Lock"}};
    const QList<QPair<QString, QString>> combinations{{"ctrl+alt+v", "Ctrl+Alt+V"},
                                                      {"ctrl+shift+v", "Ctrl+Shift+V"},
                                                      {"alt+shift+v", "Alt+Shift+V"}};
    for (const auto& combination : combinations) {
        for (const QStringList& locks : lockSets) {
            const QString name = combination.second + QLatin1Char(' ') +
                                 (locks.isEmpty() ? QStringLiteral("no locks") : locks.join('+'));
            QTest::newRow(qPrintable(name)) << combination.first << combination.second << locks;
        }
    }
}

void TestShortcutView::boundHotkeyFiresFromTheField()
{
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QStringList, locks);
    if (!m_wm)
        m_wm = std::make_unique<testsupport::WindowManager>();
    QVERIFY2(m_wm->isRunning(), "openbox did not start");
    // Set before, as a user who tried another combination first.
    AppShortcut* hotkey = AppShortcut::create(4303, qApp, QKeySequence(QStringLiteral("Alt+V")), 0);
    QVERIFY(hotkey->isRegistered());
    ShortcutView view;
    bindShortcutView(&view, 4303);
    view.resize(300, 40);
    view.show();
    QTRY_VERIFY_WITH_TIMEOUT(view.winId() != 0 && view.isVisible(), 10000);
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                       QString::number(view.winId())});
    QTRY_VERIFY_WITH_TIMEOUT(view.isActiveWindow(), 10000);
    view.input()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(view.input()->hasFocus());

    testsupport::pressKeys({keys});
    QTRY_COMPARE_WITH_TIMEOUT(view.input()->text(), shown, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(hotkey->shortcut(), QKeySequence(shown), 5000);
    QVERIFY(hotkey->isRegistered());

    // A second hotkey pressed after it proves the press was handled.
    AppShortcut* sentinel =
        AppShortcut::create(4304, qApp, QKeySequence(QStringLiteral("Ctrl+Shift+F12")), 0);
    QVERIFY(sentinel->isRegistered());
    QSignalSpy activated(hotkey, &QHotkey::activated);
    QSignalSpy sentinelActivated(sentinel, &QHotkey::activated);
    if (!locks.isEmpty())
        testsupport::pressKeys(locks);
    testsupport::pressKeys({keys, QStringLiteral("ctrl+shift+F12")});
    if (!locks.isEmpty())
        testsupport::pressKeys(locks);
    QTRY_COMPARE_WITH_TIMEOUT(sentinelActivated.count(), 1, 5000);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(hotkey->shortcut(), QKeySequence(shown));
    QCOMPARE(view.input()->text(), shown);
}

void TestShortcutView::cleanupTestCase()
{
    m_wm.reset();
}

QObject* createShortcutViewTest()
{
    return new TestShortcutView;
}

#include "tst_shortcutview.moc"

// Xlib last: its macros (KeyPress, None, ...) clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

ForeignGrab::ForeignGrab(const char* keyName)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keyName));
    XGrabKey(display, code, ControlMask | ShiftMask, DefaultRootWindow(display), True,
             GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    m_display = display;
}

ForeignGrab::~ForeignGrab()
{
    if (m_display)
        XCloseDisplay(static_cast<Display*>(m_display));
}

} // namespace
