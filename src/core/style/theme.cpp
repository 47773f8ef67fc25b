#include "core/style/theme.h"

#include "core/data/desktop.h"
#include "core/data/fileio.h"
#include "core/data/globals.h"
#include "core/style/stylesheet.h"
#include "platform/systemtheme.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>

namespace {

QString joinSheets(const QStringList& paths)
{
    QString text;
    for (const QString& path : paths) {
        const QString sheet = readTextFile(path);
        if (sheet.isEmpty())
            continue;
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        text += sheet;
    }
    return text;
}

} // namespace

QPalette themePalette(bool dark)
{
    // Start from the style's own palette so that the result does not depend on
    // the theme that was active before.
    QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    QPalette palette = app ? QApplication::style()->standardPalette() : QPalette();

    const QColor background = dark ? QColor(0x12, 0x12, 0x12) : QColor(Qt::white);
    const QColor foreground = dark ? QColor(Qt::white) : QColor(Qt::black);
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::AlternateBase, QPalette::Button})
        palette.setColor(role, background);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                     QPalette::ToolTipBase, QPalette::ToolTipText})
        palette.setColor(role, foreground);
    palette.setColor(QPalette::Base, dark ? QColor(0x2b, 0x2b, 0x2b) : QColor(0xfd, 0xfd, 0xfd));
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Link, dark ? QColor(0x00, 0x78, 0xd7) : QColor(0x00, 0x78, 0xd4));
    palette.setColor(QPalette::Highlight, QColor(0x00, 0x78, 0xd7));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    const QColor disabled(0x80, 0x80, 0x80);
    for (QPalette::ColorRole role :
         {QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

QString themeStyleSheet(bool dark)
{
    QStringList paths;
    if (dark) {
        paths << QStringLiteral(":res/qss/tiny_dark.qss")
              << QStringLiteral(":res/qss/tiny_win_dark.qss");
    } else {
        paths << QStringLiteral(":res/qss/tiny.qss") << QStringLiteral(":res/qss/tiny_win.qss");
        if (isWindows11())
            paths << QStringLiteral(":res/qss/tiny_win11.qss");
    }
    return convertStyleSheetUnits(joinSheets(paths));
}

void loadThemeStyleSheet(bool dark)
{
    darkTheme = dark;
    QApplication::setPalette(themePalette(dark));
    qApp->setStyleSheet(themeStyleSheet(dark));
}

void applySystemTheme()
{
    const bool dark = platform::SystemTheme::instance()->isDark();
    if (dark != darkTheme)
        loadThemeStyleSheet(dark);
}

void followSystemTheme()
{
    // The desktop reports its switches through the theme reader, not as a
    // palette change of the application.
    platform::SystemTheme* theme = platform::SystemTheme::instance();
    static QPointer<platform::SystemTheme> followed;
    if (followed == theme)
        return;
    followed = theme;
    QObject::connect(theme, &platform::SystemTheme::changed, theme, [] {
        if (themeMode == 0)
            applySystemTheme();
    });
}
