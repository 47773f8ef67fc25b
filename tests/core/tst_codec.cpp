#include "core/data/codec.h"
#include "core/data/fileutil.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// A container laid out by hand: mode, row offset, key (big-endian), the
// checksum of `plain` (big-endian), then `payload` scrambled.
QByteArray layOutContainer(char mode, quint8 rowOffset, quint16 key, const QByteArray& plain,
                           QByteArray payload)
{
    scrambleBytes(reinterpret_cast<uchar*>(payload.data()), payload.size(), rowOffset, key);
    const quint32 c = edbChecksum(plain.constData(), plain.size());
    QByteArray header;
    header.append(mode).append(char(rowOffset));
    header.append(char(key >> 8)).append(char(key & 0xFF));
    header.append(char(c >> 24)).append(char(c >> 16)).append(char(c >> 8)).append(char(c));
    return header + payload;
}

QByteArray makeContainer(const QByteArray& plain, bool compress, quint8 rowOffset, quint16 key)
{
    return layOutContainer(char(compress ? 2 : 1), rowOffset, key, plain,
                           compress ? qCompress(plain, 9) : plain);
}

QByteArray sampleText(int size)
{
    QByteArray text;
    for (int i = 0; text.size() < size; ++i)
        text +=
            "{\"key" + QByteArray::number(i) + "\":\"value " + QByteArray::number(i * 7) + "\"},";
    return text.left(size);
}

