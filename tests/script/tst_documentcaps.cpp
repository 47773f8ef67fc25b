// Every reader of a container from the service holds what it decodes to the
// download cap of its kind: a decode bomb is refused from its header, before
// anything is inflated; content of exactly the cap is read, one byte more is
// refused.
#include "support/fixturecatalogue.h"
#include "support/fixturehttpserver.h"
#include "support/owntime.h"
#include "support/peakmemory.h"
#include "support/testenvironment.h"
#include "support/toolpackages.h"

#include "catalog/catalogloader.h"
#include "catalog/catalogpage.h"
#include "catalog/edbfetch.h"
#include "catalog/servicereport.h"
#include "core/data/codec.h"
#include "core/data/globals.h"
#include "core/data/json.h"
#include "core/runtime/hosts.h"
#include "net/nethelper.h"
#include "script/host/toolpackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <functional>
#include <memory>

using testsupport::FixtureCatalogue;
using testsupport::FixtureHttpServer;
using testsupport::FixtureResponse;

namespace {

enum Reader
{
    Package,
    InitDocument,
    FetchedDocument,
    CachedDocument,
    ReportReply,
};

// The 255 KiB bomb: 256 MiB of zeros.
const QByteArray& zerosBomb()
{
    static const QByteArray bomb = testsupport::zerosContainer(256u << 20);
    return bomb;
}

qint64 capOf(Reader reader)
{
    return reader == Package ? maxPackageBytes : maxDocumentBytes;
}

// Where a usable init document sends the program's reports.
const QString acceptedHost = QStringLiteral("http://127.0.0.1:1/accepted");

// Plain content of exactly `size` bytes the reader takes: a package of app
// 2001 with one entry, or a JSON object with id 7.
QByteArray contentOfSize(Reader reader, qint64 size)
{
    if (reader == Package) {
        const QByteArray header = "{\"id\":2001}";
        const QByteArray empty =
            testsupport::toolPackagePayload(header, {{"main.js", QByteArray()}});
        return testsupport::toolPackagePayload(
            header, {{"main.js", QByteArray(int(size - empty.size()), ' ')}});
    }
    const QByteArray head = "{\"id\":7,\"host\":\"" + acceptedHost.toUtf8() + "\",\"pad\":\"";
    const QByteArray tail = "\"}";
    return head + QByteArray(int(size - head.size() - tail.size()), 'a') + tail;
}

QByteArray packed(QByteArray plain)
{
    encodeEdb(plain, true);
    return plain;
}

// `plain` in a container whose header declares `declared` bytes, and whose
// checksum matches: a declared length is only an upper bound.
QByteArray packedDeclaring(const QByteArray& plain, quint32 declared)
{
    QByteArray stream = qCompress(plain, 9).mid(4);
    stream.prepend(testsupport::bigEndian32(qint32(declared)));
    scrambleBytes(reinterpret_cast<uchar*>(stream.data()), stream.size(), 0, 0);
    return QByteArray(1, '\2') + QByteArray(3, '\0') +
           testsupport::bigEndian32(qint32(edbChecksum(plain.constData(), plain.size()))) + stream;
}

// Counts the warnings holding `text` while it lives, and keeps them out of
// the test's output.
class WarningCounter
{
public:
    explicit WarningCounter(const QString& text)
    {
        s_text = text;
        s_count = 0;
        s_previous = qInstallMessageHandler(&handle);
    }
    ~WarningCounter() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && message.contains(s_text)) {
            ++s_count;
            return;
        }
        s_previous(type, context, message);
    }
    static inline QString s_text;
    static inline int s_count = 0;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

Q_DECLARE_METATYPE(Reader)

class TestDocumentCaps : public QObject
{
    Q_OBJECT

private:
    FixtureHttpServer m_server;
    std::unique_ptr<FixtureCatalogue> m_catalogue;

