#include "widget/inputs/checkbox.h"

#include <QAbstractButton>

CheckBox::CheckBox(QWidget* parent) : _BaseCheckBox(parent)
{
    setObjectName(QStringLiteral("CheckBox"));
}

CheckBox::CheckBox(QWidget* parent, const QString& text) : CheckBox(parent)
{
    setText(text);
}

RadioButton::RadioButton(QWidget* parent) : _BaseRadioButton(parent)
{
    setObjectName(QStringLiteral("RadioButton"));
}

RadioButton::RadioButton(QWidget* parent, const QString& text) : RadioButton(parent)
{
    setText(text);
}

void bindCheckButton(QAbstractButton* button, bool* value, std::function<bool(bool)> filter)
{
    if (!button)
        return;
    button->setChecked(*value);
    QObject::connect(button, &QAbstractButton::toggled, button,
                     [button, value, filter = std::move(filter)](bool checked) {
                         *value = filter ? filter(checked) : checked;
                         // Vetoed or changed: show the stored value again (this
                         // toggles once more and runs the handler again).
                         if (*value != checked)
                             button->setChecked(*value);
                     });
}