bool isTokenCharacter(QChar ch)
{
    return (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) ||
           (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ||
           (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('-') ||
           ch == QLatin1Char('_') || ch == QLatin1Char('.');
}

} // namespace

class TestCodec : public QObject
{
    Q_OBJECT
private slots:
    void referenceVectors();
    void containersOfEarlierBuilds_data();
    void containersOfEarlierBuilds();
    void roundTrip_data();
    void roundTrip();
    void sameContentEncodesDifferently();
    void scrambleIsInvertibleForEveryRowOrder();
    void damagedContainers_data();
    void damagedContainers();
    void everySingleByteChangeIsCaught_data();
    void everySingleByteChangeIsCaught();
    void absurdUncompressedLengthIsRefused();
    void tokenRoundTrip_data();
    void tokenRoundTrip();
    void invalidTokens_data();
    void invalidTokens();
    void everySingleCharacterChangeOfTokenIsCaught();
    void filesRoundTrip();
    void writeFailures();
    void resourcesAreReadPlain();
    void randomInputNeverCrashes();

private:
    QTemporaryDir m_dir;
};

void TestCodec::referenceVectors()
{
    // Fixed outputs of this build's codec values: any change of a constant, of
    // the table seed or of the token map fails here, because it would make
    // every stored file and token unreadable.
    QCOMPARE(encodeEdbString(QStringLiteral("global")), QStringLiteral("ExnScGG08pRfPcs."));
    QCOMPARE(encodeEdbString(QStringLiteral("shortcut")), QStringLiteral("E1WkxuxQDjtVWGktzG.."));
    QCOMPARE(encodeEdbString(QStringLiteral("1003")), QStringLiteral("EaNN5gPmFr9P"));
    QCOMPARE(edbChecksum("", 0), 0x2f6b1d35u);
    QCOMPARE(edbChecksum("abc", 3), 0xa65c99f9u);

    QByteArray bytes;
    for (int i = 0; i < 16; ++i)
        bytes.append(char(i * 17));
    scrambleBytes(reinterpret_cast<uchar*>(bytes.data()), bytes.size(), 5, 1234);
    QCOMPARE(bytes.toHex(), QByteArray("0c34b78198c5a4b8cb0cf7ed7e49ce19"));

    // Bytes above 0x7f count as signed in the checksum.
    QCOMPARE(edbChecksum("\xc3\xa9", 2), 0x5a43dc5fu);
    QCOMPARE(encodeEdbString(QString::fromUtf8("\xe6\x88\xaa\xe5\x9b\xbe 2024-05-01 "
                                               "\xf0\x9f\x93\x8b")),
             QStringLiteral("EGAVpjwRh-q2EGZoCM4kf7tNpyKDquuAjwZh"));
}

void TestCodec::containersOfEarlierBuilds_data()
{
    QTest::addColumn<QByteArray>("container");
    QTest::addColumn<QByteArray>("plain");

    QTest::newRow("stored") << QByteArray::fromHex(
                                   "013af9f888f76de9d6ad9251a495929d8433676334cf71cc93954191e85b97")
                            << QByteArray("{\"theme\":2,\"stayTop\":1}");
    QTest::newRow("compressed")
        << QByteArray::fromHex("02168efa9003d4658666689d03dce181faa5f264ef0955f02bafd354250dfe3b"
                               "b185d3178bdf4171")
        << QByteArray("{\"k\":\"value\"},").repeated(40);
    // Chinese folder names: most bytes are above 0x7f.
    QTest::newRow("stored, Chinese lastDir")
        << QByteArray::fromHex("01228ca30dad0696bd41684e67a27f6b46727d425cfd673f028ef5a025bf7622"
                               "4ec84b79b90c85c901b5b2fae8112e42a936552ae344317d9b9e93d8557cc4dc"
                               "773e6a7c129d")
        << QByteArray("{\"lastDir\":\"/home/\xe6\x9d\x8e\xe9\x9b\xb7/\xe5\x9b\xbe\xe7\x89"
                      "\x87/\xe6\x88\xaa\xe5\x9b\xbe\",\"stayTop\":1,\"theme\":2}");
    QTest::newRow("compressed, Chinese lastDir")
        << QByteArray::fromHex("0224de8a8be185368cd1bcd462a5b9465d3e6619ab55a592dad8f19848d8b0b9"
                               "585df9e7cc455719368b3507252ee6fe608517d0d97f3549a245afb2de7c1137"
                               "54947f280f94014bd325df9a385e48442a5a56fd849d902e0a4d7ee5d7e12783"
                               "2c5e9c0bbd4efa8fec2c4690cf638ef683cae316f2683c9558c6a5678487bc0d"
                               "2bd994a28728ee49f107935cb1b9c275111be49835a62420d5ad8dcd0831398b"
                               "36d4d642a8e2f8af3445e08a81b07436ee5d34f6c6bba32ca20efd10f5950e56")
        << QByteArray("{\"args\":\"--mode=startup\",\"baseUrl\":\"https://"
                      "\xe4\xbe\x8b\xe5\xad\x90.\xe6\xb5\x8b\xe8\xaf\x95/v1\","
                      "\"ext\":\"\xe6\x89\xa9\xe5\xb1\x95\",\"gid\":\"\xe7\xbb\x84-7\","
                      "\"lastDir\":\"/home/\xe6\x9d\x8e\xe9\x9b\xb7/\xe6\x96\x87\xe6"
                      "\xa1\xa3/\xe6\x88\xaa\xe5\x9b\xbe/\xe4\xba\x8c\xe3\x80\x87"
                      "\xe4\xba\x8c\xe5\x9b\x9b\xe5\xb9\xb4\",\"runAtStartup\":1,"
                      "\"stayTop\":0,\"theme\":1}");
}

void TestCodec::containersOfEarlierBuilds()
{
    // Written once by an earlier build: files on users' disks look like this,
    // so they must keep decoding.
    QFETCH(QByteArray, container);
    QFETCH(QByteArray, plain);
    QVERIFY(decodeEdb(container));
    QCOMPARE(container, plain);
}

void TestCodec::roundTrip_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<bool>("compress");
    QTest::addColumn<int>("expectedMode");

    QTest::newRow("empty") << QByteArray() << true << 1;
    QTest::newRow("one byte") << QByteArray("x") << true << 1;
    QTest::newRow("127 bytes stored") << sampleText(127) << true << 1;
    QTest::newRow("128 bytes compressed") << sampleText(128) << true << 2;
    QTest::newRow("128 bytes not asked") << sampleText(128) << false << 1;
    QTest::newRow("large compressed") << sampleText(100000) << true << 2;
    QByteArray binary;
    for (int i = 0; i < 5000; ++i)
        binary.append(char((i * 131) ^ (i >> 3)));
    QTest::newRow("binary stored") << binary << false << 1;
    QTest::newRow("binary compressed") << binary << true << 2;
}

