#pragma once

#include "view/bridges.h"

#include <QProxyStyle>

// The style of the text views: a link with keyboard focus gets no outline.
class TextBrowserStyle final : public QProxyStyle
{
    Q_OBJECT

public:
    TextBrowserStyle() = default;

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

// A read-only rich-text view without scrolling (the confirmation dialog's
// message).
class TextBrowser final : public _TextBrowser
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TextBrowser(QWidget* parent = nullptr);
};