    // Runs `reader` on a container the service sent; true when it took the
    // content as a package or a document.
    bool read(Reader reader, const QByteArray& container)
    {
        switch (reader) {
        case Package: {
            ToolPackage package;
            QByteArray bytes = container;
            return parseToolPackage(package, bytes) && package.id == 2001;
        }
        case InitDocument: {
            // A usable init document moves the host address; each host's
            // refused one is logged.
            m_catalogue->setFile(QStringLiteral("v1/init.edb"), container);
            hostAddress.clear();
            WarningCounter refusals(QStringLiteral("is no catalogue document"));
            CatalogLoader loader;
            loader.checkUpdate();
            const int hosts = m_catalogue->hosts().size();
            const auto decided = [&] {
                return hostAddress == acceptedHost || refusals.count() == hosts;
            };
            [&] { QTRY_VERIFY_WITH_TIMEOUT(decided(), 20000); }();
            return hostAddress == acceptedHost && refusals.count() == 0;
        }
        case FetchedDocument: {
            // A cached copy of the same revision would be used instead.
            QFile::remove(edbCachePath(QStringLiteral("en.edb")));
            m_catalogue->setFile(QStringLiteral("v1/ext/en.edb"), container);
            WarningCounter refusals(QStringLiteral("is no catalogue document"));
            QObject context;
            int code = 1;
            int id = -1;
            fetchEdb(&context, QStringLiteral("ext"), QStringLiteral("en.edb"), 7, true, false,
                     [&](int c, JSON& document) {
                         code = c;
                         id = documentRevision(document);
                     });
            [&] { QTRY_VERIFY_WITH_TIMEOUT(code != 1, 20000); }();
            return code == 0 && id == 7;
        }
        case CachedDocument: {
            const QString path = edbCachePath(QStringLiteral("en.edb"));
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(container) != container.size())
                return false;
            file.close();
            return documentRevision(readCachedEdb(QStringLiteral("en.edb"))) == 7;
        }
        case ReportReply: {
            hostAddress = m_server.url(QStringLiteral("/svc"));
            m_server.setRoute(QStringLiteral("/svc/msg/1"), FixtureResponse::ok(container));
            int calls = 0;
            bool object = false;
            int id = -1;
            sendReport(
                1, JSON(),
                [&](int code, JSON& reply) {
                    ++calls;
                    object = code == 0 && reply.isObject();
                    id = documentRevision(reply);
                },
                false, 1, 0);
            [&] { QTRY_VERIFY_WITH_TIMEOUT(calls == 1, 20000); }();
            return object && id == 7;
        }
        }
        return false;
    }

    static void addReaders()
    {
        QTest::addColumn<Reader>("reader");
        QTest::newRow("tool package") << Package;
        QTest::newRow("init document") << InitDocument;
        QTest::newRow("fetched document") << FetchedDocument;
        QTest::newRow("cached document") << CachedDocument;
        QTest::newRow("report reply") << ReportReply;
    }

private slots:
    void initTestCase() { QVERIFY(m_server.isListening()); }

    void init()
    {
        m_catalogue = FixtureCatalogue::startService(m_server);
        hostAddress.clear();
    }

    // First, while the process's peak memory is still low: inflating the
    // bomb would raise it by 256 MiB.
    void bombRefusedFromHeader_data() { addReaders(); }
    void bombRefusedFromHeader()
    {
        QFETCH(Reader, reader);
        const QByteArray& bomb = zerosBomb();
        QVERIFY(bomb.size() < 256 * 1024);
        const qint64 peakBefore = testsupport::peakMemoryKiB();
        const testsupport::OwnTime timer;
        QVERIFY(!read(reader, bomb));
        // Inflating took 10 s and more of the thread's time.
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        const qint64 grown = testsupport::peakMemoryKiB() - peakBefore;
        QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("peak grew %1 KiB").arg(grown)));
    }

    void contentAtTheCapOnly_data() { addReaders(); }
    void contentAtTheCapOnly()
    {
        QFETCH(Reader, reader);
        const qint64 cap = capOf(reader);
        QVERIFY(read(reader, packed(contentOfSize(reader, cap))));
        // A package one byte over the cap costs another 64 MiB to build and
        // read; its header alone refuses it, as it refuses a document's.
        if (reader != Package)
            QVERIFY(!read(reader, packed(contentOfSize(reader, cap + 1))));
        const QByteArray small = contentOfSize(reader, 4096);
        QVERIFY(read(reader, packedDeclaring(small, quint32(cap))));
        QVERIFY(!read(reader, packedDeclaring(small, quint32(cap + 1))));
    }
};

BRIMLET_TEST_MAIN(TestDocumentCaps)
#include "tst_documentcaps.moc"
