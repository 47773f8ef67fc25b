#include "core/data/apptime.h"
#include "platform/clipboardreader.h"
#include "support/testenvironment.h"
#include "tools/clipboard/clipboardhistory.h"
#include "tools/clipboard/clipformats_p.h"

#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <zlib.h>

#include <thread>

namespace {

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// A PNG whose header claims `w` x `h` pixels over a tiny body: what a huge
// image looks like before it is decoded.
QByteArray pngClaiming(quint32 w, quint32 h)
{
    QByteArray bytes = png(QImage(4, 4, QImage::Format_RGB32));
    auto put32 = [&bytes](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (24 - 8 * i)) & 0xff);
    };
    put32(16, w);
    put32(20, h);
    // The header chunk's CRC covers its type and data (bytes 12..28).
    put32(29, quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + 12), 17)));
    return bytes;
}

ClipboardSettings defaultSettings()
{
    ClipboardSettings s;
    s.types = defaultClipTypes();
    return s;
}

// Counts how often the capture asks it for its formats: each ask is a look
// at the clipboard.
class CountedMime final : public QMimeData
{
public:
    explicit CountedMime(int* looks) : m_looks(looks) {}
    QStringList formats() const override
    {
        ++*m_looks;
        return QMimeData::formats();
    }

private:
    int* m_looks;
};

QImage filledImage(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A clipboard reader that hands out `content`, from a thread of its own as
// the X11 reader does: what it fetches is what the chooser asked for.
class FixedReader final : public platform::ClipboardReader
{
public:
    ~FixedReader() override
    {
        for (std::thread& t : m_threads)
            t.join();
    }
    void read(platform::ClipboardChooser choose, platform::ClipboardDone done) override
    {
        ++reads;
        m_threads.emplace_back([content = content, choose, done] {
            platform::ClipboardSnapshot snapshot;
            snapshot.status = platform::ClipboardSnapshot::Read;
            snapshot.formats = content.formats;
            for (const platform::ClipboardWant& want : choose(content.formats)) {
                const QByteArray payload = content.payloads.value(want.format);
                if (want.maxBytes < 0 || payload.size() <= want.maxBytes)
                    snapshot.payloads.insert(want.format, payload);
            }
            done(std::move(snapshot));
        });
    }
    void change(qint64 seenAtMs) { emit ownerChanged(seenAtMs); }

    platform::ClipboardSnapshot content;
    int reads = 0; // GUI thread

private:
    std::vector<std::thread> m_threads;
};

} // namespace

class ClipCaptureTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void contentAndHash_data();
    void contentAndHash();
    void payloadLimitSkipsLargeKeepsSmall();
    void imagesBeyondTheLimitAreNotDecoded_data();
    void imagesBeyondTheLimitAreNotDecoded();
    void picturesDecodeIntoKeptMemory();
    void randomMimeData();
    void readTextIsWhatQtDecodes_data();
    void readTextIsWhatQtDecodes();
    void mimeRule_data();
    void mimeRule();
    void repeatMovesRecordToFront();
    void sameContentTwiceIsDropped();
    void burstIsCapturedOnceAfterTheQuietTime();
    void changesWithin360msOfACaptureAreDropped();
    void formatsListedLateAreCaptured();
    void disabledRecordingIgnoresChanges();
    void imageIsEncodedOffTheGuiThread();
    void removedRecordIsNotTouchedByItsEncoding();
    void restorePutsEveryFormatBack();
    void restoreOfAMissingRowLeavesClipboard();
    void failedInsertLeavesNoRecord();
    void quietTimeCountsFromWhenTheChangeWasSeen();
    void guiThreadTimePerCapture_data();
    void guiThreadTimePerCapture();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ClipboardHistory> m_history;
    qint64 m_now = 1000000; // the history's clock in the tests that set it
    void setClipboard(QMimeData* mime) { QGuiApplication::clipboard()->setMimeData(mime); }
    void setClipboardText(const QString& text)
    {
        auto* mime = new QMimeData;
        mime->setText(text);
        setClipboard(mime);
    }
    // Returns once every check that a change before it could have started
    // has run: a timer of the quiet time started now fires after theirs.
    void passQuietTime()
    {
        QSignalSpy passed(this, &QObject::objectNameChanged);
        QTimer::singleShot(captureQuietMs + 1, this, [this] { setObjectName(objectName() + "."); });
        QVERIFY(passed.wait(60000));
    }
    void waitForEncodings()
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_history->runningEncodings(), 0, 10000);
        QCoreApplication::processEvents();
    }
};

void ClipCaptureTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_history = std::make_unique<ClipboardHistory>(m_dir->filePath("clip.bdb1"), defaultSettings());
    m_history->open();
    QGuiApplication::clipboard()->clear();
}

void ClipCaptureTest::cleanup()
{
    if (m_history)
        waitForEncodings();
    m_history.reset();
}

void ClipCaptureTest::contentAndHash_data()
{
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<QList<QByteArray>>("payloads");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("captured");
    QTest::addColumn<QByteArray>("expectedFormats");
    QTest::addColumn<qint64>("expectedHash");

    const QByteArray html("<b>bold</b>");
    const qint64 hHtml = ClipData::hashBytes(html);
    QTest::newRow("plain text") << QStringList() << QList<QByteArray>() << "hello" << true
                                << QByteArray() << ClipData::hashBytes("hello");
    // Further formats: 32 x hash(data), whatever the text.
    QTest::newRow("text and html")
        << QStringList{"text/html"} << QList<QByteArray>{html} << "bold" << true
        << QByteArray(R"([{"key":"text/html","size":11}])") << qint64(quint64(hHtml) * 32u);
    QTest::newRow("same html other text")
        << QStringList{"text/html"} << QList<QByteArray>{html} << "other" << true
        << QByteArray(R"([{"key":"text/html","size":11}])") << qint64(quint64(hHtml) * 32u);
    QTest::newRow("uri list gets its line end")
        << QStringList{"text/uri-list"} << QList<QByteArray>{"file:///tmp/a"} << QString() << true
        << QByteArray(R"([{"key":"text/uri-list","size":15}])")
        << qint64(quint64(ClipData::hashBytes("file:///tmp/a\r\n")) * 32u);
    QTest::newRow("windows name is stored as its mime name")
        << QStringList{"text/rtf"} << QList<QByteArray>{"{\\rtf1}"} << QString() << true
        << QByteArray(R"([{"key":"text/rtf","size":7}])")
        << qint64(quint64(ClipData::hashBytes("{\\rtf1}")) * 32u);
    QTest::newRow("format not in types")
        << QStringList{"application/x-thing"} << QList<QByteArray>{"x"} << QString() << false
        << QByteArray() << qint64(0);
    QTest::newRow("plain text variants are the text")
        << QStringList{"text/plain;charset=utf-8"} << QList<QByteArray>{"hi"} << "hi" << true
        << QByteArray() << ClipData::hashBytes("hi");
    QTest::newRow("secret") << QStringList{"x-kde-passwordManagerHint"}
                            << QList<QByteArray>{"secret"} << "hunter2" << false << QByteArray()
                            << qint64(0);
    QTest::newRow("not secret") << QStringList{"x-kde-passwordManagerHint"}
                                << QList<QByteArray>{"public"} << "hunter2" << true << QByteArray()
                                << ClipData::hashBytes("hunter2");
    QTest::newRow("nothing") << QStringList() << QList<QByteArray>() << QString() << false
                             << QByteArray() << qint64(0);
    QTest::newRow("empty payload") << QStringList{"text/html"} << QList<QByteArray>{""} << QString()
                                   << false << QByteArray() << qint64(0);
}

