#include "core/data/codec.h"
#include "core/data/globals.h"
#include "core/data/paths.h"
#include "script/host/toolpackage.h"
#include "support/testenvironment.h"
#include "support/toolpackages.h"

#include <QRandomGenerator>
#include <QtTest>

using testsupport::bigEndian32;
using testsupport::PackageEntry;
using testsupport::toolPackageFile;
using testsupport::toolPackagePayload;

namespace {

const QByteArray goodHeader = R"({"id":2001,"time":1600000,"require":6,"name":"Notes",)"
                              R"("desc":"Takes notes","ver":"1.3","icon":"notes.svg",)"
                              R"("author":"A. Writer","email":"a@example.net",)"
                              R"("tag":["text",7,null,{"x":1}]})";

// A payload run through the codec, as a package file holds it.
QByteArray encoded(QByteArray payload)
{
    encodeEdb(payload, true);
    return payload;
}

bool parse(ToolPackage& package, const QByteArray& fileBytes)
{
    QByteArray bytes = fileBytes;
    return parseToolPackage(package, bytes);
}

} // namespace

class TestToolPackage final : public QObject
{
    Q_OBJECT

private slots:
    void readsHeaderAndEntries();
    void headerDefaults();
    void headerFieldsOfWrongType_data();
    void headerFieldsOfWrongType();
    void laterEntryWins();
    void refusals_data();
    void refusals();
    void findsEntriesByNameOnly_data();
    void findsEntriesByNameOnly();
    void loadRefusesDamagedAndForeignPackages();
    void completeForDownload_data();
    void completeForDownload();
    void entryCountBoundByStoredBytes_data();
    void entryCountBoundByStoredBytes();
    void randomBytesNeverCrash();
};

void TestToolPackage::readsHeaderAndEntries()
{
    ToolPackage package;
    QVERIFY(parse(package, toolPackageFile(goodHeader, {{"main.js", "function main() {}"},
                                                        {"ui.json", "{}"},
                                                        {"empty", ""}})));
    QCOMPARE(package.id, 2001);
    QCOMPARE(package.time, 1600000);
    QCOMPARE(package.require, 6);
    QCOMPARE(package.name, QStringLiteral("Notes"));
    QCOMPARE(package.desc, QStringLiteral("Takes notes"));
    QCOMPARE(package.ver, QStringLiteral("1.3"));
    QCOMPARE(package.icon, QStringLiteral("notes.svg"));
    QCOMPARE(package.author, QStringLiteral("A. Writer"));
    QCOMPARE(package.email, QStringLiteral("a@example.net"));
    // Elements that are no strings or numbers read as "", objects as JSON.
    QCOMPARE(package.tag, QStringList({"text", "7", "", R"({"x":1})"}));
    QCOMPARE(package.files.keys(), QStringList({"empty", "main.js", "ui.json"}));
    QCOMPARE(package.files.value("main.js"), QByteArray("function main() {}"));
    QCOMPARE(package.files.value("empty"), QByteArray());

    package.clear();
    QVERIFY(package.files.isEmpty());
    QVERIFY(package.name.isEmpty());
    QVERIFY(package.tag.isEmpty());
}

void TestToolPackage::headerDefaults()
{
    // A header that is no JSON, or ends at a zero byte, leaves defaults or
    // what comes before the zero.
    ToolPackage broken;
    QVERIFY(parse(broken, toolPackageFile("not json", {{"main.js", "x"}})));
    QCOMPARE(broken.id, 0);
    QVERIFY(broken.name.isEmpty());
    QCOMPARE(broken.files.size(), 1);

    ToolPackage cut;
    QVERIFY(parse(cut, toolPackageFile(QByteArray(R"({"id":"2002","time":1.9e3})") + '\0' + "junk",
                                       {{"main.js", "x"}})));
    QCOMPARE(cut.id, 2002); // a decimal text counts
    QCOMPARE(cut.time, 1900);

    ToolPackage wide;
    QVERIFY(parse(wide, toolPackageFile(R"({"id":4294969297})", {{"a", "b"}})));
    QCOMPARE(wide.id, 2001); // truncated to 32 bits
}

