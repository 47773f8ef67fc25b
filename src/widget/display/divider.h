#pragma once

#include "view/bridges.h"

#include <QLine>
#include <QMargins>
#include <QSize>
#include <QString>

#include <optional>

// The line a divider of `size` draws inside its contents `margins`: vertical
// when it is at least as high as wide, else horizontal, through the middle of
// the area the margins leave; none when the height is 0.
std::optional<QLine> dividerLine(const QSize& size, const QMargins& margins);

// A one-pixel line, horizontal or vertical after the view's shape, in a
// colour given at construction.
class Divider final : public _BaseDivider
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit Divider(QWidget* parent = nullptr,
                                 const QString& keyColor = QStringLiteral("#80a0a0a0"));

    QString keyColor; // the line colour as a colour text

protected:
    void paintEvent(QPaintEvent* e) override;
};
