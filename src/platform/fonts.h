#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The program's texts include Chinese, which the desktop's default font may
// not cover: the application font is a CJK-capable family when one is
// installed.

// Candidate families, most preferred first.
QStringList cjkFamilyPreferences();

// The first preferred family that some installed family contains (ignoring
// case), whatever the installed list's order; empty when none is installed.
QString chooseCjkFamily(const QStringList& installed);

// The installed families that can write Simplified Chinese.
QStringList installedCjkFamilies();

} // namespace platform
