#pragma once

#include "view/bridges.h"

#include <QString>

// The label of the toolkit. Its text can be made selectable, and then a right
// click offers Copy and Select All.
class BaseLabel : public _BaseLabel
{
    Q_OBJECT
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected)

public:
    Q_INVOKABLE explicit BaseLabel(QWidget* parent = nullptr);
    Q_INVOKABLE BaseLabel(QWidget* parent, const QString& text);

public Q_SLOTS:
    bool isSelected() const { return m_selected; }
    void setSelected(bool on);
    void setWordWrap(bool on) { QLabel::setWordWrap(on); }

private:
    // The right-click handler: the menu when the text is selectable and not
    // empty.
    bool showContextMenu();

    bool m_selected = false;
};
