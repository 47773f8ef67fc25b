#pragma once

#include "widget/text/baselabel.h"

class QMovie;

// The side of the square the loading animation is scaled to: the height
// when a fixed height is set and no smaller fixed width (the stored values
// are compared, whatever their units), else the width.
int loadingSquareSide(const AutoSize& fixedWidth, const AutoSize& fixedHeight, const QSize& size);

// A label playing the loading animation, light or dark after the theme,
// always scaled to a square. The animation starts at the first paint.
class LoadingView final : public BaseLabel
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit LoadingView(QWidget* parent = nullptr);

    void toggleTheme() override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QMovie* m_movie; // owned by the view; QLabel::movie() answers it too
};