void ClipCaptureTest::contentAndHash()
{
    QFETCH(QStringList, formats);
    QFETCH(QList<QByteArray>, payloads);
    QFETCH(QString, text);
    QMimeData mime;
    if (!text.isNull())
        mime.setText(text);
    for (int i = 0; i < formats.size(); ++i)
        mime.setData(formats.at(i), payloads.at(i));
    ClipData r;
    QTEST(readMimeContent(&mime, defaultSettings(), &r, nullptr), "captured");
    QFETCH(bool, captured);
    if (!captured)
        return;
    QTEST(r.formats, "expectedFormats");
    QTEST(r.hash, "expectedHash");
    if (!text.isNull())
        QCOMPARE(r.text, text.toUtf8());
}

void ClipCaptureTest::payloadLimitSkipsLargeKeepsSmall()
{
    ClipboardSettings s = defaultSettings();
    s.maxDataSize = 1;
    QMimeData mime;
    mime.setData("text/html", QByteArray(1048000, 'a'));
    mime.setData("text/rtf", QByteArray(1000, 'b'));     // does not fit after the first
    mime.setData("text/uri-list", QByteArray(574, 'c')); // fits exactly, with its "\r\n"
    ClipData r;
    QVERIFY(readMimeContent(&mime, s, &r, nullptr));
    const QList<ClipFormat> kept = splitFormats(r.formats, r.data);
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept.at(0).key, QStringLiteral("text/html"));
    QCOMPARE(kept.at(1).key, QStringLiteral("text/uri-list"));
    QCOMPARE(r.data.size(), 1048576);
}

void ClipCaptureTest::imagesBeyondTheLimitAreNotDecoded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("thumbnail");
    QTest::newRow("small") << png(filledImage(300, 100, Qt::red)) << true;
    QTest::newRow("16k x 16k") << pngClaiming(16384, 16384) << false;
    QTest::newRow("exactly the limit") << pngClaiming(10000, 10000) << false;
    QTest::newRow("overflowing 32 bits") << pngClaiming(0x7fffffff, 0x7fffffff) << false;
    QTest::newRow("broken header") << QByteArray("\x89PNG\r\n\x1a\nbroken", 14) << false;
    QTest::newRow("no image at all") << QByteArray("GIF89a") << false;
}

void ClipCaptureTest::imagesBeyondTheLimitAreNotDecoded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, thumbnail);
    QMimeData mime;
    mime.setData("image/png", bytes);
    mime.setData("application/x-qt-image", bytes);
    ClipData r;
    ClipImage full;
    QCOMPARE(readMimeContent(&mime, defaultSettings(), &r, &full), thumbnail);
    QCOMPARE(!r.thumbnail.isEmpty(), thumbnail);
    if (thumbnail) {
        QCOMPARE(full.image.size(), QSize(300, 100));
        QCOMPARE(full.png, bytes); // stored as it came, not encoded again
        QCOMPARE(QImage::fromData(r.thumbnail).size(), QSize(128, 42));
        QCOMPARE(r.hash, ClipData::hashBytes(r.thumbnail));
        QVERIFY(r.formats.isEmpty()); // image/png is the image, not a further format
    }
}

// A picture's pixels are decoded into memory its thread keeps, not into
// fresh memory each time: fresh pages cost a page fault each, which on a
// busy machine took longer than decoding a 4K picture. Counted on a thread
// of its own; the last of three like pictures may touch a few pages, not
// the 8 MB of its pixels.
void ClipCaptureTest::picturesDecodeIntoKeptMemory()
{
    const auto faults = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return qint64(usage.ru_minflt);
    };
    QList<QByteArray> pictures;
    for (const QColor colour : {Qt::red, Qt::green, Qt::blue})
        pictures << png(filledImage(1920, 1080, colour));
    const qint64 pixelPages = 1920 * 1080 * 4 / 4096;
    qint64 lastFaults = -1;
    QSize lastSize;
    std::thread reader([&] {
        for (const QByteArray& bytes : pictures) {
            QMimeData mime;
            mime.setData("image/png", bytes);
            ClipData r;
            ClipImage full;
            const qint64 before = faults();
            readMimeContent(&mime, defaultSettings(), &r, &full);
            lastFaults = faults() - before;
            lastSize = full.image.size();
        }
    });
    reader.join();
    QCOMPARE(lastSize, QSize(1920, 1080));
    QVERIFY2(lastFaults < pixelPages / 4,
             qPrintable(QStringLiteral("%1 page faults").arg(lastFaults)));
}