void TestCodec::roundTrip()
{
    QFETCH(QByteArray, plain);
    QFETCH(bool, compress);
    QFETCH(int, expectedMode);

    QByteArray data = plain;
    encodeEdb(data, compress);
    QCOMPARE(int(data.at(0)), expectedMode);
    QVERIFY(data.at(1) >= 0 && data.at(1) <= 126);
    if (plain.isEmpty())
        QCOMPARE(data.size(), 8);
    if (expectedMode == 1)
        QCOMPARE(data.size(), plain.size() + 8);
    QVERIFY(decodeEdb(data));
    QCOMPARE(data, plain);
}

void TestCodec::sameContentEncodesDifferently()
{
    const QByteArray plain = sampleText(300);
    QByteArray first = plain;
    QByteArray second = plain;
    encodeEdb(first, false);
    encodeEdb(second, false);
    QVERIFY(first != second);
    QVERIFY(decodeEdb(first));
    QVERIFY(decodeEdb(second));
    QCOMPARE(first, plain);
    QCOMPARE(second, plain);
}

void TestCodec::scrambleIsInvertibleForEveryRowOrder()
{
    // Every byte value at every row position: the decode rows undo the
    // encode rows whatever the key and offset.
    QByteArray all;
    for (int r = 0; r < 128; ++r)
        for (int v = 0; v < 256; ++v)
            all.append(char(v));
    for (int key : {0, 1, 1234, 65520, -7}) {
        for (uint offset : {0u, 1u, 126u, 127u, 1000u}) {
            QByteArray data = all;
            scrambleBytes(reinterpret_cast<uchar*>(data.data()), data.size(), offset, key);
            QVERIFY(data != all);
            unscrambleBytes(reinterpret_cast<uchar*>(data.data()), data.size(), offset, key);
            QCOMPARE(data, all);
        }
    }

    // Byte i uses row (offset + i) mod 127 however the data is cut: a large
    // buffer in one call equals the same bytes scrambled in short pieces.
    QByteArray large;
    for (int i = 0; i < 40001; ++i)
        large.append(char(i * 7 + (i >> 9)));
    for (int key : {0, 999}) {
        for (uint offset : {0u, 45u, 126u}) {
            QByteArray whole = large;
            scrambleBytes(reinterpret_cast<uchar*>(whole.data()), whole.size(), offset, key);
            QByteArray pieces = large;
            for (int start = 0; start < pieces.size(); start += 9999) {
                const int n = qMin(9999, pieces.size() - start);
                scrambleBytes(reinterpret_cast<uchar*>(pieces.data()) + start, n,
                              offset + uint(start), key);
            }
            QCOMPARE(whole, pieces);
        }
    }

    uchar order[127];
    shuffleRows(order, 127, 42);
    QVector<int> seen(127, 0);
    for (uchar row : order)
        ++seen[row];
    QCOMPARE(seen, QVector<int>(127, 1));
}

