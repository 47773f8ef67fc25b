#include "tools/snip/desktoppicture.h"

#include <QPainter>

#include <algorithm>

QRect scaledRect(const QRect& r, float f)
{
    return QRect(int(float(r.left()) * f), int(float(r.top()) * f), int(float(r.width()) * f),
                 int(float(r.height()) * f));
}

DesktopPicture::DesktopPicture(const QVector<platform::ScreenPicture>& screens)
{
    // Widened from the null rectangle, whose origin stays inside.
    int left = 0, top = 0, right = -1, bottom = -1;
    qreal highest = 1.0;
    bool anyPicture = false;
    for (const platform::ScreenPicture& screen : screens) {
        left = std::min(left, screen.geometry.left());
        top = std::min(top, screen.geometry.top());
        right = std::max(right, screen.geometry.right());
        bottom = std::max(bottom, screen.geometry.bottom());
        if (!screen.picture.isNull()) {
            anyPicture = true;
            highest = std::max(highest, screen.picture.devicePixelRatio());
        }
    }
    m_rect = QRect(QPoint(left, top), QPoint(right, bottom));
    for (const platform::ScreenPicture& screen : screens)
        m_screens.append({screen.geometry.translated(-m_rect.topLeft()), screen.picture});
    if (!anyPicture || m_rect.isEmpty())
        return;

    m_pixmap = QPixmap(scaledRect(QRect(QPoint(), m_rect.size()), float(highest)).size());
    m_pixmap.fill(Qt::black);
    QPainter painter(&m_pixmap);
    for (const platform::ScreenPicture& screen : m_screens) {
        if (screen.picture.isNull())
            continue;
        const QRect target = scaledRect(screen.geometry, float(highest));
        QPixmap picture = screen.picture;
        picture.setDevicePixelRatio(1.0); // drawn in picture pixels
        if (picture.size() == target.size())
            painter.drawPixmap(target.topLeft(), picture);
        else
            painter.drawPixmap(target, picture);
    }
    painter.end();
    m_pixmap.setDevicePixelRatio(highest);
}

float DesktopPicture::ratio() const
{
    return std::max(float(m_pixmap.width()) / float(std::max(m_rect.width(), 1)), 0.5f);
}

QPixmap DesktopPicture::crop(const QRect& selection) const
{
    if (selection.isNull() || m_pixmap.isNull())
        return QPixmap();
    const platform::ScreenPicture* own = nullptr;
    int touched = 0;
    for (const platform::ScreenPicture& screen : m_screens) {
        if (!screen.geometry.intersects(selection))
            continue;
        ++touched;
        if (screen.geometry.contains(selection))
            own = &screen;
    }
    QPixmap piece;
    qreal pieceRatio = 1.0;
    if (touched == 1 && own && !own->picture.isNull()) {
        pieceRatio = own->picture.devicePixelRatio();
        QPixmap picture = own->picture;
        picture.setDevicePixelRatio(1.0);
        piece = picture.copy(
            scaledRect(selection.translated(-own->geometry.topLeft()), float(pieceRatio)));
    } else {
        pieceRatio = ratio();
        piece = m_pixmap.copy(scaledRect(selection, float(pieceRatio)));
    }
    if (pieceRatio != 1.0)
        piece.setDevicePixelRatio(pieceRatio);
    return piece;
}
