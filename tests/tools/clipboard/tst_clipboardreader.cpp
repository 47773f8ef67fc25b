#include "platform/clipboardreader.h"
#include "support/owntime.h"
#include "support/testenvironment.h"
#include "tools/clipboard/clipboardhistory.h"
#include "tools/clipboard/clipformats_p.h"

#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// A clipboard owner of the tests (clipowner), started with `args`; it owns
// the clipboard once start() returns true, and is ended with the object.
class Owner
{
public:
    ~Owner()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
        // Wait until Qt has seen the clipboard lose its owner: otherwise that
        // late notice reaches the next case and looks like its owner's change.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
            if (!mime || mime->formats().isEmpty())
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
    }

    bool start(const QStringList& args)
    {
        m_process.start(QStringLiteral(CLIPOWNER_PATH), args);
        if (!m_process.waitForStarted(30000))
            return false;
        // An owner of 100 MB reads them into fresh memory before it is
        // ready: 6-10 s at load 17 on four cores under the sanitizers, over
        // 20 s at times at load 20 with a build beside.
        QElapsedTimer waited;
        waited.start();
        while (!m_process.canReadLine() && waited.elapsed() < 90000 &&
               m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(100);
        return m_process.readLine().trimmed() == "ready";
    }

private:
    QProcess m_process;
};

QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

QImage sample(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    return image;
}

ClipboardSettings defaultSettings()
{
    ClipboardSettings s;
    s.types = defaultClipTypes();
    return s;
}

// Counts the GUI thread's longest pause between ticks of a 1 ms timer, by
// the clock and without the time the thread waited for a CPU: a loaded
// machine stretches the first, a wait of the thread (for an owner, a lock, a
// write) counts in full in both.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = qMax(m_longest, m_since.elapsed());
            m_longestWall = qMax(m_longestWall, m_since.wallElapsed());
            m_since.restart();
        });
        m_timer.start();
    }
    qint64 longestMs() const { return qMax(m_longest, m_since.elapsed()); }
    qint64 longestWallMs() const { return qMax(m_longestWall, m_since.wallElapsed()); }

private:
    QTimer m_timer;
    testsupport::OwnTime m_since;
    qint64 m_longest = 0;
    qint64 m_longestWall = 0;
};

// Collects debug lines with a given text.
int g_unanswered = 0;
QtMessageHandler g_previous = nullptr;
void countUnanswered(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("clipboard owner did not answer")))
        ++g_unanswered;
    g_previous(type, context, message);
}

// A value whose comparisons are counted.
struct Counted
{
    int value = 0;
};
int g_comparisons = 0;
bool operator==(const Counted& a, const Counted& b)
{
    ++g_comparisons;
    return a.value == b.value;
}
uint qHash(const Counted& c, uint seed = 0)
{
    return ::qHash(c.value, seed);
}

// A reader that waits long for the owners' answers: on a loaded machine they
// may take seconds, and what such a test measures is the reader's own work.
std::unique_ptr<platform::ClipboardReader> patientReader()
{
    platform::ClipboardReaderLimits limits;
    limits.requestMs = 30000;
    limits.readMs = 60000;
    return platform::createClipboardReader(limits);
}

// The calling thread's CPU time in user mode so far: its own work, which
// neither a loaded machine's waits nor the kernel's paging stretch much.
double threadUserCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec) * 1000 + double(usage.ru_utime.tv_usec) / 1000;
}

// What one read found, and the reader thread's user CPU time when it ended.
struct ReadEnd
{
    platform::ClipboardSnapshot snapshot;
    double readerCpuMs = 0;
};

// Reads the clipboard with `reader` and `choose`; again when the notice of
// the owner's arrival came only during the read. Empty when no read ended
// within `timeoutMs`.
std::optional<ReadEnd> readWith(platform::ClipboardReader& reader,
                                const platform::ClipboardChooser& choose, int timeoutMs)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Shared with the reader's thread, which may end the read after
        // this gave up on it.
        struct Slot
        {
            std::mutex mutex;
            std::optional<ReadEnd> end;
        };
        const auto slot = std::make_shared<Slot>();
        reader.read(choose, [slot](platform::ClipboardSnapshot s) {
            const double cpuMs = threadUserCpuMs();
            std::lock_guard<std::mutex> lock(slot->mutex);
            slot->end = ReadEnd{std::move(s), cpuMs};
        });
        const auto ended = [&slot] {
            std::lock_guard<std::mutex> lock(slot->mutex);
            return slot->end.has_value();
        };
        if (!QTest::qWaitFor(ended, timeoutMs))
            return std::nullopt;
        std::lock_guard<std::mutex> lock(slot->mutex);
        if (slot->end->snapshot.status != platform::ClipboardSnapshot::Changed)
            return std::move(slot->end);
    }
    return std::nullopt;
}

} // namespace

