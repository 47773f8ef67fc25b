#include "core/data/filenames.h"

#include <QTextCodec>

namespace {

constexpr ushort firstKept = 0xDC80; // the byte 0x80
constexpr ushort lastKept = 0xDCFF;  // the byte 0xFF
constexpr uchar byteOrderMark[] = {0xEF, 0xBB, 0xBF};
constexpr int qtUtf8Mib = 106;

// A low surrogate of the kept range that no high surrogate comes before is
// a kept byte; after one it is half of a real character.
bool isKeptByte(const QChar* text, int i)
{
    const ushort u = text[i].unicode();
    return u >= firstKept && u <= lastKept && (i == 0 || !text[i - 1].isHighSurrogate());
}

bool startsWithByteOrderMark(const char* bytes, int length)
{
    return length >= 3 && uchar(bytes[0]) == byteOrderMark[0] &&
           uchar(bytes[1]) == byteOrderMark[1] && uchar(bytes[2]) == byteOrderMark[2];
}

// The length of the UTF-8 sequence at `s` (at most `left` bytes), or 0 when
// it is not one: overlong forms, surrogates and code points past U+10FFFF
// are not.
int sequenceLength(const uchar* s, int left, uint& codePoint)
{
    const uchar lead = s[0];
    int length;
    uint minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((s[k] & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (s[k] & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

QString decodeKeepingBytes(const char* bytes, int length)
{
    QString text;
    text.reserve(length);
    const auto* s = reinterpret_cast<const uchar*>(bytes);
    int i = 0;
    while (i < length) {
        if (s[i] < 0x80) {
            text += QChar(s[i++]);
            continue;
        }
        uint codePoint = 0;
        const int n = sequenceLength(s + i, length - i, codePoint);
        if (n == 0) {
            text += QChar(ushort(0xDC00 + s[i++]));
            continue;
        }
        if (QChar::requiresSurrogates(codePoint)) {
            text += QChar(QChar::highSurrogate(codePoint));
            text += QChar(QChar::lowSurrogate(codePoint));
        } else {
            text += QChar(ushort(codePoint));
        }
        i += n;
    }
    return text;
}

// UTF-8 whose every byte outside UTF-8 is kept. Each call converts the whole
// of its input: a text stream that splits a character between two reads
// gets kept bytes for it, so the program's streams name their codec.
class KeptBytesUtf8 final : public QTextCodec
{
public:
    QByteArray name() const override { return QByteArrayLiteral("UTF-8 (bytes kept)"); }
    int mibEnum() const override { return -106; }

protected:
    QString convertToUnicode(const char* in, int length, ConverterState* state) const override
    {
        // A stream's first read drops the byte order mark, as Qt's UTF-8 does.
        if (state && !(state->flags & IgnoreHeader)) {
            state->flags |= IgnoreHeader;
            if (startsWithByteOrderMark(in, length)) {
                in += 3;
                length -= 3;
            }
        }
        // Qt's decoder is the fast one, and right for text that is UTF-8; it
        // drops a leading byte order mark, which a name keeps.
        if (!startsWithByteOrderMark(in, length)) {
            QString text = QString::fromUtf8(in, length);
            if (!text.contains(QChar::ReplacementCharacter))
                return text;
        }
        return decodeKeepingBytes(in, length);
    }

    QByteArray convertFromUnicode(const QChar* in, int length, ConverterState* state) const override
    {
        QByteArray bytes;
        if (state && !(state->flags & IgnoreHeader)) {
            state->flags |= IgnoreHeader;
            bytes.append(reinterpret_cast<const char*>(byteOrderMark), 3);
        }
        int from = 0;
        for (int i = 0; i < length; ++i) {
            if (!isKeptByte(in, i))
                continue;
            bytes += QString::fromRawData(in + from, i - from).toUtf8();
            bytes += char(in[i].unicode() - 0xDC00);
            from = i + 1;
        }
        bytes += QString::fromRawData(in + from, length - from).toUtf8();
        return bytes;
    }
};

} // namespace

void useReversibleFileNames()
{
    const QTextCodec* current = QTextCodec::codecForLocale();
    if (!current || current->mibEnum() != qtUtf8Mib)
        return;
    // Qt owns every codec made and deletes them at exit.
    QTextCodec::setCodecForLocale(new KeptBytesUtf8);
}

bool hasKeptBytes(const QString& name)
{
    for (int i = 0; i < name.size(); ++i) {
        if (isKeptByte(name.constData(), i))
            return true;
    }
    return false;
}

QString displayFileName(const QString& name)
{
    if (!hasKeptBytes(name))
        return name;
    QString shown = name;
    for (int i = 0; i < shown.size(); ++i) {
        if (isKeptByte(name.constData(), i))
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}
