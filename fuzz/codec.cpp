// The storage container and its string tokens: stored files, cached
// documents, downloaded packages and the tokens of file names and links.

#include "fuzzsupport.h"

#include "core/data/codec.h"

namespace {

bool isTokenCharacter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
           u == '_' || u == '.';
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    buildEdbTables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const quint8 choice = input.byte();
    const QByteArray payload = input.rest();

    // The input as a container from outside: refused ones leave nothing.
    QByteArray outside = payload;
    const bool decoded = decodeEdb(outside);
    if (!decoded)
        FUZZ_CHECK(outside.isEmpty(),
                   QStringLiteral("refused container kept %1 bytes").arg(outside.size()));
    const quint32 cap = quint32(choice) * 16;
    QByteArray capped = payload;
    if (decodeEdb(capped, cap)) {
        FUZZ_CHECK(
            quint32(capped.size()) <= cap,
            QStringLiteral("%1 bytes decoded under a cap of %2").arg(capped.size()).arg(cap));
        FUZZ_CHECK(decoded && capped == outside, QStringLiteral("the cap changed the payload"));
    }

    // The input as a payload: what is written reads back, within a cap of its
    // size and not below it.
    QByteArray container = payload;
    encodeEdb(container, choice & 1);
    QByteArray back = container;
    FUZZ_CHECK(
        decodeEdb(back, quint32(payload.size())) && back == payload,
        QStringLiteral("a written container of %1 bytes did not read back").arg(payload.size()));
    if (!payload.isEmpty()) {
        back = container;
        FUZZ_CHECK(
            !decodeEdb(back, quint32(payload.size() - 1)),
            QStringLiteral("a container of %1 bytes passed a smaller cap").arg(payload.size()));
    }

    // Tokens: any text from outside, and the round trip of a text.
    decodeEdbString(QString::fromLatin1(payload));
    const QString text = QString::fromUtf8(payload);
    const QString token = encodeEdbString(text);
    for (const QChar c : token)
        FUZZ_CHECK(isTokenCharacter(c),
                   QStringLiteral("token character U+%1").arg(c.unicode(), 4, 16));
    FUZZ_CHECK(token == encodeEdbString(text), QStringLiteral("one text gave two tokens"));
    FUZZ_CHECK(decodeEdbString(token) == text, QStringLiteral("token ") + token);
    return 0;
}
