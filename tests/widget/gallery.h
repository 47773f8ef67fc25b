#pragma once

// The pages of the widget gallery (widget_gallery), for looking at every view
// and window by hand in both themes.

#include "support/gallery.h"

class QRect;
class QWidget;

namespace gallery {

// A page with every view of the toolkit in four columns: text, inputs,
// containers, lists. A widget of its own, grabbed as it draws itself.
QWidget* buildViewsPage(bool dark);

// Tool, float and dialog windows, menus, a combo list and toasts over a
// backdrop that is white on its left part and grey on its right, as the
// desktop shows them; the tool window is active.
testsupport::GalleryScene* buildWindowsScene(const QRect& screen);

} // namespace gallery
