#pragma once

#include "view/bridges.h"

// A frameless popup placed under the view that opens it, usually a rounded
// panel with a soft shadow; like every popup it closes on a click outside.
// Its destruction tells the view it belongs to, as a root menu's does.
class PopupView : public _BasePopupView
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit PopupView(QWidget* parent = nullptr, bool hasShadow = true,
                                   bool hasDropShadow = false);
    ~PopupView() override;

    using QWidget::show;

public Q_SLOTS:
    // The panel that holds the content, or the popup itself without shadow.
    QWidget* mainView();
    QWidget* rootWidget();
    // Shows the popup with the panel's left edge under `widget`'s left edge,
    // half a margin below it.
    void show(QWidget* widget);

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    QWidget* m_mainView = nullptr;
    bool m_hasParent;
};
