#pragma once

#include "platform/screengrab.h"

#include <QPixmap>
#include <QRect>
#include <QVector>

// QRect(int(left·f), int(top·f), int(width·f), int(height·f)), in float.
QRect scaledRect(const QRect& r, float f);

// The frozen desktop: every screen in one picture, and crops of it that take
// each screen's own pixels, so that screens of different pixel ratios
// neither shift nor blur a region.
class DesktopPicture final
{
public:
    DesktopPicture() = default;
    explicit DesktopPicture(const QVector<platform::ScreenPicture>& screens);

    // The virtual desktop: the union of the screens and the origin.
    QRect rect() const { return m_rect; }
    // All screens at the highest pixel ratio among them; null without a
    // screen that could be read.
    const QPixmap& pixmap() const { return m_pixmap; }
    // Picture pixels per desktop unit: max(picture width ÷ max(desktop
    // width, 1), 0.5).
    float ratio() const;

    // The region `selection` (coordinates relative to rect().topLeft()) as
    // a copy. Within one screen it comes from that screen's own picture; a
    // region over several screens comes from the combined one. Its device
    // pixel ratio is set when not 1. Null for a null selection.
    QPixmap crop(const QRect& selection) const;

    // The screens, their geometries relative to rect().topLeft().
    const QVector<platform::ScreenPicture>& screens() const { return m_screens; }

private:
    QRect m_rect;
    QPixmap m_pixmap;
    QVector<platform::ScreenPicture> m_screens; // geometries relative to m_rect
};
