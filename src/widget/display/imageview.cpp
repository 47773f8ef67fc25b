#include "widget/display/imageview.h"

#include "core/data/fileio.h"
#include "core/data/globals.h"
#include "core/data/translations.h"
#include "core/runtime/globalconfig.h"
#include "view/clickstate.h"
#include "widget/containers/appmenu.h"
#include "widget/windows/appdialog.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>
#include <QMovie>
#include <QPointer>

ImageView::ImageView(QWidget* parent) : BaseLabel(parent)
{
    registerImageDataType();
    setObjectName(QStringLiteral("Image"));
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // Replaces the label's own text menu.
    setClickCallback([this](QMouseEvent* event, bool) { return showContextMenu(event); });
}

ImageView::~ImageView()
{
    // The movie reads the GIF bytes through its buffer: it goes first.
    delete m_movie;
}

void ImageView::setImage(const ImageData& image)
{
    dropMovie();
    if (!image.pixmap.isNull()) {
        m_pixmap = image.pixmap;
        QLabel::setPixmap(m_pixmap);
    } else if (!image.image.isNull()) {
        m_pixmap = QPixmap::fromImage(image.image);
        QLabel::setPixmap(m_pixmap);
    }
}

void ImageView::setPixmap(const QPixmap& pixmap, int maxSize, bool autoScale)
{
    // A still picture replaces an animation, also for "Save Picture".
    dropMovie();
    m_pixmap = pixmap;
    if (maxSize < 0 || (autoScale && qMax(pixmap.width(), pixmap.height()) < maxSize)) {
        QLabel::setPixmap(pixmap);
        return;
    }
    QLabel::setPixmap(pixmap.height() <= pixmap.width()
                          ? pixmap.scaledToWidth(maxSize, Qt::FastTransformation)
                          : pixmap.scaledToHeight(maxSize, Qt::FastTransformation));
}

bool ImageView::setData(const QByteArray& data, const QString& format)
{
    if (format.contains(QLatin1String("gif"))) {
        QLabel::clear();
        dropMovie();
        if (!m_gifData)
            m_gifData = std::make_unique<QByteArray>();
        m_movie = new QMovie(this);
        auto* buffer = new QBuffer(m_gifData.get(), m_movie);
        buffer->open(QIODevice::ReadWrite);
        m_movie->setDevice(buffer);
        m_movie->setCacheMode(QMovie::CacheAll);
        m_movie->setFormat("gif");
        setMovie(m_movie);
        *m_gifData = data;
        m_movie->stop();
        m_movie->start();
        return true;
    }

    QPixmap picture;
    if (!picture.loadFromData(data))
        return false;
    dropMovie();
    m_pixmap = picture;
    QLabel::setPixmap(picture);
    return true;
}

void ImageView::clear()
{
    QLabel::clear();
    dropMovie();
}

void ImageView::setAutoSave(bool on)
{
    m_autoSave = on;
    if (on)
        m_canSave = true;
}

void ImageView::dropMovie()
{
    if (!m_movie)
        return;
    // Stopped at once so that it reads no more; deleted with its buffer once
    // the events under way are through.
    m_movie->stop();
    if (QLabel::movie() == m_movie)
        QLabel::clear();
    m_movie->disconnect(this);
    m_movie->deleteLater();
    m_movie = nullptr;
}

bool ImageView::showContextMenu(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton || clickDistance2 >= maxClickDistance2)
        return false;
    if (!m_canSave && !m_autoSave)
        return false;
    if (m_pixmap.isNull() && !m_movie)
        return false;

    auto* menu = new AppMenu(this);
    menu->addSeparator();
    if (!m_pixmap.isNull()) {
        QAction* copy = menu->addAction(::tr("Copy Picture"));
        connect(copy, &QAction::triggered, this, &ImageView::copyPicture, Qt::DirectConnection);
    }
    QAction* save = menu->addAction(::tr("Save Picture"));
    connect(save, &QAction::triggered, this, &ImageView::savePicture, Qt::DirectConnection);
    menu->move(event->globalPos());
    menu->show(true, false);
    return true;
}

void ImageView::copyPicture()
{
    QApplication::clipboard()->setImage(m_pixmap.toImage(), QClipboard::Clipboard);
}

void ImageView::savePicture()
{
    if (!m_autoSave) {
        emit onSave();
        return;
    }
    // After clear() the label shows nothing: there is nothing to save.
    const QPixmap shown = QLabel::pixmap(Qt::ReturnByValue);
    if (!m_movie && shown.isNull())
        return;

    const QString suggested = QStringLiteral("%1/%2").arg(
        lastDir, m_movie ? QStringLiteral("animator.gif") : QStringLiteral("image.png"));
    const QPointer<ImageView> self(this);
    const QString path = QFileDialog::getSaveFileName(this, ::tr("Save Picture"), suggested,
                                                      ::tr("format_image_save"));
    // The window may have been closed while the dialog was open.
    if (!self || path.isEmpty())
        return;

    const QString folder = QFileInfo(path).absolutePath();
    if (folder != lastDir) {
        globalConfig.put("lastDir", folder);
        saveGlobalConfig();
    }
    lastDir = folder;

    // Encoded first and written whole: a full disk leaves an earlier file as it was.
    QByteArray bytes;
    if (!m_movie) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!shown.save(&buffer, QFileInfo(path).suffix().toLatin1().constData()))
            bytes.clear();
    } else if (m_gifData) {
        bytes = *m_gifData;
    }
    if (!bytes.isEmpty() && writeFile(bytes, path))
        return;
    AppDialog::create(window(), ::tr("Save Failed"), path.toHtmlEscaped())
        ->addConfirm()
        ->make(false);
}
