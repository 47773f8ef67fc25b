#pragma once

#include "widget/layouts/layoutslots.h"

#include <QHBoxLayout>

// A row over QHBoxLayout with the script interface of the box layouts and
// nothing else: Qt's own defaults.
class _HLayout : public QHBoxLayout
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit _HLayout(QWidget* parent = nullptr);

public Q_SLOTS:
    BRIMLET_BOX_LAYOUT_SLOTS(QHBoxLayout)
};

// The program's row: no margins, 8 px between items.
class HLayout final : public _HLayout
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit HLayout(QWidget* parent = nullptr);

public Q_SLOTS:
    // Empties `layout` (this one when null), deleting every view and
    // sub-layout in it, then schedules `layout` itself for deletion.
    void deleteViews(QLayout* layout = nullptr);
    void clearContent(QLayout* layout = nullptr) { deleteViews(layout); }
};

#include "widget/layouts/layoutslotsend.h"