void ClipCaptureTest::randomMimeData()
{
    QRandomGenerator random(25);
    const QStringList names{"text/html",
                            "text/plain",
                            "text/uri-list",
                            "image/png",
                            "application/x-qt-image",
                            "text/rtf",
                            "x-kde-passwordManagerHint",
                            "image/bmp",
                            "text/plain;charset=utf-8",
                            "weird/\xff",
                            ""};
    ClipboardSettings s = defaultSettings();
    s.maxDataSize = 1;
    for (int round = 0; round < 300; ++round) {
        QMimeData mime;
        const int count = random.bounded(1, 1000 / (1 + round % 10));
        for (int i = 0; i < count; ++i) {
            QByteArray payload(random.bounded(0, 2000), Qt::Uninitialized);
            for (char& c : payload)
                c = char(random.bounded(256));
            QString name = names.at(random.bounded(names.size()));
            if (random.bounded(3) == 0)
                name += QString::number(i);
            mime.setData(name, payload);
        }
        ClipData r;
        ClipImage full;
        if (readMimeContent(&mime, s, &r, &full)) {
            QVERIFY(r.hash != 0);
            qint64 total = 0;
            for (const ClipFormat& f : splitFormats(r.formats, r.data))
                total += f.payload.size();
            QCOMPARE(total, qint64(r.data.size()));
            QVERIFY(r.data.size() <= 1048576);
        }
    }
}

void ClipCaptureTest::readTextIsWhatQtDecodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("asItIs"); // well-formed: taken without a copy
    const auto b = [](const char* s, int n) { return QByteArray(s, n); };
    QTest::newRow("ASCII past a block") << QByteArray("seventeen letters") << true;
    QTest::newRow("two, three, four bytes")
        << QByteArray("\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xe4\xb8\xad\xe6\x96\x87") << true;
    QTest::newRow("NUL inside") << b("a\0b\0", 4) << true;
    QTest::newRow("byte order mark alone") << b("\xef\xbb\xbf", 3) << false;
    QTest::newRow("byte order mark first") << QByteArray("\xef\xbb\xbftext") << false;
    QTest::newRow("byte order mark inside") << QByteArray("te\xef\xbb\xbfxt") << true;
    QTest::newRow("lone continuation") << QByteArray("a\x80z") << false;
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << false;
    QTest::newRow("overlong three bytes") << b("\xe0\x80\x80", 3) << false;
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80x") << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
    QTest::newRow("cut off at the end") << QByteArray("abcdefgh\xe2\x82") << false;
    QTest::newRow("noncharacter U+FFFE") << QByteArray("\xef\xbf\xbe") << false;
    QTest::newRow("noncharacter U+FDD0") << QByteArray("\xef\xb7\x90") << false;
    QTest::newRow("noncharacter U+1FFFF") << QByteArray("\xf0\x9f\xbf\xbf") << false;
    QTest::newRow("Latin-1 bytes") << QByteArray("caf\xe9 cr\xe8me") << false;
    QRandomGenerator random(31);
    for (int i = 0; i < 40; ++i) {
        // Mostly ASCII with high bytes among it, as broken text is.
        QByteArray bytes(random.bounded(1, 64), Qt::Uninitialized);
        for (char& c : bytes)
            c = char(random.bounded(4) == 0 ? 0x80 + random.bounded(128) : random.bounded(128));
        QTest::addRow("random %d", i) << bytes << false;
    }
}

