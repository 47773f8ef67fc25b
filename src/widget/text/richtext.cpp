#include "widget/text/richtext.h"

#include "widget/text/textbrowser.h"
#include "widget/text/textmenu_p.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QTextBlock>

bool isOpenableLink(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

RichText::RichText(QWidget* parent) : _TextBrowser(parent)
{
    setObjectName(QStringLiteral("RichText"));
    setTextViewStyles(this);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setOpenExternalLinks(false);
    setOpenLinks(false);
    setReadOnly(true);
    setTextInteractionFlags(textViewInteraction(false));
    setFrameStyle(0);
    setAlignment(Qt::AlignLeft);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QTextBrowser::anchorClicked, this, &RichText::openLink);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::update, this,
            &RichText::adjustContentHeight);
    setRightClickHandler([this] { return showTextContextMenu(this); }, true, true, false);
}

void RichText::setSelected(bool on)
{
    setTextInteractionFlags(textViewInteraction(on));
}

void RichText::adjustContentHeight()
{
    if (!adjustHeightEnabled)
        return;
    QTextDocument* doc = document();
    fixTextViewHeight(this, doc,
                      doc->documentLayout()->blockBoundingRect(doc->lastBlock()).bottom());
}

void RichText::openLink(const QUrl& url)
{
    if (handleUrl && isOpenableLink(url))
        QDesktopServices::openUrl(url);
}
