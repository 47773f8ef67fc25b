#include "platform/clipboardreader.h"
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

#include <atomic>
#include <mutex>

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
        if (!m_process.waitForStarted(10000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!m_process.canReadLine() && waited.elapsed() < 20000)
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

// Counts the GUI thread's longest pause between ticks of a 1 ms timer.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = qMax(m_longest, m_since.restart()); });
        m_since.start();
        m_timer.start();
    }
    qint64 longestMs() const { return qMax(m_longest, m_since.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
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
// of its time, and it never stops for long by the clock), a silent owner is
// logged once per read, and the table holds what the rules say.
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

    qInfo("GUI thread: longest pause %lld ms; longest capture step %.2f ms CPU, %.2f ms",
          longestPause, history.longestGuiStep.cpuNs / 1e6, history.longestGuiStep.wallNs / 1e6);
    // The GUI thread's own work per step, which load does not stretch, is
    // small; by the clock a loaded machine may hold it up a while, but never
    // for the seconds of a wait or a write.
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

BRIMLET_TEST_MAIN(ClipboardReaderTest)
#include "tst_clipboardreader.moc"