// The reader's text reaches the record as Qt decodes it from "text/plain"
// and encodes it again, byte for byte, also where the bytes are no UTF-8;
// well-formed UTF-8 is taken as it is, without a copy.
void ClipCaptureTest::readTextIsWhatQtDecodes()
{
    QFETCH(QByteArray, bytes);
    QMimeData mime;
    mime.setData(QStringLiteral("text/plain"), bytes);
    const QByteArray qt = mime.text().toUtf8();
    QCOMPARE(plainTextAsUtf8(bytes), qt);

    platform::ClipboardSnapshot snapshot;
    snapshot.status = platform::ClipboardSnapshot::Read;
    snapshot.formats = QStringList{"text/plain"};
    snapshot.payloads.insert("text/plain", bytes);
    ClipData fromSnapshot;
    ClipData fromMime;
    QCOMPARE(readSnapshotContent(snapshot, defaultSettings(), &fromSnapshot, nullptr),
             readMimeContent(&mime, defaultSettings(), &fromMime, nullptr));
    QCOMPARE(fromSnapshot.text, fromMime.text);
    QCOMPARE(fromSnapshot.hash, fromMime.hash);
    QFETCH(bool, asItIs);
    if (asItIs)
        QCOMPARE(plainTextAsUtf8(bytes).constData(), bytes.constData());
}

void ClipCaptureTest::mimeRule_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("type");
    QTest::newRow("html") << "text/html"
                          << "text/html";
    QTest::newRow("case") << "TEXT/HTML"
                          << "text/html";
    QTest::newRow("rtf by its windows name") << "text/rtf"
                                             << "rich text format";
    QTest::newRow("windows name itself") << "Rich Text Format"
                                         << "rich text format";
    QTest::newRow("none") << "application/pdf"
                          << "";
}

void ClipCaptureTest::mimeRule()
{
    QFETCH(QString, format);
    QTEST(matchingClipType(format, defaultClipTypes()), "type");
    QVERIFY(isPlainTextFormat("UTF8_STRING") && isPlainTextFormat("text/plain;charset=utf-8"));
    QVERIFY(isImageFormat("image/jpeg") && isImageFormat("application/x-qt-image"));
    QVERIFY(!isImageFormat("text/html"));
}

void ClipCaptureTest::repeatMovesRecordToFront()
{
    setClipboardText("A");
    QVERIFY(m_history->checkClipData());
    QVERIFY(m_history->flushWrites());
    const qint64 idA = m_history->items.at(0)->id;
    m_history->togglePin(m_history->items.at(0));
    QTest::qWait(2);
    setClipboardText("B");
    QVERIFY(m_history->checkClipData());
    QTest::qWait(2);
    setClipboardText("A");
    QVERIFY(!m_history->checkClipData()); // no new row
    QCOMPARE(m_history->items.size(), 2);
    ClipData* front = m_history->items.at(0);
    QCOMPARE(front->text, QByteArray("A"));
    QCOMPARE(front->id, idA);
    QVERIFY(front->pinned);
    // Its row got the newest updateT: it is first after a reload too.
    QVERIFY(m_history->flushWrites());
    ClipboardHistory reloaded(m_dir->filePath("clip.bdb1"), defaultSettings());
    reloaded.open();
    QCOMPARE(reloaded.items.at(0)->text, QByteArray("A"));
}

void ClipCaptureTest::sameContentTwiceIsDropped()
{
    setClipboardText("same");
    QVERIFY(m_history->checkClipData());
    setClipboardText("same");
    QVERIFY(!m_history->checkClipData());
    QCOMPARE(m_history->items.size(), 1);
    // The payloads left memory once stored.
    QVERIFY(m_history->flushWrites());
    QVERIFY(m_history->items.at(0)->thumbnail.isEmpty() && m_history->items.at(0)->data.isEmpty());
}

void ClipCaptureTest::burstIsCapturedOnceAfterTheQuietTime()
{
    int looks = 0;
    auto* mime = new CountedMime(&looks);
    mime->setText("burst");
    setClipboard(mime);
    ClipData probe;
    QVERIFY(m_history->captureMimeData(&probe, nullptr));
    const int looksPerCheck = looks;
    looks = 0;

    QSignalSpy changed(m_history.get(), &ClipboardHistory::itemsChanged);
    QVERIFY(m_history->clipDataChange());
    QVERIFY(m_history->clipDataChange());
    QElapsedTimer sinceLast;
    sinceLast.start();
    QVERIFY(m_history->clipDataChange());
    QVERIFY(changed.wait(60000));
    // The quiet time counts from the last change of the burst.
    QVERIFY2(sinceLast.elapsed() >= captureQuietMs,
             qPrintable(QString::number(sinceLast.elapsed())));
    // The checks of the earlier changes were due before this one: they have
    // run, and did not look at the clipboard.
    QCOMPARE(looks, looksPerCheck);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_history->items.size(), 1);
}

