#include "widget/textbrowser.h"

#include <QScrollBar>

int TextBrowserStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                QStyleHintReturn* returnData) const
{
    if (hint == SH_TextControl_FocusIndicatorTextCharFormat)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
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
