#include "widget/display/loadingview.h"

#include "core/data/globals.h"

#include <QMovie>

namespace {

const QString lightAnimation = QStringLiteral(":res/img/loading.gif");
const QString darkAnimation = QStringLiteral(":res/img/loading_dark.gif");

bool isSet(const AutoSize& size)
{
    return size.value != -1 && size.value != 0;
}

} // namespace

int loadingSquareSide(const AutoSize& fixedWidth, const AutoSize& fixedHeight, const QSize& size)
{
    if (isSet(fixedHeight) && (!isSet(fixedWidth) || fixedHeight.value < fixedWidth.value))
        return size.height();
    return size.width();
}

LoadingView::LoadingView(QWidget* parent) : BaseLabel(parent)
{
    setScaledContents(false);
    m_movie = new QMovie(this);
    setMovie(m_movie);
    setAlignment(Qt::AlignCenter);
}

void LoadingView::toggleTheme()
{
    const bool showsDark = m_movie->fileName().contains(QLatin1String("dark"));
    if (darkTheme == showsDark && !m_movie->fileName().isEmpty())
        return;
    m_movie->stop();
    m_movie->setFileName(darkTheme ? darkAnimation : lightAnimation);
    m_movie->start();
}

void LoadingView::resizeEvent(QResizeEvent* e)
{
    BaseLabel::resizeEvent(e);
    const int side = loadingSquareSide(autoWidth, autoHeight, size());
    m_movie->setScaledSize(QSize(side, side));
}
