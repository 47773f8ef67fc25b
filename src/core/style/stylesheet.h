#pragma once

#include <QString>

class QWidget;

// Turns every "ptx" length that directly follows a colon into whole pixels on
// the primary screen (rounded): "width: 8ptx" -> "width: 11px" at 96 dpi.
QString convertStyleSheetUnits(const QString& style);

// The text applyStyleSheet() sets on a view named `objectName`: units
// converted and "#id" bound to that name.
QString expandStyleSheet(const QString& style, const QString& objectName);

// Expands `style` for `view` and sets it as the view's style sheet. Every view
// of the program sets its style sheet through here.
void applyStyleSheet(QWidget* view, const QString& style);

class QColor;

// A colour text of the settings tables: "#", "0x" and "0X" dropped, the rest
// read as a hexadecimal number. Up to 0xFFFF it is the short form (a)rgb of
// one digit per channel; above, (aa)rrggbb. Text that is no number is black.
QColor parseColorString(QString text);
