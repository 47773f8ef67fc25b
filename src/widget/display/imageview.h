#pragma once

#include "widget/display/imagedata.h"
#include "widget/text/baselabel.h"

#include <QByteArray>
#include <QPixmap>
#include <QString>

#include <memory>

class QMouseEvent;
class QMovie;

// The picture view: a still picture, scaled to a bound when asked, or a GIF
// animation, with a right-click menu to copy or save the picture. Scripts
// may take saving over through onSave().
class ImageView final : public BaseLabel
{
    Q_OBJECT
    Q_PROPERTY(bool canSave READ canSave WRITE setCanSave)
    Q_PROPERTY(bool autoSave READ autoSave WRITE setAutoSave)

public:
    Q_INVOKABLE explicit ImageView(QWidget* parent = nullptr);
    ~ImageView() override;

    // The animation shown, or null.
    QMovie* movie() const { return m_movie; }
    // The last still picture given, unscaled.
    QPixmap lastPixmap() const { return m_pixmap; }

Q_SIGNALS:
    void onSave();

public Q_SLOTS:
    void setImage(const ImageData& image);
    // maxSize < 0 shows the picture as it is; otherwise its longer side is
    // scaled to maxSize, unless autoScale and it already fits.
    void setPixmap(const QPixmap& pixmap, int maxSize = -1, bool autoScale = false);
    // A format containing "gif" plays the bytes as an animation; anything
    // else decodes a still picture, false when that fails.
    bool setData(const QByteArray& data, const QString& format = QString());
    void clear();
    bool canSave() const { return m_canSave; }
    void setCanSave(bool canSave) { m_canSave = canSave; }
    bool autoSave() const { return m_autoSave; }
    // Switching it on also offers the menu.
    void setAutoSave(bool on);
    void setScaledContents(bool scale) { QLabel::setScaledContents(scale); }

private:
    void dropMovie();
    bool showContextMenu(QMouseEvent* event);
    void copyPicture();
    void savePicture();

    bool m_canSave = false;
    bool m_autoSave = false;
    QMovie* m_movie = nullptr;
    std::unique_ptr<QByteArray> m_gifData;
    QPixmap m_pixmap;
};
