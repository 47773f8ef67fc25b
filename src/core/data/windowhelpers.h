#pragma once

#include <QtGlobal>

class QWidget;

// Shows and raises a window; with `fit` keeps it on a screen, with
// `activate` asks the window system to activate it.
void showWindow(QWidget* window, bool fit = false, bool activate = false);

// For a popup that hides when it loses the activation: takes the activation
// back once a dialog over it has closed. Window managers hand it to another
// window when the dialog goes, and the popup, no longer active, would never
// see the deactivation that hides it. The request follows the dialog's
// unmapping, so that it comes after that hand-over; a popup hidden
// meanwhile stays hidden. `shownAt`, the popup's guard against the events
// of its own appearance, starts again.
void reactivateAfterDialog(QWidget* window, qint64& shownAt);
