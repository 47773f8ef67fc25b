#pragma once

#include "script/layout/layoutattributes.h"

#include <QString>

class JSON;
class QJSEngine;
class QLayout;
class QWidget;

// Builds the views and layouts of a layout node and its subtree under
// `parent`. With an engine, named views also become script globals and
// "click"/"change" call global script functions. Everything made belongs
// to the Qt parent tree of `parent`; without a parent nothing is built.
void inflateNode(QJSEngine* engine, const JSON& node, QWidget* parent, QLayout* parentLayout,
                 const ThemeMap* theme);

// Inflates a layout text, or the file it names when it holds no "{", into
// `parent` (a popup view's main view), then fits `parent` to it.
void inflateLayout(const QString& layout, QWidget* parent);

// Parses layout text into a document; text that is no JSON gives a null one.
JSON parseLayoutText(const QString& text);
