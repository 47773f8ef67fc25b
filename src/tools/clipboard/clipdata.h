#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>

struct ClipData;

// The full image of a capture is encoded to PNG on a worker thread. The task
// and the record share this token: the record's destructor cancels it, so a
// task whose record was trimmed, removed or replaced drops its result instead
// of touching the record.
struct ImageJob
{
    std::atomic<bool> cancelled{false};
    ClipData* owner = nullptr; // GUI thread only; valid while not cancelled
};

// The row of a record as the table's writer knows it. The writer's thread
// sets id and file when the insert ran; every later change of the record is
// posted after it and reads them there. `owner` is the GUI thread's: the
// record that stands for the row now, null once it is gone.
struct RowKey
{
    qint64 id = -1;
    int file = 0; // the writer's count of fresh files when id was given
    ClipData* owner = nullptr;
};

// One recorded clipboard content. In the window's list only the small fields
// are kept; the payloads are read from the table by id when needed.
struct ClipData
{
    ClipData() = default;
    ClipData(const ClipData&) = delete;
    ClipData& operator=(const ClipData&) = delete;
    ~ClipData();

    qint64 id = -1; // row id; -1 while the record has no row (yet)
    qint64 hash = 0;
    qint64 createT = 0;
    qint64 updateT = 0;
    bool pinned = false;
    bool hasImage = false;
    bool hasExtra = false;
    bool imagePending = false; // never stored
    QByteArray text;           // UTF-8
    QByteArray formats;        // JSON array of {"key", "size"} describing `data`
    QByteArray image;          // PNG
    QByteArray thumbnail;      // PNG, at most 128 x 48 px
    QByteArray data;           // the further formats' payloads, one after another
    std::shared_ptr<ImageJob> imageJob;
    std::shared_ptr<RowKey> rowKey; // null: the record has no row

    // Drops the payloads once the record is stored.
    void dropPayloads();

    // h = h * 31 + b over the bytes taken as signed 8-bit values, in 64-bit
    // arithmetic that wraps. Stored rows carry these values in their UNIQUE
    // hash column, so this is part of the file format.
    static qint64 hashBytes(const QByteArray& bytes);
};

// Signed 64-bit arithmetic that wraps, for the hash combinations.
inline qint64 wrapMulAdd(qint64 h, qint64 factor, qint64 add)
{
    return qint64(quint64(h) * quint64(factor) + quint64(add));
}

// One further format of a record: its MIME name and payload.
struct ClipFormat
{
    QString key;
    QByteArray payload;
};

// `formats` text for payloads (compact JSON, capture order).
QByteArray formatsJson(const QList<ClipFormat>& formats);
// Cuts `data` by the sizes of `formats`, in order; stops at the first entry
// that does not fit, which is left out with every later one.
QList<ClipFormat> splitFormats(const QByteArray& formats, const QByteArray& data);

// The text of a record: UTF-8 up to the first NUL byte.
QString clipText(const QByteArray& text);
