#include "platform/qhotkey.h"

#include "platform/activation.h"
#include "platform/hotkeylistener_x11_p.h"
#include "platform/keyboardhold_p.h"
#include "platform/platforminfo_p.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QPointer>
#include <QX11Info>

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>

// Found by argument-dependent lookup from QHash, so beside QHotkey at global scope.
uint qHash(const QHotkey::NativeShortcut& key, uint seed = 0)
{
    return ::qHash(quint64(key.key) << 32 | key.modifier, seed);
}

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcHotkey, "brimlet.hotkey")

// Modifiers that tell hotkeys apart; lock keys and mouse buttons in an event's
// state are ignored.
constexpr quint32 relevantModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

struct KeyPair
{
    int qtKey;
    quint32 keysym;
};

// Qt keys outside Latin-1 that a hotkey may use.
constexpr std::array<KeyPair, 36> specialKeys{{
    {Qt::Key_Escape, XK_Escape},
    {Qt::Key_Tab, XK_Tab},
    {Qt::Key_Backtab, XK_ISO_Left_Tab},
    {Qt::Key_Backspace, XK_BackSpace},
    {Qt::Key_Return, XK_Return},
    {Qt::Key_Enter, XK_KP_Enter},
    {Qt::Key_Insert, XK_Insert},
    {Qt::Key_Delete, XK_Delete},
    {Qt::Key_Pause, XK_Pause},
    {Qt::Key_Print, XK_Print},
    {Qt::Key_SysReq, XK_Sys_Req},
    {Qt::Key_Clear, XK_Clear},
    {Qt::Key_Home, XK_Home},
    {Qt::Key_End, XK_End},
    {Qt::Key_Left, XK_Left},
    {Qt::Key_Up, XK_Up},
    {Qt::Key_Right, XK_Right},
    {Qt::Key_Down, XK_Down},
    {Qt::Key_PageUp, XK_Prior},
    {Qt::Key_PageDown, XK_Next},
    {Qt::Key_CapsLock, XK_Caps_Lock},
    {Qt::Key_NumLock, XK_Num_Lock},
    {Qt::Key_ScrollLock, XK_Scroll_Lock},
    {Qt::Key_Menu, XK_Menu},
    {Qt::Key_Help, XK_Help},
    {Qt::Key_VolumeDown, XF86XK_AudioLowerVolume},
    {Qt::Key_VolumeMute, XF86XK_AudioMute},
    {Qt::Key_VolumeUp, XF86XK_AudioRaiseVolume},
    {Qt::Key_MediaPlay, XF86XK_AudioPlay},
    {Qt::Key_MediaStop, XF86XK_AudioStop},
    {Qt::Key_MediaPrevious, XF86XK_AudioPrev},
    {Qt::Key_MediaNext, XF86XK_AudioNext},
    {Qt::Key_MediaPause, XF86XK_AudioPause},
    {Qt::Key_Calculator, XF86XK_Calculator},
    {Qt::Key_Search, XF86XK_Search},
    {Qt::Key_Explorer, XF86XK_MyComputer},
}};

quint32 keysymOf(int key, bool keypad)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return XK_F1 + quint32(key - Qt::Key_F1);
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_KP_0 + quint32(key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + quint32(key - Qt::Key_A);
    // Latin-1 keys have the key symbol of the same value.
    if (key >= Qt::Key_Space && key <= Qt::Key_ydiaeresis)
        return quint32(key);
    const auto it = std::find_if(specialKeys.begin(), specialKeys.end(),
                                 [key](const KeyPair& pair) { return pair.qtKey == key; });
    return it == specialKeys.end() ? 0 : it->keysym;
}

} // namespace

// The grabs of this process, shared by all hotkeys: one X11 grab per key
// combination, however many hotkeys hold it. The grabs belong to the
// listener's X connection, whose thread hands the presses to the GUI thread
// (see hotkeylistener_x11_p.h for why).
class HotkeyBackend final
{
public:
    static HotkeyBackend& instance()
    {
        static HotkeyBackend backend;
        return backend;
    }

    static Display* display() { return isX11() ? QX11Info::display() : nullptr; }