Q_DECLARE_METATYPE(QList<QByteArray>)

class ClipboardReaderTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sameRecordAsQtReads_data();
    void sameRecordAsQtReads();
    void misbehavingOwners_data();
    void misbehavingOwners();
    void payloadBound_data();
    void payloadBound();
    void formatsOfTargets_data();
    void formatsOfTargets();
    void repeatsCostLinearTime();
    void manyTargetsCostLittle();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir->filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // The owner's arguments with each "@name" replaced by a file of the
    // bytes of `files` under that name.
    QStringList ownerArgs(QStringList args, const QList<QByteArray>& files)
    {
        for (QString& a : args) {
            const int at = a.indexOf(QLatin1Char('@'));
            if (at < 0)
                continue;
            const int index = a.mid(at + 1).toInt();
            a = a.left(at) + file(QString::number(index), files.at(index));
        }
        return args;
    }
};

void ClipboardReaderTest::initTestCase()
{
    g_previous = qInstallMessageHandler(countUnanswered);
}

void ClipboardReaderTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    g_unanswered = 0;
}

void ClipboardReaderTest::cleanup()
{
    m_dir.reset();
}

void ClipboardReaderTest::sameRecordAsQtReads_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QList<QByteArray>>("files");

    const QByteArray utf16Html =
        QByteArray("\xff\xfe", 2) +
        QByteArray(reinterpret_cast<const char*>(u"<i>\u00e9t\u00e9</i>"), 18);
    QTest::newRow("UTF-8 text") << QStringList{"--offer", "UTF8_STRING=@0"}
                                << QList<QByteArray>{"h\xc3\xa9llo w\xc3\xb6rld"};
    QTest::newRow("text ending in NUL")
        << QStringList{"--offer", "UTF8_STRING=@0"} << QList<QByteArray>{QByteArray("abc\0", 4)};
    QTest::newRow("Latin-1 text only")
        << QStringList{"--offer", "STRING=@0"} << QList<QByteArray>{"caf\xe9"};
    QTest::newRow("UTF-8 MIME text only") << QStringList{"--offer", "text/plain;charset=utf-8=@0"}
                                          << QList<QByteArray>{"\xc3\xbcn\xc3\xaf"
                                                               "code"};
    QTest::newRow("UTF-8 before Latin-1")
        << QStringList{"--offer", "STRING=@0", "--offer", "UTF8_STRING=@1"}
        << QList<QByteArray>{"latin", "utf \xe2\x82\xac"};
    QTest::newRow("text, HTML and RTF")
        << QStringList{"--offer",      "UTF8_STRING=@0", "--offer",
                       "text/html=@1", "--offer",        "text/rtf=@2"}
        << QList<QByteArray>{"plain", "<b>x</b>", "{\\rtf1 x}"};
    QTest::newRow("HTML in UTF-16")
        << QStringList{"--offer", "text/html=@0"} << QList<QByteArray>{utf16Html};
    QTest::newRow("HTML ending in NUL")
        << QStringList{"--offer", "text/html=@0"} << QList<QByteArray>{QByteArray("<b>y</b>\0", 9)};
    QTest::newRow("file list") << QStringList{"--offer", "text/uri-list=@0"}
                               << QList<QByteArray>{"file:///tmp/a.txt"};
    QTest::newRow("PNG and text") << QStringList{"--offer", "image/png=@0", "--offer",
                                                 "UTF8_STRING=@1"}
                                  << QList<QByteArray>{pngBytes(sample(300, 200)), "caption"};
    QTest::newRow("BMP only") << QStringList{"--offer", "image/bmp=@0"} << QList<QByteArray>{[] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        sample(40, 30).save(&buffer, "bmp");
        return bytes;
    }()};
    QTest::newRow("3 MB of text in pieces")
        << QStringList{"--offer", "UTF8_STRING=@0", "--chunk", "65536"}
        << QList<QByteArray>{QByteArray(3 * 1024 * 1024, 'q')};
    QTest::newRow("secret") << QStringList{"--offer", "UTF8_STRING=@0", "--offer",
                                           "x-kde-passwordManagerHint=@1"}
                            << QList<QByteArray>{"hunter2", "secret"};
    QTest::newRow("listed, refused")
        << QStringList{"--list", "text/html", "--offer", "UTF8_STRING=@0"}
        << QList<QByteArray>{"only text"};
}

