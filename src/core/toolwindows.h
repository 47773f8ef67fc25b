#pragma once

#include <QPointer>
#include <QWidget>

// The two pop-up tool windows reach each other through these, never through
// an include: the quick search window and the clipboard history live in
// libraries side by side. Each window sets its own pointer as it is built.
extern QPointer<QWidget> quickSearchWindow;
extern QPointer<QWidget> clipboardWindow;

// When each was last shown and hidden (ms since the epoch; 0 before).
extern qint64 quickSearchShownAt;
extern qint64 quickSearchHiddenAt;
extern qint64 clipboardShownAt;
extern qint64 clipboardHiddenAt;

// The last time either window gave its search box the focus by itself on a
// mouse or activation event: one stamp for both, so that they do not take
// the focus from each other in turn.
extern qint64 searchFocusGrabAt;
