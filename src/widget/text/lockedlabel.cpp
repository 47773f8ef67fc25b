#include "widget/text/lockedlabel.h"

LockedLabel::LockedLabel(QWidget* parent) : BaseLabel(parent)
{
    setObjectName(QStringLiteral("LockedLabel"));
}

bool LockedLabel::event(QEvent* e)
{
    // Seen here, then offered to the parent as well: the item views that hold
    // these labels act on the clicks and keys themselves.
    BaseLabel::event(e);
    return false;
}
