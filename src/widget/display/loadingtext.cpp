#include "widget/display/loadingtext.h"

#include "core/data/translations.h"
#include "core/style/stylesheet.h"
#include "widget/display/loadingview.h"
#include "widget/layouts/hlayout.h"
#include "widget/text/baselabel.h"

LoadingText::LoadingText(QWidget* parent) : BaseWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* row = new HLayout(this); // no margins, 8 px between the two
    m_image = new LoadingView(this);

    m_text = new BaseLabel(this);
    m_image->setHeight(24, pt);
    m_text->setText(::tr("loading_dot"));
    applyStyleSheet(m_text, QStringLiteral("font-size:12pt"));

    row->addStretch(1);
    row->addWidget(m_image, 0, Qt::AlignHCenter);
    row->addWidget(m_text, 0, Qt::AlignHCenter);
    row->addStretch(1);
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
