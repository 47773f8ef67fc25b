#pragma once

#include "script/layout/layoutattributes.h"

#include <QString>

class JSON;
class QJSEngine;
class QLayout;
class QObject;
class QWidget;

// What one inflation shares across its nodes: the engine (or none). The
// inflater logs nothing of its own: a layout it cannot read builds what it
// can, silently.
struct InflateRun
{
    QJSEngine* engine = nullptr;
};

// One node being inflated, with its readers of attributes.
struct LayoutNode
{
    InflateRun& run;
    const JSON& json;
    QWidget* parent;
    QLayout* parentLayout;
    const ThemeMap* theme;

    // The attribute text with references resolved; false when absent.
    bool text(const char* key, QString& out) const;
    // The attribute text as a decimal integer: 0 when it is no number,
    // `absent` when the node lacks it.
    int toInt(const char* key, int absent = 0) const;
    // A switch attribute: on when its text reads as 1.
    bool on(const char* key) const { return toInt(key) == 1; }
    bool has(const char* key) const;
};

// A stretch factor or spacing from a layout: never negative, never more than
// the largest widget size (Qt adds them up in int).
int layoutFactor(int value);

// What the type step made of a node: a view, a layout, or nothing more to do
// (a spacing or stretch that went into the parent layout).
struct CreatedNode
{
    QWidget* view = nullptr;
    QLayout* layout = nullptr;
    bool namedType = false; // not the fallback container
    bool finished = false;
};

// The type step: creates the view or layout named by `type` (compared
// ignoring case) and reads its own attributes.
CreatedNode createLayoutNode(const LayoutNode& node, const QString& type);
