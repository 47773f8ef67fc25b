#pragma once

class QWidget;

// Shows and raises a window; with `fit` keeps it on a screen, with
// `activate` asks the window system to activate it.
void showWindow(QWidget* window, bool fit = false, bool activate = false);
