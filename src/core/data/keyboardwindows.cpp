#include "core/data/keyboardwindows.h"

KeyboardWindow quickSearchWindow;
KeyboardWindow clipboardWindow;
qint64 lastFocusGrab = 0;
