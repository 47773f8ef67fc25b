#include "view/viewbridge.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

int pointsToPixels(int value)
{
    return convertUnit(value, pt, px, nullptr);
}

int textToPixels(const QString& text)
{
    return sizeInPixels(AutoSize(text));
}

// Whether Qt's own mapping from `view` up to `other` stays inside one window.
bool mapsWithinWindow(const QWidget* view, const QWidget* other)
{
    return !other || other == view || other->isAncestorOf(view);
}

} // namespace

QMargins marginsInPixels(int margin)
{
    const int m = pointsToPixels(margin);
    return {m, m, m, m};
}

QMargins marginsInPixels(const QString& margin)
{
    const int m = textToPixels(margin);
    return {m, m, m, m};
}

QMargins marginsInPixels(int left, int top, int right, int bottom)
{
    return {pointsToPixels(left), pointsToPixels(top), pointsToPixels(right),
            pointsToPixels(bottom)};
}

QMargins marginsInPixels(const QString& left, const QString& top, const QString& right,
                         const QString& bottom)
{
    return {textToPixels(left), textToPixels(top), textToPixels(right), textToPixels(bottom)};
}

QPoint mapToView(const QWidget* view, const QWidget* target, const QPoint& p)
{
    if (mapsWithinWindow(view, target))
        return view->mapTo(target, p);
    return target->mapFromGlobal(view->mapToGlobal(p));
}

QPoint mapFromView(const QWidget* view, const QWidget* source, const QPoint& p)
{
    if (mapsWithinWindow(view, source))
        return view->mapFrom(source, p);
    return view->mapFromGlobal(source->mapToGlobal(p));
}

void connectScreenChanges(QWidget* view, AbsWidget* scaled)
{
    // Screens added later are not followed; a view moved onto one re-scales
    // through its screen-change event instead.
    for (QScreen* screen : QGuiApplication::screens())
        QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, view,
                         [scaled] { scaled->onScreenChanged(); });
}