void TestCodec::damagedContainers_data()
{
    QTest::addColumn<QByteArray>("data");

    const QByteArray good = makeContainer("{\"a\":1}", false, 3, 77);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("seven bytes") << good.left(7);
    QTest::newRow("header only, wrong checksum") << good.left(8);
    QTest::newRow("truncated by one") << good.left(good.size() - 1);
    QByteArray negative = good;
    negative[1] = char(0x80);
    QTest::newRow("negative row offset") << negative;
    negative[1] = char(0xFF);
    QTest::newRow("row offset 0xff") << negative;
    // 130 reads the same rows as 3 (modulo 127), so only the sign refuses it.
    negative[1] = char(130);
    QTest::newRow("row offset 130, the rows of 3") << negative;
    QTest::newRow("plain json") << QByteArray("{\"theme\":2,\"stayTop\":1}");
    QTest::newRow("extra byte") << good + 'x';
    QByteArray modeTwo = good;
    modeTwo[0] = 2;
    QTest::newRow("stored payload marked compressed") << modeTwo;
    const QByteArray packed = makeContainer(sampleText(2000), true, 100, 4000);
    QTest::newRow("compressed truncated") << packed.left(packed.size() - 10);
    QTest::newRow("compressed, length only") << packed.left(12);
}

void TestCodec::damagedContainers()
{
    QFETCH(QByteArray, data);
    QVERIFY(!decodeEdb(data));
    QVERIFY(data.isEmpty());
}

void TestCodec::everySingleByteChangeIsCaught_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<bool>("compress");

    QTest::newRow("stored, 300-byte container") << sampleText(292) << false;
    QTest::newRow("compressed") << sampleText(1500) << true;
}

void TestCodec::everySingleByteChangeIsCaught()
{
    QFETCH(QByteArray, plain);
    QFETCH(bool, compress);

    // Row offset 17 + 127 = 144 is negative and would read the same rows.
    const quint8 rowOffset = 17;
    const quint16 key = 0xBEEF;
    const QByteArray container = makeContainer(plain, compress, rowOffset, key);
    if (!compress)
        QCOMPARE(container.size(), 300);
    // The few changes that are not damage: any mode byte but 2 of a stored
    // container means "stored"; qCompress's declared length (bytes 8-11) is
    // only a hint when it is not below the real length; zlib itself ignores
    // the level bits of its header (byte 13) and the fill bits of the last
    // deflate byte.
    const auto declaredLength = [&](const QByteArray& damaged) {
        QByteArray length = damaged.mid(8, 4);
        unscrambleBytes(reinterpret_cast<uchar*>(length.data()), 4, rowOffset, key);
        return quint32(readBigEndian32(length, 0));
    };
    int harmless = 0;
    for (int pos = 0; pos < container.size(); ++pos) {
        for (int v = 0; v < 256; ++v) {
            if (char(v) == container.at(pos))
                continue;
            QByteArray damaged = container;
            damaged[pos] = char(v);
            bool mustDecode = false;
            bool mayDecode = false;
            if (!compress) {
                mustDecode = pos == 0 && v != 2;
            } else if (pos >= 8 && pos < 12) {
                const quint32 declared = declaredLength(damaged);
                mustDecode = declared >= quint32(plain.size()) && declared <= 256u * 1024 * 1024;
            } else {
                mayDecode = pos == 13 || pos == container.size() - 5;
            }
            const QString where = QStringLiteral("byte %1 = %2").arg(pos).arg(v);
            if (decodeEdb(damaged)) {
                QVERIFY2(mustDecode || mayDecode,
                         qPrintable(where + QStringLiteral(" decoded although damaged")));
                QVERIFY2(damaged == plain,
                         qPrintable(where + QStringLiteral(" decoded to other bytes")));
                ++harmless;
            } else {
                QVERIFY2(!mustDecode, qPrintable(where + QStringLiteral(" refused")));
                QVERIFY(damaged.isEmpty());
            }
        }
    }
    QVERIFY(harmless > 0);
}

