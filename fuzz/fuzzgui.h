#pragma once

#include "fuzzsupport.h"

#include <QApplication>
#include <QLabel>

namespace fuzz {

// The one QApplication of the process, on the offscreen platform.
inline void makeApplication()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "96");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    Q_UNUSED(app);
    // What Qt sets up on first use (the font configuration, the style) is
    // set up here, before the leak checks of the first input.
    QLabel warm(QStringLiteral("<b>warm</b> up"));
    warm.setStyleSheet(QStringLiteral("QLabel{font-size:12px;color:red}"));
    warm.ensurePolished();
    warm.sizeHint();
}

} // namespace fuzz
