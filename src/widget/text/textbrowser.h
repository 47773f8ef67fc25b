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

// What the rich and plain text views share: TextBrowserStyle for the view
// and a CommonStyle for its vertical scroll bar; links always clickable and
// the text selectable when asked; a height fixed to the content, whose last
// block ends `contentBottom` px below the document's top, with the scroll
// bars frozen.
void setTextViewStyles(QAbstractScrollArea* view);
Qt::TextInteractionFlags textViewInteraction(bool selectable);
void fixTextViewHeight(QAbstractScrollArea* view, const QTextDocument* document,
                       double contentBottom);

// A read-only rich-text view without scrolling (the confirmation dialog's
// message).
class TextBrowser final : public _TextBrowser
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TextBrowser(QWidget* parent = nullptr);
};
