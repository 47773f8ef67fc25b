#pragma once

#include "platform/qhotkey.h"

#include <QList>
#include <QString>

// A global hotkey that starts a tool: pressing it calls startAppById with the
// main window, the app id and the hotkey launch source. Adds no meta-object
// of its own to the hotkey's.
class AppShortcut final : public QHotkey
{
public:
    ~AppShortcut() override;

    // Makes a hotkey for `appId`, adds it to appShortcuts and, when `key` is
    // not empty, registers it at once (a refused key stays in the table).
    static AppShortcut* create(int appId, QObject* parent, const QKeySequence& key, int nativeKey);
    // The same with the key read as QKeySequence::NativeText.
    static AppShortcut* create(int appId, QObject* parent, const QString& key, int nativeKey);

    // The catalogue name of the tool of an app hotkey; empty otherwise.
    QString appName() const;

    // The native key code the shortcut editor captured; saved, not registered.
    quint32 nativeKey = 0;
    // 0: an app hotkey, the only kind that is loaded or acted on.
    int type = 0;
    int appId = 0;
    // Carried from the table and written back.
    int ext = 0;

private:
    explicit AppShortcut(QObject* parent);
    void onActivated();
};

// Whether the window of `appId` is typed into right after its hotkey: the
// keys typed before it has the keyboard are kept for it.
bool typedIntoAtOnce(int appId);

// Every hotkey, in creation order. A hotkey removes itself when deleted.
extern QList<AppShortcut*> appShortcuts;

// The first app hotkey of `appId`, or null.
AppShortcut* findAppShortcut(int appId);

// Reads the shortcut table, makes its hotkeys and the missing defaults
// (1002 Ctrl+Space, 1003 Ctrl+`, 1004 F1). Defaults are not saved here.
void loadShortcuts();
// Writes every hotkey to the shortcut table; a failed write is logged and
// leaves the old file.
void saveShortcuts();
