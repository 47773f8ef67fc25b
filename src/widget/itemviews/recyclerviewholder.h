#pragma once

#include "widget/containers/basewidget.h"

#include <QString>

// The base of every item widget of a recycler view. The view binds a holder
// to one position at a time and parks it off screen in between; it never
// deletes one.
class RecyclerViewHolder : public BaseWidget
{
    Q_OBJECT

public:
    explicit RecyclerViewHolder(QWidget* parent);

    int position = -1;  // last bound position, written by the view before onBind
    int dataId = -1;    // free for the adapter (its record or app id)
    QString key;        // what itemPath() answered for the shown item; the adapter writes it
    int itemId = -1;    // what itemId() answered for the shown item; the adapter writes it
    int tag = -1;       // free for derived holders
    bool bound = false; // shows a position; written by the view only
};
