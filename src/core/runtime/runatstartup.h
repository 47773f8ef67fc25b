#pragma once

// Makes the program start with the desktop session (`on`) or not: an autostart
// entry that starts this program file with "--mode=startup". Nothing is
// written when the entry already says so. True when it is as asked afterwards,
// false when the change was refused. The second argument is not read.
bool setRunAtStartup(bool on, bool = false);