    bool add(QHotkey* hotkey, QHotkey::NativeShortcut native)
    {
        Grab& grab = m_grabs[native];
        if (grab.holders.isEmpty() && !this->grab(native, grab)) {
            m_grabs.remove(native);
            return false;
        }
        grab.holders.append(hotkey);
        updateHolds(native);
        return true;
    }

    void remove(QHotkey* hotkey, QHotkey::NativeShortcut native)
    {
        auto it = m_grabs.find(native);
        if (it == m_grabs.end())
            return;
        it->holders.removeAll(hotkey);
        if (it->holders.isEmpty()) {
            if (x11::HotkeyListener* listener = m_listener)
                listener->ungrab(native.key, native.modifier, it->modifierSets);
            m_grabs.erase(it);
            return;
        }
        updateHolds(native);
    }

    // A combination's presses keep the keys typed after them when one of
    // its hotkeys wants that.
    void updateHolds(QHotkey::NativeShortcut native)
    {
        const auto it = m_grabs.constFind(native);
        if (it == m_grabs.constEnd() || !m_listener)
            return;
        m_listener->setHolds(native.key, native.modifier, keeps(it->holders));
    }

private:
    struct Grab
    {
        QList<QHotkey*> holders;
        QList<quint32> modifierSets; // as grabbed, NumLock's mask of then included
    };

    HotkeyBackend() = default;

    static bool keeps(const QList<QHotkey*>& holders)
    {
        return std::any_of(holders.cbegin(), holders.cend(),
                           [](const QHotkey* hotkey) { return hotkey->keepsTypedKeys(); });
    }

    // The listener, told where to send the presses, on first use.
    x11::HotkeyListener* listener()
    {
        if (m_listener || !QCoreApplication::instance())
            return m_listener;
        m_listener = x11::hotkeyListener();
        if (!m_listener)
            return nullptr;
        m_listener->setRelevantModifiers(relevantModifiers);
        // Queued to the GUI thread; the context goes with the application,
        // and the listener then stops calling.
        auto* context = new QObject(QCoreApplication::instance());
        x11::HotkeyListener* const listener = m_listener;
        QObject::connect(context, &QObject::destroyed,
                         [listener] { listener->setHandler(nullptr); });
        listener->setHandler([this, context](const x11::HotkeyListener::HotkeyEvent& event) {
            QMetaObject::invokeMethod(
                context, [this, event] { dispatch(event); }, Qt::QueuedConnection);
        });
        followFocus(*listener);
        return m_listener;
    }

    void dispatch(const x11::HotkeyListener::HotkeyEvent& event)
    {
        const QHotkey::NativeShortcut native{event.keycode, event.state & relevantModifiers};
        const auto it = m_grabs.constFind(native);
        // A slot may change the hotkeys; emit to those that still hold the grab.
        QList<QPointer<QHotkey>> holders;
        if (it != m_grabs.constEnd())
            holders = QList<QPointer<QHotkey>>(it->holders.cbegin(), it->holders.cend());
        const auto emitAll = [&holders](bool release) {
            for (const QPointer<QHotkey>& hotkey : qAsConst(holders)) {
                if (!hotkey || !hotkey->isRegistered())
                    continue;
                if (release)
                    emit hotkey->released();
                else
                    emit hotkey->activated();
            }
        };
        if (event.release) {
            emitAll(true);
            return;
        }
        // The press is the user's action: a window the hotkey shows may take
        // the focus as of its time.
        noteUserEventTime(event.time);
        runHotkeyPress(*m_listener, event.press, [&emitAll] { emitAll(false); });
    }