void TestToolPackage::headerFieldsOfWrongType_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("object") << QByteArray(R"({"a":1})") << 0 << R"({"a":1})";
    QTest::newRow("array") << QByteArray("[1,2]") << 0 << "";
    QTest::newRow("bool") << QByteArray("true") << 0 << "";
    QTest::newRow("null") << QByteArray("null") << 0 << "";
    QTest::newRow("negative") << QByteArray("-7") << -7 << "-7";
    QTest::newRow("huge") << QByteArray("1e300") << int(0x80000000) << "1e+300";
    QTest::newRow("text number") << QByteArray(R"("12")") << 12 << "12";
    QTest::newRow("text") << QByteArray(R"("abc")") << 0 << "abc";
}

// Every header field holding a value of the wrong type: the package still
// reads, with the field's default or its value as text.
void TestToolPackage::headerFieldsOfWrongType()
{
    QFETCH(QByteArray, value);
    QFETCH(int, number);
    QFETCH(QString, text);
    QByteArray header = "{";
    for (const char* key :
         {"id", "time", "require", "name", "desc", "ver", "icon", "author", "email", "tag"})
        header += QByteArray(header.size() > 1 ? "," : "") + '"' + key + "\":" + value;
    header += "}";
    ToolPackage package;
    QVERIFY(parse(package, toolPackageFile(header, {{"main.js", "x"}})));
    QCOMPARE(package.id, number);
    QCOMPARE(package.time, number);
    QCOMPARE(package.require, number);
    for (const QString& field :
         {package.name, package.desc, package.ver, package.icon, package.author, package.email})
        QCOMPARE(field, text);
    QCOMPARE(package.tag, value.startsWith('[') ? QStringList({"1", "2"}) : QStringList());
    QCOMPARE(package.files.size(), 1);
}

void TestToolPackage::laterEntryWins()
{
    ToolPackage package;
    QVERIFY(parse(package, toolPackageFile(goodHeader, {{"main.js", "old"}, {"main.js", "new"}})));
    QCOMPARE(package.files.size(), 1);
    QCOMPARE(package.files.value("main.js"), QByteArray("new"));
}

void TestToolPackage::refusals_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("entriesKept");

    const QByteArray header = R"({"id":2001})";
    const QByteArray lead = bigEndian32(0);
    const QByteArray good = bigEndian32(7) + "main.js" + bigEndian32(2) + "ok";
    auto payload = [&](const QByteArray& entries) {
        return lead + bigEndian32(header.size()) + header + entries;
    };

    QTest::newRow("fewer than 4 bytes") << QByteArray("abc") << 0;
    QTest::newRow("no container") << QByteArray("definitely not a container") << 0;
    QTest::newRow("fewer than 8 decoded") << encoded("1234567") << 0;
    QTest::newRow("header only") << encoded(lead + bigEndian32(header.size()) + header) << 0;
    QTest::newRow("header negative") << encoded(lead + bigEndian32(-5) + header + good) << 0;
    QTest::newRow("header top bit") << encoded(lead + bigEndian32(qint32(0x80000010)) + good) << 0;
    QTest::newRow("header past end") << encoded(lead + bigEndian32(4000) + header + good) << 0;
    QTest::newRow("header near 2^31")
        << encoded(lead + bigEndian32(0x7FFFFFF9) + header + good) << 0;
    QTest::newRow("name length cut") << encoded(payload(good + QByteArray(3, '\0'))) << 1;
    QTest::newRow("name negative") << encoded(payload(good + bigEndian32(-1) + "x")) << 1;
    QTest::newRow("name past end") << encoded(payload(good + bigEndian32(9) + "main.js")) << 1;
    QTest::newRow("name near 2^31")
        << encoded(payload(good + bigEndian32(0x7FFFFFFD) + "abcdefgh")) << 1;
    QTest::newRow("data length missing") << encoded(payload(good + bigEndian32(1) + "a")) << 1;
    QTest::newRow("data length cut") << encoded(payload(good + bigEndian32(1) + "a" + "\0\0")) << 1;
    QTest::newRow("data negative")
        << encoded(payload(good + bigEndian32(1) + "a" + bigEndian32(-2) + "xx")) << 1;
    QTest::newRow("data one past end")
        << encoded(payload(good + bigEndian32(1) + "a" + bigEndian32(3) + "xx")) << 1;
    QTest::newRow("data near 2^31")
        << encoded(payload(good + bigEndian32(1) + "a" + bigEndian32(0x7FFFFFFC) + "xyz")) << 1;
    QTest::newRow("data near 2^31 first")
        << encoded(payload(bigEndian32(1) + "a" + bigEndian32(0x7FFFFFF8) + good)) << 0;
}

