#include "platform/qhotkey.h"

#include "platform/activation.h"
#include "platform/platforminfo_p.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QPointer>
#include <QX11Info>

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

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

// Set by the error handler while a grab is checked; GUI thread only.
bool grabFailed = false;

int recordGrabError(Display*, XErrorEvent*)
{
    grabFailed = true;
    return 0;
}

} // namespace

// The grabs of this process, shared by all hotkeys: one X11 grab per key
// combination, however many hotkeys hold it, and one native event filter that
// turns the grabbed key presses into `activated`.
class HotkeyBackend final : public QAbstractNativeEventFilter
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
        installFilter();
        QList<QHotkey*>& holders = m_grabs[native];
        if (holders.isEmpty() && !grab(native)) {
            m_grabs.remove(native);
            return false;
        }
        holders.append(hotkey);
        return true;
    }

    void remove(QHotkey* hotkey, QHotkey::NativeShortcut native)
    {
        auto it = m_grabs.find(native);
        if (it == m_grabs.end())
            return;
        it->removeAll(hotkey);
        if (it->isEmpty()) {
            m_grabs.erase(it);
            ungrab(native);
        }
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, long*) override
    {
        if (eventType != "xcb_generic_event_t" || m_grabs.isEmpty())
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const uint8_t type = event->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        const QHotkey::NativeShortcut native{key->detail, key->state & relevantModifiers};
        const auto it = m_grabs.constFind(native);
        if (it == m_grabs.constEnd())
            return false;
        // The press is the user's action: a window the hotkey shows may take
        // the focus as of its time. Qt records it only for its own windows.
        if (type == XCB_KEY_PRESS)
            noteUserEventTime(key->time);
        // A slot may change the hotkeys; emit to those that still hold the grab.
        const QList<QPointer<QHotkey>> holders(it->cbegin(), it->cend());
        for (const QPointer<QHotkey>& hotkey : holders) {
            if (!hotkey || !hotkey->isRegistered())
                continue;
            if (type == XCB_KEY_PRESS)
                emit hotkey->activated();
            else
                emit hotkey->released();
        }
        return false;
    }

private:
    HotkeyBackend() = default;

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

    void installFilter()
    {
        if (m_installed || !QCoreApplication::instance())
            return;
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_installed = true;
    }

    // The combination also with NumLock and CapsLock on, which X11 reports as
    // modifiers of their own.
    QList<quint32> lockVariants(Display* display, quint32 modifiers) const
    {
        const quint32 numLock = numLockMask(display);
        return {modifiers, modifiers | LockMask, modifiers | numLock,
                modifiers | LockMask | numLock};
    }

    bool grab(QHotkey::NativeShortcut native)
    {
        Display* x = display();
        if (!x)
            return false;
        const Window root = QX11Info::appRootWindow();
        // WORKAROUND: X11 reports a refused grab (BadAccess: another client holds
        // the key) asynchronously and Xlib's default handler ends the process;
        // catch it for the length of a round trip instead.
        XSync(x, False);
        grabFailed = false;
        const auto previous = XSetErrorHandler(recordGrabError);
        for (quint32 modifiers : lockVariants(x, native.modifier))
            XGrabKey(x, int(native.key), modifiers, root, True, GrabModeAsync, GrabModeAsync);
        XSync(x, False);
        const bool failed = grabFailed;
        if (failed) {
            for (quint32 modifiers : lockVariants(x, native.modifier))
                XUngrabKey(x, int(native.key), modifiers, root);
            XSync(x, False);
        }
        XSetErrorHandler(previous);
        grabFailed = false;
        if (failed)
            qCWarning(lcHotkey) << "key" << native.key << "with modifiers" << native.modifier
                                << "is taken by another program";
        return !failed;
    }

    void ungrab(QHotkey::NativeShortcut native)
    {
        // At exit the display may already be gone; the server drops the grabs
        // with the connection then.
        Display* x = display();
        if (!x)
            return;
        const Window root = QX11Info::appRootWindow();
        for (quint32 modifiers : lockVariants(x, native.modifier))
            XUngrabKey(x, int(native.key), modifiers, root);
        XFlush(x);
    }

    QHash<QHotkey::NativeShortcut, QList<QHotkey*>> m_grabs;
    bool m_installed = false;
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
