#include "tools/clipboard/clipdata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

ClipData::~ClipData()
{
    if (imageJob)
        imageJob->cancelled = true;
    if (rowKey && rowKey->owner == this)
        rowKey->owner = nullptr;
}

void ClipData::dropPayloads()
{
    formats.clear();
    image.clear();
    thumbnail.clear();
    data.clear();
}

qint64 ClipData::hashBytes(const QByteArray& bytes)
{
    quint64 h = 0;
    for (const char c : bytes)
        h = h * 31u + quint64(qint64(static_cast<signed char>(c)));
    return qint64(h);
}

QByteArray formatsJson(const QList<ClipFormat>& formats)
{
    QJsonArray array;
    for (const ClipFormat& f : formats)
        array.append(QJsonObject{{QStringLiteral("key"), f.key},
                                 {QStringLiteral("size"), f.payload.size()}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QList<ClipFormat> splitFormats(const QByteArray& formats, const QByteArray& data)
{
    QList<ClipFormat> out;
    const QJsonArray array = QJsonDocument::fromJson(formats).array();
    qint64 offset = 0;
    for (const QJsonValue& entry : array) {
        const QJsonObject object = entry.toObject();
        const qint64 size = qint64(object.value(QStringLiteral("size")).toDouble(0));
        // A negative size would read backwards: treat it as not fitting.
        if (size < 0 || offset + size > data.size())
            break;
        out.append(
            {object.value(QStringLiteral("key")).toString(), data.mid(int(offset), int(size))});
        offset += size;
    }
    return out;
}

QString clipText(const QByteArray& text)
{
    const int nul = text.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? text : text.left(nul));
}
