// A gallery of the toolkit, for looking at every view and window by hand in
// both themes. Not a test: run it under a real or virtual X server
// (scripts/gallery.sh renders every page in both themes, with and without a
// compositor).
//
//   widget_gallery [--dark] [--page views|windows] [--composited] [--out page.png]
//
// The views page is a widget grabbed as it draws itself; the windows page
// puts windows, menus and toasts on the screen and grabs the screen. With
// --out the program saves the picture and quits; without, it stays open.
// HOME points at a temporary folder, so nothing of the user's is read or
// written.

#include "gallery.h"

int main(int argc, char* argv[])
{
    return testsupport::runGallery(argc, argv,
                                   {{QStringLiteral("views"), gallery::buildViewsPage, {}},
                                    {QStringLiteral("windows"), {}, gallery::buildWindowsScene}});
}
