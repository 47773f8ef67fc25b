#pragma once

#include <QPalette>
#include <QString>

// The application palette of the light or the dark appearance.
QPalette themePalette(bool dark);

// The application style sheet of the light or the dark appearance, from the
// theme resources, with its units converted.
QString themeStyleSheet(bool dark);

// Makes `dark` the active appearance: sets darkTheme, the application palette
// and the application style sheet.
void loadThemeStyleSheet(bool dark);

// Follows the desktop's light/dark preference: reloads the theme only when the
// answer differs from the active appearance.
void applySystemTheme();

// From now on, a switch of the desktop between light and dark runs
// applySystemTheme() while the theme follows the system (themeMode 0).
void followSystemTheme();
