#include "tools/clipboard/clipboardview_p.h"

#include "core/style/units.h"
#include "tools/clipboard/clipboardhistory.h"
#include "widget/containers/basewidget.h"
#include "widget/layouts/hlayout.h"
#include "widget/text/baselabel.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPixmap>
#include <QResizeEvent>

ClipboardHolder::ClipboardHolder(QWidget* parent) : RecyclerViewHolder(parent)
{
    setObjectName(QStringLiteral("RecyclerViewHolder"));
    auto* layout = new HLayout(this);
    layout->setContentsMargins(0, 2, 16, 2);
    layout->setSpacing(0);
    pinStrip = new BaseWidget(this);
    pinStrip->setObjectName(QStringLiteral("pinStrip"));
    pinStrip->setWidth(4, pt);
    textLabel = new BaseLabel(this);
    textLabel->setObjectName(QStringLiteral("textLabel"));
    textLabel->setTextFormat(Qt::PlainText);
    // The row has its size from the list; the text is fitted into it.
    textLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(pinStrip);
    layout->addSpacing(4);
    layout->addWidget(textLabel, 1);
}

void ClipboardHolder::showText(const QString& text)
{
    m_text = text;
    // QLabel keeps its picture when it is given the text it already holds
    // (an empty one after a picture): clear() drops both.
    textLabel->clear();
    fitText();
}

void ClipboardHolder::showPicture(const QPixmap& picture)
{
    m_text.clear();
    textLabel->clear();
    textLabel->setPixmap(picture);
}

void ClipboardHolder::showNothing()
{
    m_text.clear();
    textLabel->clear();
}

void ClipboardHolder::showLook(bool pinned, bool odd)
{
    const int look = (pinned ? 2 : 0) | (odd ? 1 : 0);
    if (look == m_look)
        return;
    if ((look ^ m_look) & 2 || m_look < 0)
        pinStrip->setStyleSheet(
            QStringLiteral("QWidget#id{background:%1;}")
                .arg(pinned ? QStringLiteral("#ff9500") : QStringLiteral("#00000000")));
    // WORKAROUND: Qt keeps the sheet a widget had when its children were
    // made, and a new sheet set before the widget is polished (rows are
    // bound while the window is hidden) never replaces it: the rows showed
    // neither their shade nor the hover of the current row.
    ensurePolished();
    if ((look ^ m_look) & 1 || m_look < 0)
        setStyleSheet(
            QStringLiteral("QWidget#id:hover{background:#50888888;}QWidget#id{background:%1;}")
                .arg(odd ? QStringLiteral("#18888888") : QStringLiteral("#00000000")));
    m_look = look;
}

void ClipboardHolder::fitText()
{
    if (m_text.isEmpty())
        return;
    const QFontMetrics metrics(textLabel->font());
    const QRect area = textLabel->contentsRect();
    const int lines = qMax(1, area.height() / qMax(1, metrics.lineSpacing()));
    textLabel->setText(elidedRowText(m_text, metrics, area.width(), lines));
}

void ClipboardHolder::resizeEvent(QResizeEvent* e)
{
    RecyclerViewHolder::resizeEvent(e);
    // The layout has placed the label by now.
    fitText();
}

ClipboardViewAdaptor::ClipboardViewAdaptor(QObject* parent, ClipboardHistory* history,
                                           ClickFn onClick)
    : RecyclerAdapter(parent), m_history(history), m_onClick(std::move(onClick))
{
    setObjectName(QStringLiteral("ClipboardViewAdaptor"));
    shown = &history->items;
}

ClipData* ClipboardViewAdaptor::recordAt(int position) const
{
    return position >= 0 && position < shown->size() ? shown->at(position) : nullptr;
}

int ClipboardViewAdaptor::itemCount() const
{
    return shown->size();
}

int ClipboardViewAdaptor::itemId(int position) const
{
    const ClipData* r = recordAt(position);
    return r ? int(quint32(quint64(r->hash))) : -1;
}

QString rowText(const QByteArray& text)
{
    QString t = clipText(text.left(512));
    if (text.size() > 512)
        t += QStringLiteral("\n...");
    return t;
}

QString elidedRowText(const QString& text, const QFontMetrics& metrics, int width, int maxLines)
{
    const QChar ellipsis(0x2026);
    QStringList lines = text.split(QLatin1Char('\n'));
    while (lines.size() > 1 && lines.last().trimmed().isEmpty())
        lines.removeLast();
    QStringList shown;
    for (int i = 0; i < lines.size() && i < maxLines; ++i) {
        QString line = lines.at(i);
        line.remove(QLatin1Char('\r'));
        line.replace(QLatin1Char('\t'), QStringLiteral("    "));
        const bool more = i == maxLines - 1 && i < lines.size() - 1;
        if (!more) {
            shown << metrics.elidedText(line, Qt::ElideRight, qMax(0, width));
            continue;
        }
        // The last line shown while lines are left out: its end says so.
        line = metrics.elidedText(line, Qt::ElideRight,
                                  qMax(0, width - metrics.horizontalAdvance(ellipsis)));
        if (!line.endsWith(ellipsis))
            line += ellipsis;
        shown << line;
    }
    return shown.join(QLatin1Char('\n'));
}

void ClipboardViewAdaptor::onBind(RecyclerViewHolder* h, int, int position)
{
    auto* holder = static_cast<ClipboardHolder*>(h);
    const ClipData* r = recordAt(position);
    if (!r)
        return;
    holder->showLook(r->pinned, position % 2 != 0);
    // The same content as before: the row keeps what it shows.
    if (qint64(holder->dataId) == r->hash)
        return;
    holder->dataId = int(quint32(quint64(r->hash)));
    holder->setToolTip(QString());
    if (!r->text.isEmpty()) {
        const QString t = rowText(r->text);
        holder->showText(t);
        holder->setToolTip(t);
        return;
    }
    QPixmap thumbnail;
    if (r->hasImage && thumbnail.loadFromData(m_history->thumbnail(*r), "png")) {
        holder->showPicture(thumbnail.scaled(holder->width(), holder->height(), Qt::KeepAspectRatio,
                                             Qt::FastTransformation));
        return;
    }
    holder->showNothing();
}

RecyclerViewHolder* ClipboardViewAdaptor::onCreate(QWidget* parent, int)
{
    auto* holder = new ClipboardHolder(parent);
    holder->setClickCallback([this, holder](QMouseEvent* event, bool) {
        if (m_onClick)
            m_onClick(holder->position, event);
        return true;
    });
    return holder;
}
