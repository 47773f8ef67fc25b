#include "widget/containers/pageview.h"

#include "core/data/fileutil.h"
#include "core/style/stylesheet.h"
#include "view/viewevent.h"
#include "widget/windows/baseaction.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QResizeEvent>

#include <algorithm>

namespace {

constexpr int showDurationMs = 80;
constexpr int closeDurationMs = 180;

} // namespace

int pageSlideOffset(int height)
{
    return int(std::min(0.382 * height, 640.0));
}

PageView::PageView(QWidget* parent) : BaseWidget(parent)
{
    setObjectName(QStringLiteral("PageView"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (auto* view = dynamic_cast<AbsWidget*>(parent)) {
        view->setAcceptResize(true);
        resize(parent->width(), parent->height());
        // Every bridge class has its own resized signal.
        connect(parent, SIGNAL(resized(ViewEvent*)), this, SLOT(onResize(ViewEvent*)));
    }
    // The window's minimum is what a shown page raises and what its
    // destruction gives back; the parent may be a sub-view whose minimum
    // the page never touched.
    m_window = window();
    savedMinimumSize = m_window->minimumSize();
}

PageView::~PageView()
{
    // A parent being destroyed has already let go of its children; its
    // window is going away with it.
    QWidget* parent = parentWidget();
    if (m_window && m_window != this && parent && parent->children().contains(this))
        m_window->setMinimumSize(savedMinimumSize);
}

void PageView::toggleTheme()
{
    applyStyleSheet(this, QStringLiteral("PageView{background:%1}")
                              .arg(colorToText(QApplication::palette().color(QPalette::Window))));
}

void PageView::onResize(ViewEvent* e)
{
    if (e && e->event && e->event->type() == QEvent::Resize)
        resize(static_cast<QResizeEvent*>(e->event)->size());
    else
        resize(0, 0);
}

void PageView::showEvent(QShowEvent* e)
{
    if (!showAnimated) {
        // Filling the page may have shrunk it to its contents.
        if (QWidget* parent = parentWidget(); parent && dynamic_cast<AbsWidget*>(parent))
            resize(parent->size());
        startShowAnimation();
        e->ignore();
    } else {
        e->accept();
    }
    const QSize wanted = sizeHint();
    if (m_window && m_window != this && wanted.isValid())
        m_window->setMinimumSize(wanted);
}

void PageView::closeEvent(QCloseEvent* e)
{
    if (closing) {
        e->accept();
        return;
    }
    startCloseAnimation();
    e->ignore();
}

void PageView::startShowAnimation()
{
    showAnimated = true;
    const QPoint end = pos();
    auto* slide = new QPropertyAnimation(this, "pos", this);
    slide->setStartValue(QPoint(end.x(), end.y() + pageSlideOffset(height())));
    slide->setEndValue(end);
    slide->setDuration(showDurationMs);
    slide->setEasingCurve(QEasingCurve::InQuad);
    connect(slide, &QAbstractAnimation::finished, this, &QWidget::show);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void PageView::startCloseAnimation()
{
    closing = true;
    if (auto* back = findChild<BaseAction*>(QStringLiteral("back")))
        back->close();
    const QPoint start = pos();
    auto* slide = new QPropertyAnimation(this, "pos", this);
    slide->setStartValue(start);
    slide->setEndValue(QPoint(start.x(), start.y() + pageSlideOffset(height())));
    slide->setDuration(closeDurationMs);
    slide->setEasingCurve(QEasingCurve::OutQuad);

    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(1.0);
    setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setDuration(closeDurationMs);
    fade->setEasingCurve(QEasingCurve::OutQuad);

    auto* group = new QParallelAnimationGroup(this);
    group->addAnimation(slide);
    group->addAnimation(fade);
    connect(group, &QAbstractAnimation::finished, this, &QWidget::close);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}
