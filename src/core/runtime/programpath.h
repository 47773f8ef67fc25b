#pragma once

#include <QString>

// The program users start, for entries that start us (autostart, URL scheme,
// shortcuts), restarts and updates: the "brimlet" beside this executable
// when there is one (it hands a later start over or starts this one), else
// this executable.
QString programFilePath();
