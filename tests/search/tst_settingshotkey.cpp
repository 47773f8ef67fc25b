#include "core/data/codec.h"
#include "core/data/json.h"
#include "core/data/paths.h"
#include "core/runtime/appshortcut.h"
#include "search/window/quicksearchwindow.h"
#include "search/window/searchsettingspage_p.h"
#include "support/testenvironment.h"
#include "widget/containers/basewidget.h"
#include "widget/inputs/baselineinput.h"
#include "widget/inputs/shortcutview.h"

#include <QKeyEvent>
#include <QtTest>

namespace {

QString savedKey(int appId)
{
    const JSON table(readEdbFile(shortcutConfigPath(), true));
    const JSON list = table.get("shortcuts");
    for (int i = 0; i < list.size(); ++i) {
        const JSON entry = list.at(i);
        if (entry.getInt64("val") == appId)
            return entry.getString(QStringLiteral("key"));
    }
    return QStringLiteral("<absent>");
}

void press(QWidget* input, int key, Qt::KeyboardModifiers modifiers, quint32 nativeKey)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, 0, nativeKey, 0);
    QApplication::sendEvent(input, &event);
}

} // namespace

// The page's hotkey field under a real X server, where hotkeys register.
class TestSettingsHotkey final : public QObject
{
    Q_OBJECT

private slots:
    void hotkeyChangeIsRegisteredAndSaved()
    {
        AppShortcut* hotkey = AppShortcut::create(QuickSearchWindow::appId, qApp,
                                                  QKeySequence(QStringLiteral("Ctrl+Space")), 0);
        QVERIFY(hotkey->isRegistered());
        QuickSearchWindow window;
        auto* content = new BaseWidget;
        new SearchSettingsPage(&window, content);
        auto* view = content->findChild<ShortcutView*>(QStringLiteral("shortcut"));
        QVERIFY(view);
        QCOMPARE(view->input()->text(), QStringLiteral("Ctrl+Space"));

        press(view->input(), Qt::Key_Control, Qt::ControlModifier, 0);
        press(view->input(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, 0x6b);
        QCOMPARE(hotkey->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+K")));
        QVERIFY(hotkey->isRegistered());
        QCOMPARE(savedKey(QuickSearchWindow::appId), QStringLiteral("Ctrl+Alt+K"));
        delete content;
        delete hotkey;
    }
};

BRIMLET_TEST_MAIN(TestSettingsHotkey)
#include "tst_settingshotkey.moc"