// What one reading of the clipboard made: the record and the image.
struct Reading
{
    bool ok = false;
    ClipData record;
    ClipImage image;
};

// The record made from the reader's snapshot is the one made from Qt's own
// (synchronous) reading of the same owner: the same text, formats, data,
// thumbnail and hash, so that stored rows do not change.
void ClipboardReaderTest::sameRecordAsQtReads()
{
    QFETCH(QStringList, args);
    QFETCH(QList<QByteArray>, files);
    const ClipboardSettings settings = defaultSettings();
    const QStringList ownerArguments = ownerArgs(args, files);

    // Qt's reading is the reference here, not what is tested. On a loaded
    // machine it sometimes misses the owner's answer and gives up after its
    // own 5 s wait with nothing read; such a reading is no reference, so the
    // case is run again with a fresh owner. A reading Qt finished in time is
    // compared as it is.
    auto qt = std::make_unique<Reading>();
    auto ours = std::make_unique<Reading>();
    for (int attempt = 1;; ++attempt) {
        QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
        Owner owner;
        QVERIFY(owner.start(ownerArguments));
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0, 10000);

        ClipboardHistory history(m_dir->filePath("clip.bdb1"), settings);
        qt = std::make_unique<Reading>();
        QElapsedTimer qtTime;
        qtTime.start();
        qt->ok = history.captureMimeData(&qt->record, &qt->image);
        const bool qtGaveUp = !qt->ok && qtTime.elapsed() >= 4500;

        const std::unique_ptr<platform::ClipboardReader> reader = platform::createClipboardReader();
        QVERIFY(reader);
        std::mutex mutex;
        std::unique_ptr<platform::ClipboardSnapshot> snapshot;
        reader->read(
            [&settings](const QStringList& formats) { return wantedFormats(formats, settings); },
            [&](platform::ClipboardSnapshot s) {
                std::lock_guard<std::mutex> lock(mutex);
                snapshot = std::make_unique<platform::ClipboardSnapshot>(std::move(s));
            });
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     std::lock_guard<std::mutex> lock(mutex);
                                     return bool(snapshot);
                                 }()),
                                 10000);
        QCOMPARE(int(snapshot->status), int(platform::ClipboardSnapshot::Read));
        ours = std::make_unique<Reading>();
        ours->ok = readSnapshotContent(*snapshot, settings, &ours->record, &ours->image);
        if (!qtGaveUp)
            break;
        QVERIFY2(attempt < 6, "Qt's own reading gave up six times");
        qInfo("attempt %d: Qt's reading gave up waiting; again with a fresh owner", attempt);
    }

    QCOMPARE(ours->ok, qt->ok);
    QCOMPARE(ours->record.text, qt->record.text);
    QCOMPARE(ours->record.formats, qt->record.formats);
    QCOMPARE(ours->record.data, qt->record.data);
    QCOMPARE(ours->record.thumbnail, qt->record.thumbnail);
    QCOMPARE(ours->record.hash, qt->record.hash);
    QCOMPARE(ours->image.png, qt->image.png);
    QCOMPARE(ours->image.image, qt->image.image);
}