void ClipCaptureTest::changesWithin360msOfACaptureAreDropped()
{
    m_history->clock = [this] { return m_now; };
    setClipboardText("first");
    QVERIFY(m_history->checkClipData());
    QCOMPARE(m_history->lastCapture, m_now);

    int looks = 0;
    auto* mime = new CountedMime(&looks);
    mime->setText("too soon");
    setClipboard(mime);
    m_now += captureGuardMs - 1;
    QVERIFY(!m_history->clipDataChange());
    // Dropped, not postponed: nothing looks at the clipboard later either.
    passQuietTime();
    QCOMPARE(looks, 0);
    QCOMPARE(m_history->items.size(), 1);

    m_now += 1;
    QSignalSpy changed(m_history.get(), &ClipboardHistory::itemsChanged);
    QVERIFY(m_history->clipDataChange());
    QVERIFY(changed.wait(60000));
    QCOMPARE(m_history->items.at(0)->text, QByteArray("too soon"));

    // A capture time in the future counts as too soon.
    m_history->lastCapture = m_now + 100000;
    QVERIFY(!m_history->clipDataChange());
}

void ClipCaptureTest::formatsListedLateAreCaptured()
{
    // An owner that lists nothing at first and its text a little later:
    // the window keeps running meanwhile and the text is captured.
    auto* mime = new QMimeData;
    setClipboard(mime);
    QVERIFY(m_history->clipDataChange());
    bool listed = false;
    QTimer::singleShot(captureQuietMs + 70, this, [mime, &listed] {
        mime->setText("listed late");
        listed = true;
    });
    QTRY_COMPARE_WITH_TIMEOUT(m_history->items.size(), 1, 30000);
    QVERIFY(listed);
    QCOMPARE(m_history->items.at(0)->text, QByteArray("listed late"));
}

void ClipCaptureTest::disabledRecordingIgnoresChanges()
{
    int looks = 0;
    auto* mime = new CountedMime(&looks);
    mime->setText("off");
    setClipboard(mime);
    m_history->settings.enabled = false;
    QVERIFY(!m_history->clipDataChange());
    m_history->settings.enabled = true;
    // Switching on does not capture the current content by itself.
    passQuietTime();
    QCOMPARE(looks, 0);
    QVERIFY(m_history->items.isEmpty());
}

void ClipCaptureTest::imageIsEncodedOffTheGuiThread()
{
    auto* mime = new QMimeData;
    const QImage image = filledImage(640, 480, Qt::blue);
    mime->setImageData(image);
    setClipboard(mime);
    QVERIFY(m_history->checkClipData());
    ClipData* record = m_history->items.at(0);
    QVERIFY(record->hasImage);
    QTRY_VERIFY_WITH_TIMEOUT(!record->imagePending, 10000);
    const std::unique_ptr<ClipData> row = m_history->storage().loadRow(record->id);
    QCOMPARE(QImage::fromData(row->image, "png").size(), image.size());
    QVERIFY(!row->thumbnail.isEmpty());
}

void ClipCaptureTest::removedRecordIsNotTouchedByItsEncoding()
{
    auto* mime = new QMimeData;
    mime->setImageData(filledImage(3000, 2000, Qt::green));
    setClipboard(mime);
    QVERIFY(m_history->checkClipData());
    ClipData* record = m_history->items.at(0);
    QVERIFY(record->imagePending);
    QVERIFY(m_history->flushWrites());
    const qint64 id = record->id;
    QVERIFY(id >= 0);
    m_history->removeRecord(record); // freed: the sanitizer sees any later touch
    waitForEncodings();
    QVERIFY(m_history->flushWrites());
    QVERIFY(!m_history->storage().loadRow(id));
}

