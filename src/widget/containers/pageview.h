#pragma once

#include "widget/containers/basewidget.h"

#include <QPointer>
#include <QSize>

class ViewEvent;

// A full-size page laid over its parent view: it follows the parent's size,
// slides up into place when first shown, slides down while fading out when
// closed, then deletes itself. While it is shown the window is at least as
// large as the page wants.
class PageView : public BaseWidget
{
    Q_OBJECT

public:
    // The parent is required: a page always lies over a view.
    explicit PageView(QWidget* parent);
    ~PageView() override;

    bool closing = false;
    bool showAnimated = false;
    // The minimum size of the page's window before the page raised it.
    QSize savedMinimumSize;

public Q_SLOTS:
    void toggleTheme() override;
    void onResize(ViewEvent* e);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void startShowAnimation();
    void startCloseAnimation();

    QPointer<QWidget> m_window;
};

// How far below its place a page of `height` px starts and ends its slide.
int pageSlideOffset(int height);