    quint32 numLockMask(Display* display) const
    {
        const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
        XModifierKeymap* map = XGetModifierMapping(display);
        quint32 mask = 0;
        if (map && numLock != 0) {
            for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
                for (int i = 0; i < map->max_keypermod; ++i) {
                    if (map->modifiermap[modifier * map->max_keypermod + i] == numLock) {
                        mask = 1u << modifier;
                        break;
                    }
                }
            }
        }
        if (map)
            XFreeModifiermap(map);
        return mask ? mask : Mod2Mask;
    }

    // The combination also with NumLock and CapsLock on, which X11 reports as
    // modifiers of their own.
    QList<quint32> lockVariants(Display* display, quint32 modifiers) const
    {
        const quint32 numLock = numLockMask(display);
        return {modifiers, modifiers | LockMask, modifiers | numLock,
                modifiers | LockMask | numLock};
    }

    bool grab(QHotkey::NativeShortcut native, Grab& entry)
    {
        Display* x = display();
        x11::HotkeyListener* hotkeys = x ? listener() : nullptr;
        if (!hotkeys)
            return false;
        entry.modifierSets = lockVariants(x, native.modifier);
        if (hotkeys->grab(native.key, native.modifier, entry.modifierSets, false))
            return true;
        qCWarning(lcHotkey) << "key" << native.key << "with modifiers" << native.modifier
                            << "is taken by another program";
        return false;
    }

    QHash<QHotkey::NativeShortcut, Grab> m_grabs;
    x11::HotkeyListener* m_listener = nullptr;
};

X11KeyCombination x11KeyCombination(const QKeySequence& sequence)
{
    if (sequence.isEmpty())
        return {};
    const int combined = sequence[0];
    const int key = combined & ~int(Qt::KeyboardModifierMask);
    const auto qtModifiers = Qt::KeyboardModifiers(combined & int(Qt::KeyboardModifierMask));
    X11KeyCombination result;
    result.keysym = keysymOf(key, qtModifiers & Qt::KeypadModifier);
    if (qtModifiers & Qt::ShiftModifier)
        result.modifiers |= ShiftMask;
    if (qtModifiers & Qt::ControlModifier)
        result.modifiers |= ControlMask;
    if (qtModifiers & Qt::AltModifier)
        result.modifiers |= Mod1Mask;
    if (qtModifiers & Qt::MetaModifier)
        result.modifiers |= Mod4Mask;
    return result;
}

} // namespace platform

using platform::HotkeyBackend;
using platform::lcHotkey;
using platform::X11KeyCombination;
using platform::x11KeyCombination;

QHotkey::QHotkey(QObject* parent) : QObject(parent) {}

QHotkey::QHotkey(const QKeySequence& shortcut, bool autoRegister, QObject* parent) : QObject(parent)
{
    setShortcut(shortcut, autoRegister);
}

QHotkey::~QHotkey()
{
    if (m_registered)
        unregisterShortcut();
}

void QHotkey::setKeepsTypedKeys(bool keeps)
{
    m_keepsTypedKeys = keeps;
    if (m_native.isValid())
        HotkeyBackend::instance().updateHolds(m_native);
}

bool QHotkey::isPlatformSupported()
{
    return HotkeyBackend::display() != nullptr;
}

bool QHotkey::setShortcut(const QKeySequence& shortcut, bool autoRegister)
{
    if (m_registered)
        unregisterShortcut();
    m_shortcut = shortcut;
    return autoRegister ? setRegistered(true) : true;
}

bool QHotkey::resetShortcut()
{
    return setShortcut(QKeySequence(), false);
}

bool QHotkey::setRegistered(bool registered)
{
    if (registered == m_registered)
        return true;
    return registered ? registerShortcut() : unregisterShortcut();
}

bool QHotkey::registerShortcut()
{
    if (m_shortcut.isEmpty())
        return false;
    Display* display = HotkeyBackend::display();
    if (!display) {
        qCDebug(lcHotkey) << "no X11 display: hotkey" << m_shortcut.toString() << "not registered";
        return false;
    }
    const X11KeyCombination combination = x11KeyCombination(m_shortcut);
    const quint32 keycode = combination.keysym ? XKeysymToKeycode(display, combination.keysym) : 0;
    if (keycode == 0) {
        qCWarning(lcHotkey) << "hotkey" << m_shortcut.toString() << "has no key on this keyboard";
        return false;
    }
    const NativeShortcut native{keycode, combination.modifiers};
    if (!HotkeyBackend::instance().add(this, native))
        return false;
    m_native = native;
    m_registered = true;
    emit registeredChanged(true);
    return true;
}

bool QHotkey::unregisterShortcut()
{
    if (m_native.isValid())
        HotkeyBackend::instance().remove(this, m_native);
    m_native = {};
    const bool was = m_registered;
    m_registered = false;
    if (was)
        emit registeredChanged(false);
    return true;
}
