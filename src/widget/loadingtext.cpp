#include "widget/loadingtext.h"

#include "core/stylesheet.h"
#include "core/translations.h"
#include "widget/baselabel.h"
#include "widget/hlayout.h"
#include "widget/loadingview.h"

LoadingText::LoadingText(QWidget* parent) : BaseWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_layout = new HLayout(this);
    m_image = new LoadingView(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->QHBoxLayout::setSpacing(8);

    m_text = new BaseLabel(this);
    m_image->setHeight(24, pt);
    m_text->setText(::tr("loading_dot"));
    applyStyleSheet(m_text, QStringLiteral("font-size:12pt"));

    m_layout->addStretch(1);
    m_layout->addWidget(m_image, 0, Qt::AlignHCenter);
    m_layout->addWidget(m_text, 0, Qt::AlignHCenter);
    m_layout->addStretch(1);
}

void LoadingText::setImageHeight(const QString& size)
{
    m_image->setHeight(size);
    m_image->setWidth(size);
}

void LoadingText::setImageHeight(int size)
{
    m_image->setHeight(size, pt);
    m_image->setWidth(size, pt);
}

void LoadingText::setTextStyle(const QString& style)
{
    applyStyleSheet(m_text, style);
}

void LoadingText::setText(const QString& text)
{
    m_text->setText(text);
}
