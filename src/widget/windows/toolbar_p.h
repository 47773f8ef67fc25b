#pragma once

#include "widget/containers/basewidget.h"

class BaseAction;
class HLayout;

// The title bar of a toolbar window: stay on top, minimise, maximise and
// close buttons on the right and, for downloaded tools, a menu button on the
// left whose menu opens the tool again in a new window. A double click (or a
// middle click) on the bar toggles the maximised state.
class Toolbar final : public BaseWidget
{
    Q_OBJECT

public:
    // `height` in pt; the buttons are height x 8 / 5 pt wide.
    Toolbar(QWidget* window, int height);

    // The button of `action`, or null.
    BaseAction* button(int action) const;

public Q_SLOTS:
    // A style of the caller's own; an empty one hands the bar back to the
    // theme at its next restyling.
    void setCustomerStyle(const QString& style);
    void toggleTheme() override;

private:
    void showNewWindowMenu(QWidget* parent, bool followMouse);
    int appId() const;
    bool onClick(QMouseEvent* event);

    bool m_customStyle = false;
    QWidget* m_window;
};
