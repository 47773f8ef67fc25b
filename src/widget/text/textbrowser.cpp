#include "widget/text/textbrowser.h"

#include "widget/style/commonstyle_p.h"

#include <QScrollBar>
#include <QTextDocument>

int TextBrowserStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                QStyleHintReturn* returnData) const
{
    if (hint == SH_TextControl_FocusIndicatorTextCharFormat)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void setTextViewStyles(QAbstractScrollArea* view)
{
    auto* style = new TextBrowserStyle;
    style->setParent(view);
    view->setStyle(style);
    useCommonStyle(view, view->verticalScrollBar());
}

Qt::TextInteractionFlags textViewInteraction(bool selectable)
{
    return selectable ? Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                      : Qt::LinksAccessibleByMouse;
}

void fixTextViewHeight(QAbstractScrollArea* view, const QTextDocument* document,
                       double contentBottom)
{
    const QMargins margins = view->contentsMargins();
    const double height =
        2 * document->documentMargin() + (margins.top() + margins.bottom()) + contentBottom + 1.0;
    view->setFixedHeight(int(height));
    view->verticalScrollBar()->setEnabled(false);
    view->horizontalScrollBar()->setEnabled(false);
}

TextBrowser::TextBrowser(QWidget* parent) : _TextBrowser(parent)
{
    setObjectName(QStringLiteral("TextBrowser"));
    auto* style = new TextBrowserStyle;
    style->setParent(this);
    setStyle(style);
    verticalScrollBar()->setEnabled(false);
    horizontalScrollBar()->setEnabled(false);
}
