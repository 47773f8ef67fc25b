#pragma once

#include <QStringList>

class JSON;

// The clipboard history's settings in its configuration document: one
// reader and one writer that know the keys, defaults and bounds.
struct ClipboardSettings
{
    bool enabled = true;  // "on": recording is on only when it is 1
    int maxCount = 128;   // "maxCount", 10..4999
    int maxDataSize = 10; // "maxDataSize" in MB, 1..99
    QStringList types;    // "types": format patterns, no duplicates

    static constexpr int minCount = 10;
    static constexpr int maxCountLimit = 4999;
    static constexpr int minDataSize = 1;
    static constexpr int maxDataSizeLimit = 99;

    qint64 maxDataBytes() const { return qint64(maxDataSize) * 1048576; }
    // Whether image recording is on (the exact entry "image").
    bool recordsImages() const { return types.contains(QStringLiteral("image")); }
};

QStringList defaultClipTypes();

// The settings of a configuration document; the defaults where it is no
// object or lacks a key.
ClipboardSettings readClipboardSettings(const JSON& config);

// Number texts of the settings page: a text that is no number gives 0, then
// clamped to the bounds.
int clampedCount(const QString& text);
int clampedDataSize(const QString& text);

// The list without later repeats of an entry.
QStringList withoutDuplicates(const QStringList& list);
