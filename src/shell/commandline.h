#pragma once

#include <QString>

// The command line, joined into one text with single blanks (program first).
// Options are found anywhere in it, so they also work inside a "brimlet:"
// URL handed over by the desktop.

// The value after `key` in `args`: up to the next blank, or a stretch in
// double quotes (the quotes themselves are dropped; a quote left open runs
// to the end). A key without a final "=" skips one separator. Empty when
// `key` is absent.
QString argValue(const QString& args, const QString& key);

// Acts on "--appid=<encoded id>" (opens that tool; the main window is left
// alone) and "-secondary=1" (shows the main window). True when a tool was
// opened. Runs for the program's own command line and for every message a
// later start sends; `instanceId` is not used.
bool handleCommandLine(quint32 instanceId, const QString& args);
