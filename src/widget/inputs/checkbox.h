#pragma once

#include "view/bridges.h"

#include <QString>

#include <functional>

class QAbstractButton;

class CheckBox : public _BaseCheckBox
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit CheckBox(QWidget* parent = nullptr);
    Q_INVOKABLE CheckBox(QWidget* parent, const QString& text);
};

class RadioButton : public _BaseRadioButton
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit RadioButton(QWidget* parent = nullptr);
    Q_INVOKABLE RadioButton(QWidget* parent, const QString& text);
};

// Shows `*value` on `button` and stores every change of the check state in
// it. `filter`, when set, gets the new state and answers the value to store;
// when that differs, the button is set back to it. A filter must answer a
// value unchanged when it gets the value it answered before. `*value` must
// outlive the button; nothing for a null button.
void bindCheckButton(QAbstractButton* button, bool* value,
                     std::function<bool(bool)> filter = nullptr);