void ClipboardReaderTest::misbehavingOwners_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QList<QByteArray>>("files");
    QTest::addColumn<int>("unanswered"); // reads that end without an answer
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("silent") << QStringList{"--silent", "--offer", "UTF8_STRING=@0"}
                            << QList<QByteArray>{"never sent"} << 1 << QByteArray() << QByteArray();
    QTest::newRow("silent, taking the clipboard again")
        << QStringList{"--silent", "--retake", "1600", "--offer", "UTF8_STRING=@0"}
        << QList<QByteArray>{"never sent"} << 2 << QByteArray() << QByteArray();
    QTest::newRow("targets without data")
        << QStringList{"--no-data", "--offer", "UTF8_STRING=@0", "--offer", "text/html=@1"}
        << QList<QByteArray>{"listed", "<b>listed</b>"} << 1 << QByteArray() << QByteArray();

    QByteArray many;
    for (int i = 0; i < 1000; ++i)
        many += "<p>" + QByteArray::number(i) + "</p>";
    QTest::newRow("1,000 matching targets")
        << QStringList{"--many", "1000"} << QList<QByteArray>{} << 0 << QByteArray() << many;

    QByteArray big(100 * 1024 * 1024, 'x');
    for (int i = 0; i < big.size(); i += 4096)
        big[i] = char('a' + (i / 4096) % 26);
    QTest::newRow("100 MB of text")
        << QStringList{"--offer", "UTF8_STRING=@0", "--chunk", "4194304"} << QList<QByteArray>{big}
        << 0 << big << QByteArray();

    // 16k x 16k is over the pixel limit: no record, and nothing decoded.
    QImage huge(16384, 16384, QImage::Format_Mono);
    huge.fill(1);
    QTest::newRow("16k x 16k image")
        << QStringList{"--offer", "image/png=@0", "--offer", "UTF8_STRING=@1"}
        << QList<QByteArray>{pngBytes(huge), "the huge picture"} << 0
        << QByteArray("the huge picture") << QByteArray();
    QTest::newRow("broken PNG") << QStringList{"--offer", "image/png=@0", "--offer",
                                               "UTF8_STRING=@1"}
                                << QList<QByteArray>{QByteArray("\x89PNG\r\n\x1a\n", 8) +
                                                         QByteArray(5000, '\x7f'),
                                                     "the broken picture"}
                                << 0 << QByteArray("the broken picture") << QByteArray();
    QTest::newRow("replaced 100 times a second")
        << QStringList{"--storm", "150:10"} << QList<QByteArray>{} << 0 << QByteArray("storm 149")
        << QByteArray();
}

// Owners that never answer, answer in part, or send very much: the GUI
// thread keeps its pace (no step of the capture there takes more than 16 ms
// of its time, and it never stops for long but to wait for a CPU), a silent
// owner is logged once per read, and the table holds what the rules say.
void ClipboardReaderTest::misbehavingOwners()
{
    QFETCH(QStringList, args);
    QFETCH(QList<QByteArray>, files);
    QFETCH(int, unanswered);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, data);

    ClipboardHistory history(m_dir->filePath("clip.bdb1"), defaultSettings());
    history.open();
    history.watchClipboard();
    QVERIFY(history.readsOffThread());
    int timedOut = 0;
    int read = 0;
    connect(&history, &ClipboardHistory::readFinished, this, [&](int status) {
        if (status == platform::ClipboardSnapshot::TimedOut)
            ++timedOut;
        if (status == platform::ClipboardSnapshot::Read)
            ++read;
    });

    QSignalSpy stored(&history, &ClipboardHistory::rowStored);

    Owner owner;
    QVERIFY(owner.start(ownerArgs(args, files)));
    const Heartbeat heartbeat;
    // 100 MB may take longer than the bound of one read on a loaded
    // machine: then the read ends unanswered, as any slow owner's does.
    const bool mayTimeOut = QByteArray(QTest::currentDataTag()) == "100 MB of text";
    if (unanswered > 0)
        QTRY_VERIFY_WITH_TIMEOUT(timedOut >= unanswered, 30000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(read >= 1 || (mayTimeOut && timedOut >= 1), 60000);
    const bool recorded = !(text.isEmpty() && data.isEmpty()) && read >= 1;
    // The row is written meanwhile, on the writer's thread: the heartbeat
    // goes on until it is in the file.
    if (recorded)
        QTRY_VERIFY_WITH_TIMEOUT(!stored.isEmpty(), 60000);
    const qint64 longestPause = heartbeat.longestMs();

    qInfo("GUI thread: longest pause %lld ms, %lld ms by the clock; longest capture step %.2f ms "
          "CPU, %.2f ms",
          longestPause, heartbeat.longestWallMs(), history.longestGuiStep.cpuNs / 1e6,
          history.longestGuiStep.wallNs / 1e6);
    // The GUI thread's own work per step is small. Its pauses, the time it
    // waited for a CPU left out, stay short: a wait for the owner would last
    // the reader's second for one answer, a write the write's time.
    QVERIFY2(history.longestGuiStep.cpuNs <= 16000000,
             qPrintable(QString::number(history.longestGuiStep.cpuNs / 1e6) + " ms"));
    QVERIFY2(longestPause < 400, qPrintable(QString::number(longestPause)));
    // One log line per read that got no answer.
    QCOMPARE(g_unanswered, timedOut);

    if ((text.isEmpty() && data.isEmpty()) || (mayTimeOut && read == 0)) {
        QVERIFY(history.items.isEmpty());
        return;
    }
    QCOMPARE(history.items.size(), 1);
    QVERIFY(history.flushWrites());
    const std::unique_ptr<ClipData> row = history.storage().loadRow(history.items.at(0)->id);
    QVERIFY(row);
    QVERIFY(row->text == text);
    QVERIFY(row->data == data);
    QVERIFY(row->thumbnail.isEmpty());
    if (!data.isEmpty()) {
        const QJsonArray formats = QJsonDocument::fromJson(row->formats).array();
        QCOMPARE(formats.size(), 1000);
        QCOMPARE(formats.at(0).toObject().value("key").toString(),
                 QStringLiteral("text/html-0000"));
        QCOMPARE(formats.at(999).toObject().value("size").toInt(), 10);
        // Further formats: 32 times the hash of their bytes.
        QCOMPARE(row->hash, qint64(quint64(ClipData::hashBytes(data)) * 32));
    } else {
        QCOMPARE(row->hash, ClipData::hashBytes(text));
    }
}

