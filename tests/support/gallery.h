#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QVector>

#include <functional>

class QWidget;

namespace testsupport {

// Windows, menus and toasts placed on the screen, grabbed from it so that a
// compositor's work shows. Deleting the scene closes everything.
class GalleryScene : public QObject
{
public:
    // Menus and lists open last and are grabbed apart: an open popup grabs
    // the keyboard, which makes every window inactive.
    virtual void openPopups() = 0;
    virtual QVector<QRect> popupGeometries() const = 0;
};

// A page of a gallery: a window, grabbed as it draws itself, or a scene on
// the screen.
struct GalleryPage
{
    QString name;
    std::function<QWidget*(bool dark)> window;
    std::function<GalleryScene*(const QRect& screen)> scene;
};

// The main of a gallery program, for looking at views by hand (not a test):
// HOME in a temporary folder, the English texts, the options --dark,
// --page <name> (the first page by default), --composited (wait for a
// compositor, fail without one) and --out <file>. The page is built for the
// chosen theme and shown; with --out a picture of it is saved once it has
// painted and the program quits, else it stays open.
int runGallery(int argc, char* argv[], const QVector<GalleryPage>& pages);

// A gallery of one window, made by `build` for the chosen theme.
int runGallery(int argc, char* argv[], const std::function<QWidget*(bool dark)>& build);

} // namespace testsupport
