#pragma once

#include "core/data/globals.h"
#include "core/style/theme.h"

#include <QApplication>
#include <QPalette>
#include <QtTest>

namespace testsupport {

// Loads the light or the dark theme (style sheet and palette) for the life
// of the object, then leaves the application without a style sheet, in the
// light theme, with the palette it had before. Tests that use it link
// brimlet_core.
class ScopedTheme final
{
public:
    explicit ScopedTheme(bool dark) : m_palette(QApplication::palette())
    {
        loadThemeStyleSheet(dark);
    }
    ~ScopedTheme()
    {
        darkTheme = false;
        qApp->setStyleSheet(QString());
        QApplication::setPalette(m_palette);
    }

    ScopedTheme(const ScopedTheme&) = delete;
    ScopedTheme& operator=(const ScopedTheme&) = delete;

private:
    QPalette m_palette;
};

// The rows of a test about drawing in either theme: "builtDark" is the theme
// a window is made in, "shownDark" the one it is shown in.
inline void addThemeChangeRows()
{
    QTest::addColumn<bool>("builtDark");
    QTest::addColumn<bool>("shownDark");
    QTest::newRow("light") << false << false;
    QTest::newRow("dark") << true << true;
    QTest::newRow("built light, then dark") << false << true;
    QTest::newRow("built dark, then light") << true << false;
}

// The rows of a test about a window that is hidden when the theme changes:
// made in the theme "builtDark" and switched to the other one before it is
// shown, either never shown before or shown and hidden again.
inline void addHiddenSwitchRows()
{
    QTest::addColumn<bool>("builtDark");
    QTest::addColumn<bool>("shownBefore");
    QTest::newRow("built dark, first shown light") << true << false;
    QTest::newRow("built light, first shown dark") << false << false;
    QTest::newRow("shown dark, hidden, shown light") << true << true;
    QTest::newRow("shown light, hidden, shown dark") << false << true;
}

} // namespace testsupport