void TestCodec::absurdUncompressedLengthIsRefused()
{
    const QByteArray plain = sampleText(1000);
    const auto withDeclaredLength = [&plain](quint32 length) {
        QByteArray payload = qCompress(plain, 9);
        payload[0] = char(length >> 24);
        payload[1] = char(length >> 16);
        payload[2] = char(length >> 8);
        payload[3] = char(length);
        return layOutContainer(2, 9, 321, plain, payload);
    };

    // A checksum-valid payload declaring 1 MiB still decodes...
    QByteArray modest = withDeclaredLength(1u << 20);
    QVERIFY(decodeEdb(modest));
    QCOMPARE(modest, plain);
    // ...but one declaring more than 256 MiB is refused before allocating it.
    for (quint32 length : {256u * 1024 * 1024 + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        QByteArray absurd = withDeclaredLength(length);
        QVERIFY(!decodeEdb(absurd));
        QVERIFY(absurd.isEmpty());
    }
    // Declaring less than the real length is a damaged stream, not an overflow.
    QByteArray tooShort = withDeclaredLength(10);
    QVERIFY(!decodeEdb(tooShort));
}

void TestCodec::tokenRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("compressed");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("app id") << "2001" << false;
    QTest::newRow("name") << "global" << false;
    QTest::newRow("unicode") << QString::fromUtf8(
                                    "\xe5\x89\xaa\xe8\xb4\xb4\xe6\x9d\xbf \xf0\x9f\x93\x8b")
                             << false;
    QTest::newRow("127 bytes") << QString(127, QLatin1Char('q')) << false;
    QTest::newRow("128 bytes") << QString(128, QLatin1Char('q')) << true;
    QTest::newRow("200 bytes") << QString::fromLatin1(sampleText(200)) << true;
    QTest::newRow("long path") << QString::fromLatin1(sampleText(3000)) << true;
}

void TestCodec::tokenRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(bool, compressed);
    const QString token = encodeEdbString(text);
    // A stored token is the Base64 form of the 5 header bytes and the text,
    // one character for every 6 bits; a compressed one is shorter.
    const int storedLength = 4 * ((text.toUtf8().size() + 5 + 2) / 3);
    if (compressed)
        QVERIFY2(token.size() < storedLength, qPrintable(token));
    else
        QCOMPARE(token.size(), storedLength);
    QCOMPARE(encodeEdbString(text), token);
    QVERIFY(token.size() >= 8);
    // Safe as a file name and as a command-line argument.
    QVERIFY(!token.startsWith(QLatin1Char('-')));
    for (QChar ch : token)
        QVERIFY2(isTokenCharacter(ch), qPrintable(token));
    QCOMPARE(decodeEdbString(token), text);
}

void TestCodec::invalidTokens_data()
{
    QTest::addColumn<QString>("token");
    const QString good = encodeEdbString(QStringLiteral("shortcut"));
    QTest::newRow("empty") << QString();
    QTest::newRow("seven characters") << good.left(7);
    QTest::newRow("shortened") << good.left(good.size() - 4);
    QTest::newRow("non-ASCII character") << good.left(3) + QChar(0xE9) + good.mid(4);
    QTest::newRow("wide character") << good + QChar(0x4E2D);
    QTest::newRow("plain name") << "shortcut";
    QTest::newRow("base64 of the name") << QString::fromLatin1(QByteArray("shortcut").toBase64());
}

void TestCodec::invalidTokens()
{
    QFETCH(QString, token);
    QCOMPARE(decodeEdbString(token), QString());
}

void TestCodec::everySingleCharacterChangeOfTokenIsCaught()
{
    const QString text = QStringLiteral("shortcut");
    const QString token = encodeEdbString(text);
    const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.+/= ");
    for (int pos = 0; pos < token.size(); ++pos) {
        for (QChar ch : alphabet) {
            if (ch == token.at(pos))
                continue;
            QString damaged = token;
            damaged[pos] = ch;
            const QString decoded = decodeEdbString(damaged);
            // Unused fill bits or skipped characters may leave the text intact;
            // anything else is refused.
            QVERIFY2(decoded.isEmpty() || decoded == text, qPrintable(damaged));
        }
    }
}

