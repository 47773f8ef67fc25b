#include "support/gallery.h"

#include "core/theme.h"
#include "core/translations.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <QWidget>

void ensureResourcesRegistered();

namespace testsupport {

int runGallery(int argc, char* argv[], const std::function<QWidget*(bool dark)>& build)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    ensureResourcesRegistered();
    loadFallbackLanguageTable(QStringLiteral(":res/lang/lang_en.json"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption darkOption(QStringLiteral("dark"), QStringLiteral("Dark theme."));
    const QCommandLineOption outOption(QStringLiteral("out"),
                                       QStringLiteral("Save a picture of the window and quit."),
                                       QStringLiteral("file"));
    parser.addOption(darkOption);
    parser.addOption(outOption);
    parser.process(app);

    const bool dark = parser.isSet(darkOption);
    loadThemeStyleSheet(dark);
    QWidget* window = build(dark);
    if (!window)
        return 1;
    window->show();

    if (parser.isSet(outOption)) {
        const QString out = parser.value(outOption);
        // Time for the first paints (theme restyling) and the animations' first frames.
        QTimer::singleShot(600, window, [window, out] {
            const bool saved = window->grab().save(out);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    const int code = app.exec();
    delete window;
    return code;
}

} // namespace testsupport
