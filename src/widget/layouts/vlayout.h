#pragma once

#include "widget/layouts/layoutslots.h"

#include <QVBoxLayout>

// A column over QVBoxLayout with the script interface of the box layouts and
// nothing else: Qt's own defaults.
class _VLayout : public QVBoxLayout
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit _VLayout(QWidget* parent = nullptr);

public Q_SLOTS:
    BRIMLET_BOX_LAYOUT_SLOTS(QVBoxLayout)
};

// The program's column: no margins, 8 px between items.
class VLayout final : public _VLayout
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit VLayout(QWidget* parent = nullptr);

public Q_SLOTS:
    // Empties `layout` (this one when null), deleting every view and
    // sub-layout in it; unlike HLayout's, `layout` itself stays.
    void deleteViews(QLayout* layout = nullptr);
    void clearContent(QLayout* layout = nullptr) { deleteViews(layout); }
};

#include "widget/layouts/layoutslotsend.h"
