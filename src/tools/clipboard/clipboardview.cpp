#include "tools/clipboard/clipboardview.h"

#include "core/units.h"
#include "tools/clipboard/clipboardhistory.h"
#include "widget/containers/basewidget.h"
#include "widget/layouts/hlayout.h"
#include "widget/text/baselabel.h"

#include <QMouseEvent>
#include <QPixmap>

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
    layout->addWidget(pinStrip);
    layout->addSpacing(4);
    layout->addWidget(textLabel, 1);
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

void ClipboardViewAdaptor::onBind(RecyclerViewHolder* h, int, int position)
{
    auto* holder = static_cast<ClipboardHolder*>(h);
    const ClipData* r = recordAt(position);
    if (!r)
        return;
    holder->pinStrip->setStyleSheet(QStringLiteral("QWidget#id{background:%1;}")
                                        .arg(r->pinned ? QStringLiteral("#ff9500")
                                                       : QStringLiteral("#00000000")));
    holder->setStyleSheet(
        QStringLiteral("QWidget#id:hover{background:#50888888;}QWidget#id{background:%1;}")
            .arg(position % 2 ? QStringLiteral("#18888888") : QStringLiteral("#00000000")));
    // The same content as before: the row keeps what it shows.
    if (qint64(holder->dataId) == r->hash)
        return;
    holder->dataId = int(quint32(quint64(r->hash)));
    holder->setToolTip(QString());
    if (!r->text.isEmpty()) {
        const QString t = rowText(r->text);
        holder->textLabel->setText(t);
        holder->setToolTip(t);
        return;
    }
    holder->textLabel->setText(QString());
    if (!r->hasImage)
        return;
    QPixmap thumbnail;
    if (thumbnail.loadFromData(m_history->thumbnail(r->id), "png")) {
        holder->textLabel->setPixmap(thumbnail.scaled(holder->width(), holder->height(),
                                                      Qt::KeepAspectRatio, Qt::FastTransformation));
    }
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
