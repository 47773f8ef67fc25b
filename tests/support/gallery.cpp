#include "support/gallery.h"

#include "core/data/translations.h"
#include "core/style/theme.h"
#include "platform/windowlayer.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace testsupport {

namespace {

// Whether a compositor runs within a few seconds (one started just before
// the gallery needs a moment to take its selection).
bool awaitCompositor()
{
    QElapsedTimer clock;
    clock.start();
    while (!platform::hasCompositor()) {
        if (clock.hasExpired(5000))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

void save(const QPixmap& picture, const QString& out)
{
    QCoreApplication::exit(picture.save(out) ? 0 : 1);
}

// The screen with the scene's windows, and its popups opened afterwards
// pasted over it.
void grabScene(GalleryScene* scene, QScreen* screen, const QString& out)
{
    const auto picture = std::make_shared<QPixmap>(screen->grabWindow(0));
    scene->openPopups();
    QTimer::singleShot(400, scene, [scene, screen, out, picture] {
        const QPixmap popups = screen->grabWindow(0);
        QPainter painter(picture.get());
        for (const QRect& rect : scene->popupGeometries())
            painter.drawPixmap(rect.topLeft(), popups, rect);
        painter.end();
        save(*picture, out);
    });
}

} // namespace

int runGallery(int argc, char* argv[], const QVector<GalleryPage>& pages)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    loadFallbackLanguageTable(QStringLiteral(":res/lang/lang_en.json"));

    QStringList names;
    for (const GalleryPage& page : pages)
        names << page.name;
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption darkOption(QStringLiteral("dark"), QStringLiteral("Dark theme."));
    const QCommandLineOption pageOption(
        QStringLiteral("page"),
        QStringLiteral("The page: %1.").arg(names.join(QStringLiteral(", "))),
        QStringLiteral("name"), names.value(0));
    const QCommandLineOption compositedOption(
        QStringLiteral("composited"), QStringLiteral("Wait for a compositor; fail without one."));
    const QCommandLineOption outOption(QStringLiteral("out"),
                                       QStringLiteral("Save a picture of the page and quit."),
                                       QStringLiteral("file"));
    parser.addOptions({darkOption, pageOption, compositedOption, outOption});
    parser.process(app);

    const int index = names.indexOf(parser.value(pageOption));
    if (index < 0) {
        qCritical("gallery: no page named %s", qPrintable(parser.value(pageOption)));
        return 2;
    }
    if (parser.isSet(compositedOption) && !awaitCompositor()) {
        qCritical("gallery: no compositor runs");
        return 3;
    }
    const bool dark = parser.isSet(darkOption);
    loadThemeStyleSheet(dark);

    const GalleryPage& page = pages.at(index);
    QScreen* screen = QGuiApplication::primaryScreen();
    std::unique_ptr<QWidget> window;
    std::unique_ptr<GalleryScene> scene;
    if (page.window) {
        window.reset(page.window(dark));
        if (!window)
            return 1;
        window->show();
    } else {
        scene.reset(page.scene(screen->geometry()));
    }

    const auto look = [&window, &scene, screen, &parser, outOption] {
        if (!parser.isSet(outOption)) {
            if (scene)
                scene->openPopups();
            return;
        }
        const QString out = parser.value(outOption);
        if (window)
            save(window->grab(), out);
        else
            grabScene(scene.get(), screen, out);
    };
    // Time for the first paints (theme restyling), then, once the event loop
    // runs freely, for the toasts' fades and the animations' first frames: a
    // single wait from start-up can fire before an animation's first step.
    QTimer::singleShot(600, &app, [&app, look] { QTimer::singleShot(600, &app, look); });
    return app.exec();
}

int runGallery(int argc, char* argv[], const std::function<QWidget*(bool dark)>& build)
{
    return runGallery(argc, argv, {GalleryPage{QStringLiteral("window"), build, {}}});
}

} // namespace testsupport