void TestToolPackage::refusals()
{
    QFETCH(QByteArray, file);
    QFETCH(int, entriesKept);
    ToolPackage package;
    QVERIFY(!parse(package, file));
    QCOMPARE(package.files.size(), entriesKept);
    if (entriesKept)
        QCOMPARE(package.files.value("main.js"), QByteArray("ok"));
    QVERIFY(!isCompleteToolPackage(file, 2001));
}

void TestToolPackage::findsEntriesByNameOnly_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("bpak") << ":bpak/main.js" << QByteArray("main");
    QTest::newRow("bare") << "main.js" << QByteArray("main");
    QTest::newRow("folders ignored") << "/some/where/main.js" << QByteArray("main");
    QTest::newRow("climbing ignored") << ":bpak/../../main.js" << QByteArray("main");
    QTest::newRow("with case") << ":bpak/Main.js" << QByteArray();
    QTest::newRow("dot dot") << ":bpak/.." << QByteArray();
    QTest::newRow("trailing slash") << ":bpak/main.js/" << QByteArray();
    // An entry stored with a folder in its name can never be named.
    QTest::newRow("stored with folder") << "lib/util.js" << QByteArray();
}

void TestToolPackage::findsEntriesByNameOnly()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, data);
    ToolPackage package;
    QVERIFY(parse(package,
                  toolPackageFile(goodHeader, {{"main.js", "main"}, {"lib/util.js", "util"}})));
    if (data.isEmpty())
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(path + " not fount"));
    QCOMPARE(findPackageFile(package, path), data);
}

void TestToolPackage::loadRefusesDamagedAndForeignPackages()
{
    const QString path = dataDirPath() + "/app/test.bpak";
    const QByteArray whole = toolPackageFile(2001, {{"main.js", "x"}, {"ui.json", "{}"}});

    ToolPackage missing;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("missing or empty"));
    QVERIFY(!loadToolPackage(missing, path, 2001));

    QVERIFY(testsupport::writeToolPackage(path, whole));
    ToolPackage good;
    QVERIFY(loadToolPackage(good, path, 2001));
    QCOMPARE(good.files.size(), 2);

    ToolPackage foreign;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("belongs to app 2001 not 2002"));
    QVERIFY(!loadToolPackage(foreign, path, 2002));

    // A download cut short: the container no longer decodes.
    QVERIFY(testsupport::writeToolPackage(path, whole.left(whole.size() - 3)));
    ToolPackage truncated;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("damaged or truncated"));
    QVERIFY(!loadToolPackage(truncated, path, 2001));
    QVERIFY(truncated.files.isEmpty());

    // A whole container whose entry table was cut.
    QByteArray payload = toolPackagePayload(R"({"id":2001})", {{"main.js", "x"}, {"b", "yy"}});
    payload.chop(1);
    QVERIFY(testsupport::writeToolPackage(path, encoded(payload)));
    ToolPackage cut;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("damaged or truncated"));
    QVERIFY(!loadToolPackage(cut, path, 2001));
}

