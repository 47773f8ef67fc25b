#include "widget/inputs/shortcutview.h"

#include "core/data/translations.h"
#include "core/runtime/appshortcut.h"
#include "core/style/stylesheet.h"
#include "widget/display/toaster.h"
#include "widget/inputs/baselineinput.h"
#include "widget/layouts/hlayout.h"
#include "widget/text/baselabel.h"

#include <QKeyEvent>
#include <QPointer>

namespace {

constexpr Qt::KeyboardModifiers heldModifiers =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier | Qt::AltModifier;

// The X11 keyboard reports the Windows key as Super; it is the Meta modifier.
bool isMetaKey(int key)
{
    return key == Qt::Key_Meta || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

bool isModifierKey(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt ||
           key == Qt::Key_AltGr || isMetaKey(key);
}

// NumLock and CapsLock pressed while the field has the keyboard only switch
// the lock: the hotkey fires with the lock on or off alike.
bool isLockKey(int key)
{
    return key == Qt::Key_NumLock || key == Qt::Key_CapsLock || key == Qt::Key_ScrollLock;
}

QString shownText(const QKeySequence& key)
{
    return key.count() > 0 ? key.toString(QKeySequence::PortableText) : ::tr("None");
}

} // namespace

ShortcutView::ShortcutView(QWidget* parent) : BaseWidget(parent)
{
    setObjectName(QStringLiteral("ShortcutView"));
    auto* layout = new HLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_label = new BaseLabel(this);
    m_label->setAlignment(Qt::AlignVCenter);
    m_input = new BaseLineInput(this);
    applyStyleSheet(m_input, QStringLiteral("padding:8px"));
    m_input->setReadOnly(true);
    layout->addWidget(m_label, 0);
    layout->addWidget(m_input, 1);

    m_input->installEventFilter(this);
    setFocusPolicy(Qt::ClickFocus);
    m_input->setFocusPolicy(Qt::ClickFocus);
}

ShortcutView::~ShortcutView() = default;

void ShortcutView::setKeySequence(const QKeySequence& key)
{
    if (key == m_keySequence)
        return;
    const QKeySequence old = m_keySequence;
    const QString oldText = m_input->text();
    m_keySequence = key;
    m_input->setText(shownText(key));
    if (changeCallback && !changeCallback(old, key)) {
        m_keySequence = old;
        m_input->setText(oldText);
        return;
    }
    emit change(old, key);
}

void ShortcutView::setText(const QString& text)
{
    m_label->setText(text);
}

bool ShortcutView::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
        e->accept();
    return BaseWidget::event(e);
}

bool ShortcutView::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_input && e->type() == QEvent::KeyPress)
        capture(static_cast<QKeyEvent*>(e));
    // The read-only field ignores the typing itself.
    return BaseWidget::eventFilter(watched, e);
}

void ShortcutView::capture(const QKeyEvent* e)
{
    const int key = e->key();
    // A modifier on its own records nothing. Re-combined with the last key
    // it would register another hotkey at every press of Ctrl or Alt, and
    // the bound hotkey, pressed while the field has the keyboard, would be
    // let go by its own first modifier and so never fire.
    if (key == 0 || isModifierKey(key) || isLockKey(key))
        return;
    m_nativeKey = e->nativeVirtualKey();
    const Qt::KeyboardModifiers held = e->modifiers() & heldModifiers;
    if ((key == Qt::Key_Space || key == Qt::Key_Backspace) && held == Qt::NoModifier) {
        setKeySequence(QKeySequence());
        return;
    }

    QString prefix;
    if (held & Qt::ControlModifier)
        prefix += QLatin1String("ctrl+");
    if (held & Qt::ShiftModifier)
        prefix += QLatin1String("shift+");
    if (held & Qt::MetaModifier)
        prefix += QLatin1String("meta+");
    if (held & Qt::AltModifier)
        prefix += QLatin1String("alt+");
    if (prefix.isEmpty() && (key < Qt::Key_F1 || key > Qt::Key_F35))
        prefix = QStringLiteral("ctrl+shift+");

    const QString text = prefix + QKeySequence(key).toString(QKeySequence::PortableText);
    setKeySequence(QKeySequence(text, QKeySequence::NativeText));
}

void bindShortcutView(ShortcutView* view, int appId)
{
    if (!view)
        return;
    AppShortcut* hotkey = findAppShortcut(appId);
    if (!hotkey)
        return;
    view->setKeySequence(hotkey->shortcut());
    const QPointer<AppShortcut> bound(hotkey);
    view->changeCallback = [view, bound](const QKeySequence& oldKey, const QKeySequence& newKey) {
        if (!bound)
            return true;
        const quint32 oldNative = bound->nativeKey;
        bound->nativeKey = view->nativeKey();
        const bool registered = bound->setShortcut(newKey, true);
        // Where no hotkey can be registered at all (no X server) the table
        // still keeps the choice; an empty one registers nothing anyway.
        if (!registered && !newKey.isEmpty() && QHotkey::isPlatformSupported()) {
            bound->nativeKey = oldNative;
            bound->setShortcut(oldKey, true);
            Toaster::make(QStringLiteral("%1: %2 (%3)")
                              .arg(newKey.toString(QKeySequence::NativeText),
                                   ::tr("Operation Failed"), ::tr("tip_hotkey_unavailable")),
                          view->window());
            return false;
        }
        saveShortcuts();
        return true;
    };
}
