#pragma once

#include <QString>
#include <QStringList>

// Chinese text needs a font with Chinese glyphs, which the desktop's default
// font may lack: without one the texts of the Chinese language table and
// Chinese names show as empty boxes. The program's font is the first of these
// families that is installed.

// Families of Chinese fonts, the preferred first.
QStringList chineseFontFamilies();

// The first of `preferred` that `installed` holds (case aside), else empty.
QString firstInstalledFamily(const QStringList& preferred, const QStringList& installed);

// The first of chineseFontFamilies() installed for Simplified Chinese, else an
// empty string. Needs the application object.
QString chineseFontFamily();
