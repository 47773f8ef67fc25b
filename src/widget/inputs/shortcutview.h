#pragma once

#include "widget/containers/basewidget.h"

#include <QKeySequence>

#include <functional>

class BaseLabel;
class BaseLineInput;
class QKeyEvent;

// The hotkey editor of the settings pages: a caption and a read-only field
// that records the key combination pressed while it has the focus. A plain
// key is recorded with Ctrl+Shift, a function key may stand alone; Space or
// Backspace alone clears the combination; modifiers alone record nothing.
class ShortcutView final : public BaseWidget
{
    Q_OBJECT

public:
    // Told of every new combination before it is announced; answering false
    // refuses it, and the view keeps the combination it had.
    using ChangeCallback =
        std::function<bool(const QKeySequence& oldKey, const QKeySequence& newKey)>;

    Q_INVOKABLE explicit ShortcutView(QWidget* parent = nullptr);
    ~ShortcutView() override;

    QKeySequence keySequence() const { return m_keySequence; }
    // The native key code of the last key recorded (or set).
    uint nativeKey() const { return m_nativeKey; }
    BaseLabel* label() const { return m_label; }
    BaseLineInput* input() const { return m_input; }

    ChangeCallback changeCallback;

Q_SIGNALS:
    void change(const QKeySequence& oldKey, const QKeySequence& newKey);

public Q_SLOTS:
    void setKeySequence(const QKeySequence& key);
    void setNativeKey(uint nativeKey) { m_nativeKey = nativeKey; }
    void setText(const QString& text);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void capture(const QKeyEvent* e);

    BaseLabel* m_label;
    QKeySequence m_keySequence;
    BaseLineInput* m_input;
    uint m_nativeKey = 0;
};

// Binds `view` to the global hotkey of `appId`: the view shows it, and every
// combination recorded is registered at once and saved with the shortcut
// table. A combination the display server refuses is not taken: the hotkey
// keeps its old one and the user is told. Nothing happens without a view or
// without a hotkey for the app.
void bindShortcutView(ShortcutView* view, int appId);