void ClipboardReaderTest::payloadBound_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("chunk"); // larger payloads come in pieces (INCR)
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<bool>("kept");

    QTest::newRow("whole, at the bound") << 1000 << 262144 << qint64(1000) << true;
    QTest::newRow("whole, over it") << 1001 << 262144 << qint64(1000) << false;
    QTest::newRow("in pieces, at the bound") << 300000 << 65536 << qint64(300000) << true;
    QTest::newRow("in pieces, each within, together over")
        << 300001 << 65536 << qint64(300000) << false;
    QTest::newRow("in pieces, the first over") << 300000 << 200000 << qint64(100000) << false;
}

// A payload larger than its bound is left out, also when it comes in
// pieces each within the bound; the read itself succeeds.
void ClipboardReaderTest::payloadBound()
{
    QFETCH(int, size);
    QFETCH(int, chunk);
    QFETCH(qint64, maxBytes);
    QFETCH(bool, kept);

    QByteArray html(size, 'h');
    for (int i = 0; i < size; i += 1000)
        html[i] = char('a' + (i / 1000) % 26);
    Owner owner;
    QVERIFY(owner.start(
        ownerArgs({"--offer", "text/html=@0", "--chunk", QString::number(chunk)}, {html})));
    const std::unique_ptr<platform::ClipboardReader> reader = patientReader();
    QVERIFY(reader);
    const std::optional<ReadEnd> end = readWith(
        *reader,
        [maxBytes](const QStringList&) {
            return QList<platform::ClipboardWant>{{QStringLiteral("text/html"), maxBytes}};
        },
        60000);
    QVERIFY(end);
    QCOMPARE(int(end->snapshot.status), int(platform::ClipboardSnapshot::Read));
    QCOMPARE(end->snapshot.payloads.contains("text/html"), kept);
    if (kept)
        QVERIFY(end->snapshot.payloads.value("text/html") == html);
}

void ClipboardReaderTest::formatsOfTargets_data()
{
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<QStringList>("formats");

    QTest::newRow("none") << QList<QByteArray>{} << QStringList{};
    QTest::newRow("owner's order") << QList<QByteArray>{"text/html", "TARGETS", "image/png"}
                                   << QStringList{"text/html", "TARGETS", "image/png"};
    QTest::newRow("repeats keep the first place")
        << QList<QByteArray>{"b", "a", "b", "c", "a"} << QStringList{"b", "a", "c"};
    QTest::newRow("text types are one format where the first is")
        << QList<QByteArray>{"TARGETS", "UTF8_STRING", "text/html", "STRING", "TEXT", "text/plain"}
        << QStringList{"TARGETS", "text/plain", "text/html"};
    QTest::newRow("Qt's names") << QList<QByteArray>{"PIXMAP", "text/x-moz-url", "text/uri-list",
                                                     "image/ppm"}
                                << QStringList{"image/ppm", "text/uri-list"};
    QTest::newRow("nameless targets left out")
        << QList<QByteArray>{"", "a", "", "b"} << QStringList{"a", "b"};
}

