#include "widget/plaintext.h"

#include "widget/commonstyle.h"
#include "widget/textbrowser.h"
#include "widget/textmenu.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>

PlainText::PlainText(QWidget* parent) : _BasePlainInput(parent)
{
    setObjectName(QStringLiteral("PlainText"));
    auto* style = new TextBrowserStyle;
    style->setParent(this);
    setStyle(style);
    auto* barStyle = new CommonStyle;
    barStyle->setParent(this);
    verticalScrollBar()->setStyle(barStyle);
    QPlainTextEdit::setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setReadOnly(true);
    setFrameStyle(0);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::update, this,
            &PlainText::adjustContentHeight);
    setRightClickHandler([this] { return showTextContextMenu(this); }, true, true, false);
}

void PlainText::setSelected(bool on)
{
    setTextInteractionFlags(on ? Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                               : Qt::LinksAccessibleByMouse);
}

void PlainText::adjustContentHeight()
{
    if (!adjustHeightEnabled)
        return;
    // The plain-text layout reports every block at the top of the document,
    // so the last block's bottom edge is the sum of all block heights (the
    // last one includes the bottom document margin).
    QTextDocument* doc = document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    double last = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        last += layout->blockBoundingRect(block).height();
    const QMargins margins = contentsMargins();
    const double height =
        2 * doc->documentMargin() + (margins.top() + margins.bottom()) + last + 1.0;
    setFixedHeight(int(height));
    verticalScrollBar()->setEnabled(false);
    horizontalScrollBar()->setEnabled(false);
}