void ClipCaptureTest::restorePutsEveryFormatBack()
{
    auto* mime = new QMimeData;
    mime->setText("plain");
    mime->setData("text/html", "<i>html</i>");
    mime->setData("text/rtf", "{\\rtf1 rtf}");
    setClipboard(mime);
    QVERIFY(m_history->checkClipData());
    QTest::qWait(2);
    setClipboardText("other");
    QVERIFY(m_history->checkClipData());
    ClipData* first = m_history->items.at(1);

    // Whether its row is written yet or not.
    for (const bool written : {false, true}) {
        if (written)
            QVERIFY(m_history->flushWrites());
        QVERIFY(m_history->copyClipData(first, nullptr));
        const QMimeData* back = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(back->text(), QStringLiteral("plain"));
        QCOMPARE(back->data("text/html"), QByteArray("<i>html</i>"));
        QCOMPARE(back->data("text/rtf"), QByteArray("{\\rtf1 rtf}"));
        QCOMPARE(m_history->items.at(0), first);
    }
    // The change it caused is no new record, also later: not even a repeat
    // that touches the row and the list.
    const qint64 updateT = m_history->storage().loadRow(first->id)->updateT;
    QSignalSpy changes(m_history.get(), &ClipboardHistory::itemsChanged);
    QVERIFY(!m_history->clipDataChange());
    m_history->lastCapture -= 1000;
    QTest::qWait(2);
    QVERIFY(!m_history->checkClipData());
    QCOMPARE(m_history->items.size(), 2);
    QCOMPARE(m_history->items.at(0), first);
    QCOMPARE(changes.count(), 0);
    QVERIFY(m_history->flushWrites());
    QCOMPARE(m_history->storage().loadRow(first->id)->updateT, updateT);

    // Into a drag's data instead of the clipboard.
    QMimeData drag;
    QVERIFY(m_history->copyClipData(m_history->items.at(1), &drag));
    QCOMPARE(drag.text(), QStringLiteral("other"));
}

void ClipCaptureTest::restoreOfAMissingRowLeavesClipboard()
{
    setClipboardText("kept");
    QVERIFY(m_history->checkClipData());
    ClipData* record = m_history->items.at(0);
    QVERIFY(m_history->flushWrites());
    m_history->storage().removeRow(record->id);
    setClipboardText("current");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("can't find clip data history hash: \\d+"));
    QVERIFY(!m_history->copyClipData(record, nullptr));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("current"));
}

void ClipCaptureTest::failedInsertLeavesNoRecord()
{
    setClipboardText("first");
    QVERIFY(m_history->checkClipData());
    QVERIFY(m_history->flushWrites());
    // Another program holds the write lock: the insert fails.
    ClipboardStorage other(m_dir->filePath("clip.bdb1"));
    QVERIFY(other.syncSchema());
    SqliteDatabase locker;
    locker.open(m_dir->filePath("clip.bdb1"));
    locker.exec("BEGIN EXCLUSIVE");
    setClipboardText("second");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("insert failed .*"));
    QSignalSpy changed(m_history.get(), &ClipboardHistory::itemsChanged);
    QVERIFY(m_history->checkClipData());
    QVERIFY(m_history->flushWrites());
    // The record went with its failed insert, and the list was told.
    QCOMPARE(m_history->items.size(), 1);
    QCOMPARE(changed.count(), 2);
    locker.exec("ROLLBACK");
    // The same content is captured once the file can be written again.
    QVERIFY(m_history->checkClipData());
    QVERIFY(m_history->flushWrites());
    QCOMPARE(m_history->items.at(0)->text, QByteArray("second"));
    QVERIFY(m_history->items.at(0)->id >= 0);
}

