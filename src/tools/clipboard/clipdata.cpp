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
    // Eight steps of h * 31 + b at once: h * 31^8 plus the eight bytes times
    // falling powers. The same value (the ring of 64-bit words), but only one
    // multiplication in eight waits for the one before.
    constexpr quint64 p1 = 31;
    constexpr quint64 p2 = p1 * 31;
    constexpr quint64 p3 = p2 * 31;
    constexpr quint64 p4 = p3 * 31;
    constexpr quint64 p5 = p4 * 31;
    constexpr quint64 p6 = p5 * 31;
    constexpr quint64 p7 = p6 * 31;
    constexpr quint64 p8 = p7 * 31;
    const auto* s = reinterpret_cast<const signed char*>(bytes.constData());
    const qsizetype n = bytes.size();
    const auto at = [s](qsizetype i) { return quint64(qint64(s[i])); };
    quint64 h = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8)
        h = h * p8 + (at(i) * p7 + at(i + 1) * p6 + at(i + 2) * p5 + at(i + 3) * p4) +
            (at(i + 4) * p3 + at(i + 5) * p2 + at(i + 6) * p1 + at(i + 7));
    for (; i < n; ++i)
        h = h * 31u + at(i);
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
