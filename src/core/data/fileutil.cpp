#include "core/data/fileutil.h"

#include "core/data/fileops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

int readBigEndian32(const QByteArray& data, int offset)
{
    const auto* p = reinterpret_cast<const uchar*>(data.constData()) + offset;
    return int(quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]));
}

bool copyPath(const QString& source, const QString& target, bool force)
{
    const QFileInfo from(source);
    if (source == target || from.absoluteFilePath() == QFileInfo(target).absoluteFilePath())
        return true;
    if (!from.exists())
        return false;

    if (!from.isDir()) {
        const QString folder = QFileInfo(target).absolutePath();
        if (force && !QDir(folder).exists() && !QDir().mkpath(folder))
            return false;
        return copyFileOver(source, target);
    }

    // Folders are created only as files land in them; links to folders are
    // never followed, so a link cycle cannot make the copy endless.
    bool ok = true;
    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() && entry.isDir())
            continue;
        const QString name = entry.fileName();
        if (!copyPath(source + QLatin1Char('/') + name, target + QLatin1Char('/') + name, force))
            ok = false;
    }
    return ok;
}

QString pathWithoutSeparator(const QString& path)
{
    if (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        return path.left(path.size() - 1);
    return path;
}

QString pathFromUrl(const QUrl& url)
{
    return pathWithoutSeparator(url.toLocalFile());
}

QString pathFromUrlText(const QString& text)
{
    // "file:///home/a" names the absolute path "/home/a": only the scheme
    // and the empty host go.
    if (text.startsWith(QLatin1String("file://")))
        return text.mid(7);
    return text;
}

QString colorToText(const QColor& color)
{
    const auto hex = [](int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')); };
    const QString alpha = color.alpha() != 255 ? hex(color.alpha()) : QString();
    return QStringLiteral("#%1%2%3%4")
        .arg(alpha, hex(color.red()), hex(color.green()), hex(color.blue()));
}

QColor parseColor(uint value)
{
    if (value > 0xFFFFFF)
        return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF),
                      int(value >> 24));
    if (value > 0xFFFF)
        return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
    // One hex digit per channel; multiplying by 17 repeats the digit.
    const auto nibble = [value](int shift) { return int((value >> shift) & 0xF) * 17; };
    const int alpha = value > 0xFFF ? nibble(12) : 255;
    return QColor(nibble(8), nibble(4), nibble(0), alpha);
}

QColor parseColor(const QString& text)
{
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    digits.remove(QLatin1String("0x"));
    digits.remove(QLatin1String("0X"));
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    return parseColor(ok ? value : 0u);
}