void ClipCaptureTest::quietTimeCountsFromWhenTheChangeWasSeen()
{
    m_history->clock = [this] { return m_now; };
    auto owned = std::make_unique<FixedReader>();
    FixedReader* reader = owned.get();
    reader->content.formats = QStringList{"text/plain"};
    reader->content.payloads.insert("text/plain", "seen a while ago");
    m_history->useReader(std::move(owned));

    // The reads are counted in the timer's own call: timers that were due
    // together on a late event loop run one after another before any wait
    // returns, in the order of their due times, which no delay changes.
    int readsAtTimer = -1;
    QSignalSpy passed(this, &QObject::objectNameChanged);
    QSignalSpy stored(m_history.get(), &ClipboardHistory::rowStored);
    const auto countReadsIn = [&](int ms) {
        QTimer::singleShot(ms, this, [this, reader, &readsAtTimer] {
            readsAtTimer = reader->reads;
            setObjectName(objectName() + ".");
        });
    };
    // Seen 170 ms before the GUI thread got to it: 10 ms of quiet are left,
    // so the read comes before a 100 ms timer started after the change.
    reader->change(m_now - (captureQuietMs - 10));
    countReadsIn(100);
    QVERIFY(passed.wait(60000));
    QCOMPARE(readsAtTimer, 1);
    QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 60000);

    // Seen just now: the full quiet time, so no read yet when a timer 30 ms
    // shorter, started before the change, is due.
    stored.clear();
    m_now += captureGuardMs;
    reader->content.payloads.insert("text/plain", "seen now");
    countReadsIn(captureQuietMs - 30);
    reader->change(m_now);
    QVERIFY(passed.wait(60000));
    QCOMPARE(readsAtTimer, 1);
    QVERIFY(stored.wait(60000));
    QCOMPARE(reader->reads, 2);
    QCOMPARE(m_history->items.at(0)->text, QByteArray("seen now"));
}

void ClipCaptureTest::guiThreadTimePerCapture_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("payload");

    QTest::newRow("1 MB of text") << "text/plain" << QByteArray(1024 * 1024, 'm');
    // A 4K picture with detail, so that its PNG is large.
    QImage image(3840, 2160, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x & 0xff, y & 0xff, (x * y) & 0xff);
    }
    QTest::newRow("4K image") << "image/png" << png(image);
}

// The GUI thread's own work for a large capture is small: everything that
// goes over the bytes (decoding, hashing, the thumbnail, the PNG, the row)
// runs on other threads. Thread CPU time, which load does not stretch.
void ClipCaptureTest::guiThreadTimePerCapture()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, payload);
    auto owned = std::make_unique<FixedReader>();
    FixedReader* reader = owned.get();
    reader->content.formats = QStringList{format};
    reader->content.payloads.insert(format, payload);
    m_history->useReader(std::move(owned));

    QSignalSpy stored(m_history.get(), &ClipboardHistory::rowStored);
    m_history->longestGuiStep = {};
    reader->change(ClipboardHistory::steadyClockMs());
    QVERIFY(stored.wait(60000));
    ClipData* record = m_history->items.at(0);
    QTRY_VERIFY_WITH_TIMEOUT(!record->imagePending, 60000);
    waitForEncodings();
    QVERIFY(m_history->flushWrites());

    const ClipboardHistory::GuiTime& gui = m_history->longestGuiStep;
    qInfo("GUI thread: %d steps, %.2f ms CPU in all, longest %.2f ms", gui.steps,
          gui.totalCpuNs / 1e6, gui.cpuNs / 1e6);
    QVERIFY2(gui.totalCpuNs <= 16000000, qPrintable(QString::number(gui.totalCpuNs / 1e6)));

    // The row holds what the capture read.
    const std::unique_ptr<ClipData> row = m_history->storage().loadRow(record->id);
    QVERIFY(row);
    if (format == QLatin1String("text/plain")) {
        QCOMPARE(row->text, payload);
        QCOMPARE(row->hash, ClipData::hashBytes(payload));
    } else {
        QCOMPARE(row->image, payload);
        QVERIFY(!row->thumbnail.isEmpty());
    }
}

BRIMLET_TEST_MAIN(ClipCaptureTest)
#include "tst_clipcapture.moc"
