#include "widget/richtext.h"

#include "widget/commonstyle.h"
#include "widget/textbrowser.h"
#include "widget/textmenu.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QScrollBar>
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
    auto* style = new TextBrowserStyle;
    style->setParent(this);
    setStyle(style);
    auto* barStyle = new CommonStyle;
    barStyle->setParent(this);
    verticalScrollBar()->setStyle(barStyle);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setOpenExternalLinks(false);
    setOpenLinks(false);
    setReadOnly(true);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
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
    setTextInteractionFlags(on ? Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                               : Qt::LinksAccessibleByMouse);
}

void RichText::adjustContentHeight()
{
    if (!adjustHeightEnabled)
        return;
    QTextDocument* doc = document();
    const double last = doc->documentLayout()->blockBoundingRect(doc->lastBlock()).bottom();
    const QMargins margins = contentsMargins();
    const double height =
        2 * doc->documentMargin() + (margins.top() + margins.bottom()) + last + 1.0;
    setFixedHeight(int(height));
    verticalScrollBar()->setEnabled(false);
    horizontalScrollBar()->setEnabled(false);
}

void RichText::openLink(const QUrl& url)
{
    if (handleUrl && isOpenableLink(url))
        QDesktopServices::openUrl(url);
}