void TestCodec::filesRoundTrip()
{
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("new/sub/folder/app.bdb"));
    const QByteArray plain = sampleText(5000);
    QByteArray data = plain;
    QVERIFY(writeEdbFile(data, path, true));
    // The caller's array holds the written container.
    QCOMPARE(data.at(0), char(2));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), data);
    file.close();
    QCOMPARE(readEdbFile(path, true), plain);

    // Rewriting replaces the file; a reader holding the old one keeps it whole.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(writeEdbFile(QByteArray("short"), path, true));
    QCOMPARE(file.readAll(), data);
    QCOMPARE(readEdbFile(path, true), QByteArray("short"));
    QVERIFY(QDir(m_dir.filePath(QStringLiteral("new/sub/folder"))).entryList(QDir::Files) ==
            QStringList{QStringLiteral("app.bdb")});

    // A settings file holding plain JSON text, or nothing, reads as empty.
    const QString plainPath = m_dir.filePath(QStringLiteral("plain.bdb"));
    QFile plainFile(plainPath);
    QVERIFY(plainFile.open(QIODevice::WriteOnly));
    plainFile.write("{\"theme\":2}");
    plainFile.close();
    QVERIFY(readEdbFile(plainPath, true).isEmpty());
    QVERIFY(readEdbFile(m_dir.filePath(QStringLiteral("missing.bdb")), true).isEmpty());
}

void TestCodec::writeFailures()
{
    // The path names a folder: the file cannot be opened.
    const QString folder = m_dir.filePath(QStringLiteral("is-a-folder"));
    QVERIFY(QDir().mkpath(folder));
    QByteArray data("payload");
    QTest::ignoreMessage(QtWarningMsg, qPrintable(folder + QStringLiteral(" not open")));
    QVERIFY(!writeEdbFile(data, folder, true));
    QCOMPARE(data, QByteArray("payload")); // nothing was encoded

    // The folder cannot be created (a file stands in its way): false, no message.
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(!writeEdbFile(data, blocker + QStringLiteral("/x.bdb"), true));
}

void TestCodec::resourcesAreReadPlain()
{
    const QString resource = QStringLiteral(":res/qss/tiny_win.qss");
    QFile file(resource);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray plain = file.readAll();
    QVERIFY(!plain.isEmpty());
    QCOMPARE(readEdbFile(resource, true), plain);
    QVERIFY(readEdbFile(resource, false).isEmpty());
}

void TestCodec::randomInputNeverCrashes()
{
    // Random bytes and randomly damaged real containers and tokens; under the
    // sanitizers this also shows no read outside the data.
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    const QByteArray plain = sampleText(700);
    const QByteArray containers[] = {makeContainer(plain, false, 5, 9),
                                     makeContainer(plain, true, 120, 65000)};
    const QString token = encodeEdbString(QString::fromLatin1(sampleText(200)));

    for (int round = 0; round < 4000; ++round) {
        QByteArray bytes(random.bounded(200), Qt::Uninitialized);
        for (char& ch : bytes)
            ch = char(random.bounded(256));
        QByteArray copy = bytes;
        if (decodeEdb(copy))
            QVERIFY(bytes.size() >= 8);
        decodeEdbString(QString::fromLatin1(bytes));
        decodeEdbString(QString::fromUtf8(bytes));

        QByteArray damaged = containers[round % 2];
        for (int c = 1 + random.bounded(3); c > 0; --c)
            damaged[random.bounded(damaged.size())] = char(random.bounded(256));
        if (decodeEdb(damaged))
            QCOMPARE(damaged, plain);

        QString damagedToken = token;
        damagedToken[random.bounded(damagedToken.size())] = QChar(random.bounded(128));
        const QString decoded = decodeEdbString(damagedToken);
        QVERIFY(decoded.isEmpty() || decoded == QString::fromLatin1(sampleText(200)));
    }
}

BRIMLET_TEST_GUILESS_MAIN(TestCodec)
#include "tst_codec.moc"
