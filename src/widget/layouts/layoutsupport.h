#pragma once

#include "core/style/units.h"

#include <QString>

class QLayout;
class QObject;

// Margin rules of the layouts' setMargins forms, in px on the primary screen.
// A value with its unit: pt values above 0 are converted, px values, 0 and
// negative ones (Qt's default margin) pass unchanged.
int layoutMargin(int value, AutoType type);
// A size text ("6px", "6pt", "6"), parsed as AutoSize, then the rule above.
int layoutMargin(const QString& size);
// A pt value converted whatever its sign: the four-integer forms, and
// FrameLayout's one-integer form.
int scaledLayoutMargin(int value);

// The widget of item `index`, else its layout (a sub-layout), else null (a
// spacer, or no item at that index).
QObject* layoutChildAt(const QLayout* layout, int index);

// Takes every item out of `layout`: sub-layouts are emptied the same way and
// deleted, widgets are scheduled for deletion, the wrappers deleted at once.
void emptyLayout(QLayout* layout);

// Takes every item out of `layout` and deletes it; widgets are closed
// (hidden, kept alive). `update` asks the parent widget to lay out again.
void removeAllLayoutWidgets(QLayout* layout, bool update);

// Registers the pointer types that scripts pass to the layout slots.
void registerLayoutMetaTypes();
