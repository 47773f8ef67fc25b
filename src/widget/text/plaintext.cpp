#include "widget/text/plaintext.h"

#include "widget/text/textbrowser.h"
#include "widget/text/textmenu_p.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>

PlainText::PlainText(QWidget* parent) : _BasePlainInput(parent)
{
    setObjectName(QStringLiteral("PlainText"));
    setTextViewStyles(this);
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
    setTextInteractionFlags(textViewInteraction(on));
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
    fixTextViewHeight(this, doc, last);
}
