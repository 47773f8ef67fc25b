#include "widget/text/textview_p.h"

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QTextBlock>

TextView::TextView(const QString& text, QWidget* parent) : QPlainTextEdit(nullptr)
{
    setReadOnly(true);
    setFrameStyle(0);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::update, this,
            &TextView::adjustContentHeight);
    appendPlainText(text);
    setParent(parent);
}

QMimeData* TextView::createMimeDataFromSelection() const
{
    if (mimeDataProducer)
        return mimeDataProducer(this);
    // A fresh object per copy or drag: both take ownership of what they get,
    // and a drag deletes it when it ends.
    auto* data = new QMimeData;
    data->setText(QStringLiteral("NULL CONTENT"));
    return data;
}

void TextView::adjustContentHeight()
{
    QTextDocument* doc = document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    int sum = 0;
    for (QTextBlock block = doc->begin(); block != doc->end(); block = block.next())
        sum = int(sum + layout->blockBoundingRect(block).height());
    setFixedHeight(int(doc->documentMargin() + sum + 2 * frameWidth() + 1.0));
}
