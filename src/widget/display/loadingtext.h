#pragma once

#include "widget/containers/basewidget.h"

#include <QString>

class BaseLabel;
class LoadingView;

// The loading animation with a text beside it, centred in a row; shown while
// something loads. The view is kept when closed (its owner hides it).
class LoadingText final : public BaseWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit LoadingText(QWidget* parent = nullptr);

    LoadingView* image() const { return m_image; }
    BaseLabel* label() const { return m_text; }

public Q_SLOTS:
    // The animation becomes a square of this side.
    void setImageHeight(const QString& size);
    void setImageHeight(int size);
    void setTextStyle(const QString& style);
    void setText(const QString& text);

private:
    LoadingView* m_image;
    BaseLabel* m_text;
};
