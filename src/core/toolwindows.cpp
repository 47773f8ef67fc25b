#include "core/toolwindows.h"

QPointer<QWidget> quickSearchWindow;
QPointer<QWidget> clipboardWindow;
qint64 quickSearchShownAt = 0;
qint64 quickSearchHiddenAt = 0;
qint64 clipboardShownAt = 0;
qint64 clipboardHiddenAt = 0;
qint64 searchFocusGrabAt = 0;
