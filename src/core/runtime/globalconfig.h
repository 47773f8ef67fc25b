#pragma once

#include <QString>

class SVG;

// Drawn for apps without an icon of their own; made by initGlobalConfig.
extern SVG* defaultAppIcon;

// Start-up of the core, once, on the GUI thread, after the application object
// exists and its names are set: restores the configuration from its backup
// when the file is missing or does not decode, reads every key into the
// application globals, applies the theme, chooses the language tables and
// Qt's translation, stamps first-run and build times, saves, and loads the
// global hotkeys.
void initGlobalConfig();

// Writes globalConfig and refreshes the backup from the written file once it
// read back whole; a failure of either is logged. A failed write leaves the
// file and the backup as they were.
void saveGlobalConfig();

// Steps of initGlobalConfig that depend on the desktop, callable on their own.

// Mode 0 follows the desktop's light/dark preference, 2 is dark, anything
// else light.
void applyThemeMode(int mode);

// Sets localeName and languageCode from a locale name ("zh_CN"), loads the
// language tables of that locale (English when it has none) and installs
// Qt's own translation when one exists for it.
void chooseLanguage(const QString& locale);

// Time stamps of the global configuration: milliseconds since the epoch
// divided by 1,000,000.
qint64 globalConfigTimeStamp();