void TestToolPackage::completeForDownload_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("appId");
    QTest::addColumn<bool>("complete");

    const QByteArray noId = toolPackageFile(R"({"name":"x"})", {{"main.js", "x"}});
    QTest::newRow("whole") << toolPackageFile(2001, {{"main.js", "x"}}) << 2001 << true;
    QTest::newRow("other app") << toolPackageFile(2002, {{"main.js", "x"}}) << 2001 << false;
    QTest::newRow("no entries") << encoded(toolPackagePayload(R"({"id":2001})", {}) + "x") << 2001
                                << false;
    QTest::newRow("id 0") << noId << 2001 << false;
    // A header without an id reads as id 0: never a package of "tool 0".
    QTest::newRow("no id, asked for 0") << noId << 0 << false;
    QTest::newRow("empty") << QByteArray() << 2001 << false;
    QTest::newRow("error page") << QByteArray("<html>404</html>") << 2001 << false;
}

void TestToolPackage::completeForDownload()
{
    QFETCH(QByteArray, file);
    QFETCH(int, appId);
    QFETCH(bool, complete);
    QCOMPARE(isCompleteToolPackage(file, appId), complete);
}

// Entries that inflate out of a few stored bytes are a bomb, not a tool; a
// tool with many real files is read whole.
void TestToolPackage::entryCountBoundByStoredBytes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("entries"); // -1: refused

    // Well under the size cap, so only the count refuses it: 4 MiB of zeros
    // (4 KiB stored) read as half a million empty entries.
    QTest::newRow("4 MiB of zeros") << testsupport::zerosContainer(4u << 20) << -1;
    const QByteArray header = R"({"id":2001})";
    QList<PackageEntry> empties;
    for (int i = 0; i < 20000; ++i)
        empties.append({"a.js", QByteArray()});
    QTest::newRow("20,000 empty entries") << toolPackageFile(header, empties) << -1;

    QRandomGenerator random(20261215);
    QList<PackageEntry> files;
    for (int i = 0; i < 3000; ++i) {
        QByteArray data(24, '\0');
        for (char& c : data)
            c = char(random.bounded(256));
        files.append({"f" + QByteArray::number(i) + ".js", data});
    }
    QTest::newRow("3,000 small files") << toolPackageFile(header, files) << 3000;
}

void TestToolPackage::entryCountBoundByStoredBytes()
{
    QFETCH(QByteArray, file);
    QFETCH(int, entries);
    ToolPackage package;
    QCOMPARE(parse(package, file), entries >= 0);
    if (entries >= 0)
        QCOMPARE(package.files.size(), entries);
}

// Random payloads in a valid container, and random bytes: the reader ends
// every one, and keeps only slices of what it was given.
void TestToolPackage::randomBytesNeverCrash()
{
    QRandomGenerator random(20240517);
    const QByteArray valid =
        toolPackagePayload(goodHeader, {{"main.js", QByteArray(300, 'j')}, {"ui.json", "{}"}});
    // A fixed count, not a time budget: a loaded machine must not fail it.
    for (int run = 0; run < 300; ++run) {
        QByteArray payload = valid;
        const int flips = 1 + int(random.bounded(8));
        for (int i = 0; i < flips; ++i)
            payload[int(random.bounded(uint(payload.size())))] = char(random.bounded(256));
        if (random.bounded(4) == 0)
            payload.truncate(int(random.bounded(uint(payload.size()))));
        QByteArray noise(int(random.bounded(64)), '\0');
        for (char& c : noise)
            c = char(random.bounded(256));

        for (const QByteArray& file : {encoded(payload), noise}) {
            ToolPackage package;
            QByteArray bytes = file;
            parseToolPackage(package, bytes);
            qint64 kept = 0;
            for (const QByteArray& data : qAsConst(package.files))
                kept += data.size();
            QVERIFY(kept <= valid.size());
        }
    }
}

BRIMLET_TEST_GUILESS_MAIN(TestToolPackage)
#include "tst_toolpackage.moc"
