#pragma once

#include <QPointer>
#include <QWidget>

// The quick search and the clipboard history pass the keyboard to each
// other: as one hides, it decides from the other's stamps whether the user
// moved to it. Neither library links the other, so both windows and their
// stamps live here. GUI thread only.

struct KeyboardWindow
{
    QPointer<QWidget> window; // set by the window's constructor
    qint64 shownAt = 0;       // ms since the epoch of its last Show
    qint64 hiddenAt = 0;      // of its last Hide; 0 until the first one
};

extern KeyboardWindow quickSearchWindow;
extern KeyboardWindow clipboardWindow;

// When either window last moved the focus into its own input (ms).
extern qint64 lastFocusGrab;
