#pragma once

#include <QString>

class QSystemTrayIcon;
class QWidget;

// Steps of the primary instance's start, in the order main runs them.

// Makes this program the handler of "brimlet:" URLs (its desktop entry and
// the default in mimeapps.list); failures are logged, never fatal.
void registerUrlScheme();

// The application font: a CJK-capable family when one is installed.
void applyApplicationFont();

// An install that the updater left unfinished (it was killed, or the machine
// went down) completed or undone, before anything of the installation is
// used. True when that moved files of the installation: the program running
// is then not the one installed, and must start again. An installation that
// is the administrator's is recovered by its own updater run as
// administrator; when that cannot be done `*unfinished` is set, and the
// program must not run on what the install left. An install that still runs
// is waited for at most `waitMs` (negative: 30 s, or the environment's
// BRIMLET_INSTALL_WAIT_MS); when it has not ended by then `*unfinished` is
// set too.
bool recoverInterruptedUpdate(bool* unfinished = nullptr, int waitMs = -1);

// For an install left unfinished: the "Update Failed" dialog, and on Retry
// the recovery once more (`waitMs` as above), until it is done (true: start
// again) or the user stops (false: the program ends).
bool retryInterruptedUpdate(int waitMs = -1);

// A downloaded update waiting in the data folder's "update": handed to the
// updater when complete (true: the program must end now); an incomplete or
// mismatched one is deleted.
bool handlePendingUpdate();

// Whether the start is the one at login ("--mode=startup"), which the user
// did not ask for by hand.
bool isLoginStart(const QString& args);

// Whether the main window shows at start: not with "--mode=startup", unless
// no system tray could take the icon (the program must stay reachable).
bool showMainWindowAtStart(const QString& args, bool trayAvailable);

// Sizes the main window (the saved geometry, else the default size centred).
void placeMainWindow(QWidget* window);

// Starts `program` again with "--mode=reboot" after the old process let go.
void restartProgram(const QString& program);