void ClipboardReaderTest::formatsOfTargets()
{
    QFETCH(QList<QByteArray>, names);
    QFETCH(QStringList, formats);
    QCOMPARE(platform::clipboardFormats(names), formats);
}

// Repeats are found without a search of the list: the comparisons grow with
// the number of targets, not with its square.
void ClipboardReaderTest::repeatsCostLinearTime()
{
    constexpr int count = 10000;
    QList<Counted> items;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count; ++i)
            items.append({pass == 0 ? i : count - 1 - i});
    }
    g_comparisons = 0;
    const QList<Counted> unique = platform::withoutRepeats(items);
    QCOMPARE(unique.size(), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(unique.at(i).value, i);
    QVERIFY2(g_comparisons <= 2 * items.size(), qPrintable(QString::number(g_comparisons)));
}

// An owner that lists 60,000 targets: all are read, in the owner's order,
// and the reader's thread spends on them about ten times what it spends on
// an owner of 6,000, not a hundred times, so that the next copy is read as
// soon as ever. Both are measured in the same run: the sanitizers and the
// machine slow them alike, and CPU time, unlike the clock, is not stretched
// by a loaded machine.
void ClipboardReaderTest::manyTargetsCostLittle()
{
    constexpr int few = 6000;
    constexpr int many = 60000;
    const std::unique_ptr<platform::ClipboardReader> reader = patientReader();
    QVERIFY(reader);
    const auto choose = [](const QStringList& formats) {
        return wantedFormats(formats, defaultSettings());
    };
    // The reader thread's CPU time when a read of an owner listing `count`
    // targets ended; the reader's start is paid by the first, of none.
    const auto readListing = [&](int count, double* cpuMs) {
        Owner owner;
        QStringList args{"--offer", "UTF8_STRING=@0"};
        if (count > 0)
            args << "--list-many" << QString::number(count);
        QVERIFY(owner.start(ownerArgs(args, {"listed"})));
        const std::optional<ReadEnd> end = readWith(*reader, choose, 120000);
        QVERIFY(end);
        const platform::ClipboardSnapshot& snapshot = end->snapshot;
        QCOMPARE(int(snapshot.status), int(platform::ClipboardSnapshot::Read));
        QCOMPARE(snapshot.formats.size(), count + 2);
        QCOMPARE(snapshot.payloads.value("text/plain"), QByteArray("listed"));
        if (count > 0) {
            QCOMPARE(snapshot.formats.mid(0, 3),
                     (QStringList{"TARGETS", "text/plain", "x-listed-0"}));
            QCOMPARE(snapshot.formats.last(), QStringLiteral("x-listed-%1").arg(count - 1));
        }
        *cpuMs = end->readerCpuMs;
    };
    double started = 0;
    double afterFew = 0;
    double afterMany = 0;
    readListing(0, &started);
    if (QTest::currentTestFailed())
        return;
    readListing(few, &afterFew);
    if (QTest::currentTestFailed())
        return;
    readListing(many, &afterMany);
    if (QTest::currentTestFailed())
        return;
    const double fewMs = afterFew - started;
    const double manyMs = afterMany - afterFew;
    // Ten times the targets cost 5 to 14 times as much (the larger tables
    // miss the cache more); a search of the list for each target made it 30
    // to 80 times, its cost growing with their square.
    qInfo("reader thread: %.0f ms CPU for %d targets, %.0f ms for %d", fewMs, few, manyMs, many);
    QVERIFY2(manyMs < 25 * qMax(fewMs, 1.0),
             qPrintable(QStringLiteral("%1 ms against %2 ms").arg(manyMs).arg(fewMs)));

    Owner next;
    QVERIFY(next.start(ownerArgs({"--offer", "UTF8_STRING=@0"}, {"the next copy"})));
    const std::optional<ReadEnd> end = readWith(*reader, choose, 60000);
    QVERIFY(end);
    QCOMPARE(int(end->snapshot.status), int(platform::ClipboardSnapshot::Read));
    QCOMPARE(end->snapshot.payloads.value("text/plain"), QByteArray("the next copy"));
}

BRIMLET_TEST_MAIN(ClipboardReaderTest)
#include "tst_clipboardreader.moc"
