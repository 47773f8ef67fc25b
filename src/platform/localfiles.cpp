#include "platform/localfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace platform {

namespace {

const QString uriListFormat = QStringLiteral("text/uri-list");

// Answers "text/uri-list" itself: QMimeData keeps URLs as QUrl and writes
// them out through QUrl, which would lose the bytes.
class LocalFilesMimeData final : public QMimeData
{
public:
    explicit LocalFilesMimeData(const QStringList& paths) : m_paths(paths)
    {
        for (const QString& path : paths)
            m_uriList += localFileUrl(path) + "\r\n";
    }

    QStringList formats() const override
    {
        QStringList all = QMimeData::formats();
        if (!all.contains(uriListFormat))
            all.append(uriListFormat);
        return all;
    }

protected:
    QVariant retrieveData(const QString& format, QVariant::Type type) const override
    {
        if (format != uriListFormat)
            return QMimeData::retrieveData(format, type);
        if (type == QVariant::ByteArray)
            return m_uriList;
        QVariantList urls;
        for (const QString& path : m_paths)
            urls.append(QUrl::fromLocalFile(path));
        return urls;
    }

private:
    QStringList m_paths;
    QByteArray m_uriList;
};

} // namespace

QByteArray localFileUrl(const QString& path)
{
    // Unreserved characters and "/" stay; every other byte is encoded.
    const QByteArray bytes = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    return QByteArrayLiteral("file://") + bytes.toPercentEncoding("/");
}

QMimeData* newLocalFilesMimeData(const QStringList& paths)
{
    return new LocalFilesMimeData(paths);
}

} // namespace platform
