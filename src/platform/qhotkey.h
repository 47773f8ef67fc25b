#pragma once

#include <QKeySequence>
#include <QObject>

namespace platform {
class HotkeyBackend;
}

// A system-wide hotkey: the key sequence is registered with the display server
// and `activated` is emitted on the GUI thread whenever it is pressed, whichever
// window has the focus. On X11 the key is grabbed on the root window; without
// an X server (offscreen, Wayland) registering fails and the hotkey only holds
// its key sequence.
class QHotkey : public QObject
{
    Q_OBJECT

public:
    // What the X11 backend grabbed: the key code and the modifier mask, kept so
    // that the hotkey can be released even after the keyboard mapping changed.
    struct NativeShortcut
    {
        quint32 key = 0;
        quint32 modifier = 0;
        bool isValid() const { return key != 0; }
        bool operator==(const NativeShortcut& other) const
        {
            return key == other.key && modifier == other.modifier;
        }
    };

    explicit QHotkey(QObject* parent = nullptr);
    QHotkey(const QKeySequence& shortcut, bool autoRegister, QObject* parent = nullptr);
    ~QHotkey() override;

    QKeySequence shortcut() const { return m_shortcut; }
    bool isRegistered() const { return m_registered; }
    NativeShortcut currentNativeShortcut() const { return m_native; }

    // Whether the window a press shows is typed into at once: the keys typed
    // right after a press are then kept for it (see keyboardhold.h).
    bool keepsTypedKeys() const { return m_keepsTypedKeys; }
    void setKeepsTypedKeys(bool keeps);

    // Whether global hotkeys can be registered in this session at all.
    static bool isPlatformSupported();

public slots:
    // Replaces the key sequence; a registered hotkey is released first. With
    // `autoRegister` the new sequence is registered at once and the result is
    // whether that worked; without, the result is true.
    bool setShortcut(const QKeySequence& shortcut, bool autoRegister = false);
    bool resetShortcut();
    bool setRegistered(bool registered);

signals:
    void activated();
    void released();
    void registeredChanged(bool registered);

private:
    friend class platform::HotkeyBackend;

    bool registerShortcut();
    bool unregisterShortcut();

    QKeySequence m_shortcut;
    NativeShortcut m_native;
    bool m_registered = false;
    bool m_keepsTypedKeys = false;
};

namespace platform {

// The X11 form of a key combination: the key symbol and the core modifier mask
// of the first key of `sequence`; key symbol 0 when Qt's key has no X11 form.
struct X11KeyCombination
{
    quint32 keysym = 0;
    quint32 modifiers = 0;
};
X11KeyCombination x11KeyCombination(const QKeySequence& sequence);

} // namespace platform
