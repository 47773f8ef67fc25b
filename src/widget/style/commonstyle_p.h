#pragma once

#include <QCommonStyle>

// A plain common style for the scroll bars of text, scroll, table and list views
// and for combo-box popups, so that the application style sheet's scroll-bar rules
// are not mixed with the platform style's own drawing.
class CommonStyle final : public QCommonStyle
{
    Q_OBJECT
public:
    using QCommonStyle::QCommonStyle;
};

// Gives `target` (a scroll bar of `view`, a combo box's list) a CommonStyle of
// its own that `view` owns.
void useCommonStyle(QWidget* view, QWidget* target);
