#pragma once

#include "widget/text/baselabel.h"

// A label with the look of a drop target; its background follows the theme.
class DropLabel final : public BaseLabel
{
    Q_OBJECT

public:
    // Without `style`: the text "Drop Files Here", centred, bold, 16 pt.
    Q_INVOKABLE explicit DropLabel(QWidget* parent = nullptr, const QString& style = QString());

    void toggleTheme() override;

private:
    QString m_style;
};

// The style sheet of a drop label: the default one, or `style` with the theme
// background put at the start of each of its rules.
QString dropLabelStyleSheet(const QString& style, bool dark);
