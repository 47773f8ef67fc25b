#include "core/data/json.h"
#include "support/testenvironment.h"

#include <QRandomGenerator>

#include <limits>
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's own count (g++ ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif
#include <thread>
#include <vector>

namespace {

JSON parse(const char* text)
{
    return JSON(QByteArray(text));
}

// Bytes the program holds on the heap now.
qint64 heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return qint64(mallinfo2().uordblks);
#endif
}

} // namespace

class TestJson : public QObject
{
    Q_OBJECT
private slots:
    void numberGetters_data();
    void numberGetters();
    void stringGetter_data();
    void stringGetter();
    void gettersOnWrongShapes();
    void stringLists();
    void replaceMovesLastMemberIntoPlace();
    void writersStoreTheirTypes();
    void writerOnNonObjectRootMakesObject();
    void putDocumentIsDeepCopy();
    void removeAndContains();
    void toStringAnswers_data();
    void toStringAnswers();
    void parseErrorsKeepPreviousRoot_data();
    void parseErrorsKeepPreviousRoot();
    void borrowedWrappers();
    void indexOutsideArray();
    void copyAndMove();
    void concurrentWriters();
    void randomTextNeverBreaksDocument();
    void numbersSurviveSaveAndLoad_data();
    void numbersSurviveSaveAndLoad();
    void numberBeyondTheRangeCostsOnlyItsValue();
    void replacedValuesAreFreed_data();
    void replacedValuesAreFreed();
};

void TestJson::numberGetters_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QString>("getter");
    QTest::addColumn<qint64>("def");
    QTest::addColumn<qint64>("expected");

    const qint64 intMin = std::numeric_limits<qint32>::min();
    // getBool: true exactly when the number read is 1.
    QTest::newRow("bool json true") << QByteArray("true") << "bool" << qint64(0) << qint64(0);
    QTest::newRow("bool 1") << QByteArray("1") << "bool" << qint64(0) << qint64(1);
    QTest::newRow("bool string 1") << QByteArray("\"1\"") << "bool" << qint64(0) << qint64(1);
    QTest::newRow("bool double 1.7") << QByteArray("1.7") << "bool" << qint64(0) << qint64(1);
    QTest::newRow("bool 2") << QByteArray("2") << "bool" << qint64(1) << qint64(0);
    QTest::newRow("bool 4294967297")
        << QByteArray("4294967297") << "bool" << qint64(0) << qint64(1);
    QTest::newRow("bool null takes def") << QByteArray("null") << "bool" << qint64(1) << qint64(1);
    QTest::newRow("bool text takes def")
        << QByteArray("\"yes\"") << "bool" << qint64(1) << qint64(1);
    // getInt: low 32 bits of integers, strings parsed in base 10.
    QTest::newRow("int string 42") << QByteArray("\"42\"") << "int" << qint64(7) << qint64(42);
    QTest::newRow("int string 4x") << QByteArray("\"4x\"") << "int" << qint64(7) << qint64(7);
    QTest::newRow("int negative") << QByteArray("-5") << "int" << qint64(0) << qint64(-5);
    QTest::newRow("int 2^32+1") << QByteArray("4294967297") << "int" << qint64(0) << qint64(1);
    QTest::newRow("int 2^31") << QByteArray("2147483648") << "int" << qint64(0) << intMin;
    QTest::newRow("int uint64 max")
        << QByteArray("18446744073709551615") << "int" << qint64(0) << qint64(-1);
    QTest::newRow("int string beyond 32 bits cut")
        << QByteArray("\"4294967297\"") << "int" << qint64(0) << qint64(1);
    QTest::newRow("int array takes def") << QByteArray("[1]") << "int" << qint64(3) << qint64(3);
    QTest::newRow("int object takes def") << QByteArray("{}") << "int" << qint64(3) << qint64(3);
    // Doubles truncate toward zero; out-of-range doubles give the smallest int.
    QTest::newRow("double -2.9") << QByteArray("-2.9") << "int" << qint64(0) << qint64(-2);
    QTest::newRow("double 3e9") << QByteArray("3e9") << "int64" << qint64(0) << intMin;
    QTest::newRow("double -3e9") << QByteArray("-3e9") << "int64" << qint64(0) << intMin;
    QTest::newRow("double 1e300") << QByteArray("1e300") << "int64" << qint64(0) << intMin;
    QTest::newRow("double rounds up in single precision")
        << QByteArray("2147483647.0") << "int64" << qint64(0) << intMin;
    QTest::newRow("double 16777217 narrowed")
        << QByteArray("16777217.0") << "int64" << qint64(0) << qint64(16777216);
    // getInt64: integers still cut to 32 bits, strings keep 64 bits.
    QTest::newRow("int64 stored 2^32+1")
        << QByteArray("4294967297") << "int64" << qint64(0) << qint64(1);
    QTest::newRow("int64 string 2^32+1")
        << QByteArray("\"4294967297\"") << "int64" << qint64(0) << qint64(4294967297LL);
    QTest::newRow("int64 string -9e18") << QByteArray("\"-9000000000000000000\"") << "int64"
                                        << qint64(0) << qint64(-9000000000000000000LL);
    QTest::newRow("int64 empty string") << QByteArray("\"\"") << "int64" << qint64(9) << qint64(9);
}

void TestJson::numberGetters()
{
    QFETCH(QByteArray, member);
    QFETCH(QString, getter);
    QFETCH(qint64, def);
    QFETCH(qint64, expected);

    const JSON json(QByteArray("{\"k\":") + member + "}");
    QVERIFY2(json.contains("k"), "fixture did not parse");
    if (getter == QLatin1String("bool")) {
        QCOMPARE(qint64(json.getBool("k", def != 0)), expected);
    } else if (getter == QLatin1String("int")) {
        QCOMPARE(qint64(json.getInt("k", int(def))), expected);
    } else {
        QCOMPARE(json.getInt64("k", def), expected);
    }
    // A missing key always gives the default.
    QCOMPARE(json.getInt64("missing", def), def);
}

void TestJson::stringGetter_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QString>("expected");

    QTest::newRow("string") << QByteArray("\"h\\u00e9llo\"") << QString::fromUtf8("h\xc3\xa9llo");
    QTest::newRow("string cut at NUL") << QByteArray("\"ab\\u0000cd\"") << "ab";
    QTest::newRow("int") << QByteArray("-12") << "-12";
    QTest::newRow("int64") << QByteArray("4294967297") << "4294967297";
    QTest::newRow("uint64") << QByteArray("18446744073709551615") << "18446744073709551615";
    QTest::newRow("double in float range") << QByteArray("0.1") << "0.1";
    QTest::newRow("double six digits") << QByteArray("3.14159265") << "3.14159";
    QTest::newRow("double beyond float") << QByteArray("1e300") << "1e+300";
    QTest::newRow("object compact") << QByteArray("{ \"a\" : [1, 2] }") << "{\"a\":[1,2]}";
    QTest::newRow("null gives def") << QByteArray("null") << "def";
    QTest::newRow("true gives def") << QByteArray("true") << "def";
    QTest::newRow("array gives def") << QByteArray("[\"x\"]") << "def";
}

void TestJson::stringGetter()
{
    QFETCH(QByteArray, member);
    QFETCH(QString, expected);

    const JSON json(QByteArray("{\"k\":") + member + "}");
    QCOMPARE(json.getString(QStringLiteral("k"), QStringLiteral("def")), expected);

    // readString uses "" where getString uses the default, and reports presence.
    QString out = QStringLiteral("untouched");
    QVERIFY(json.readString(out, "k"));
    QCOMPARE(out, expected == QLatin1String("def") ? QString() : expected);
    QVERIFY(!json.readString(out, "missing"));
}

void TestJson::gettersOnWrongShapes()
{
    for (const char* text : {"[1,2]", "\"str\"", "5", "null", ""}) {
        const JSON json = parse(text);
        QCOMPARE(json.getInt("k", 11), 11);
        QCOMPARE(json.getBool("k", true), true);
        QCOMPARE(json.getString(QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
        QVERIFY(json.getStringList("k").isEmpty());
        QVERIFY(!json.contains("k"));
    }
    // Non-ASCII keys are looked up as UTF-8.
    const JSON json = parse("{\"\xe4\xb8\xad\":\"zh\"}");
    QCOMPARE(json.getString(QString::fromUtf8("\xe4\xb8\xad")), QStringLiteral("zh"));
}

void TestJson::stringLists()
{
    const JSON json = parse("{\"l\":[\"a\",1,null,{\"b\":2},2.5],\"s\":\"x\"}");
    QCOMPARE(json.getStringList("l"), (QStringList{"a", "1", "", "{\"b\":2}", "2.5"}));
    QVERIFY(json.getStringList("s").isEmpty());

    JSON doc(true);
    doc.put("list", QStringList{"one", QString::fromUtf8("\xe4\xba\x8c"), ""});
    QCOMPARE(doc.getStringList("list"),
             (QStringList{"one", QString::fromUtf8("\xe4\xba\x8c"), ""}));
    doc.put("list", QStringList());
    QCOMPARE(doc.toString(), QStringLiteral("{\"list\":null}"));
    QVERIFY(doc.getStringList("list").isEmpty());
}

void TestJson::replaceMovesLastMemberIntoPlace()
{
    JSON json = parse("{\"a\":1,\"b\":2,\"c\":3}");
    json.put("a", 9);
    QCOMPARE(json.toString(), QStringLiteral("{\"c\":3,\"b\":2,\"a\":9}"));
    json.put("d", 4);
    QCOMPARE(json.toString(), QStringLiteral("{\"c\":3,\"b\":2,\"a\":9,\"d\":4}"));
    json.put("d", 5); // the last member replaced stays last
    QCOMPARE(json.toString(), QStringLiteral("{\"c\":3,\"b\":2,\"a\":9,\"d\":5}"));
}

void TestJson::writersStoreTheirTypes()
{
    JSON json(true);
    json.put("flag", true).put("off", false).put("n", 7).put("big", qint64(1) << 40);
    json.put("text", "literal"); // a string literal must not become a boolean
    json.put("q", QStringLiteral("qu\"ote"));
    QCOMPARE(json.toString(), QStringLiteral("{\"flag\":1,\"off\":0,\"n\":7,\"big\":1099511627776,"
                                             "\"text\":\"literal\",\"q\":\"qu\\\"ote\"}"));
    QVERIFY(json.getBool("flag", false));
    QVERIFY(!json.getBool("off", true));

    // skipEmpty leaves an existing member in place; without it "" is stored.
    json.put("text", QString(), true);
    QCOMPARE(json.getString(QStringLiteral("text")), QStringLiteral("literal"));
    json.put("text", QString(), false);
    QCOMPARE(json.getString(QStringLiteral("text"), QStringLiteral("d")), QString());
    QVERIFY(json.contains("text"));

    // Writers on a wrapper without a document do nothing.
    JSON empty(false);
    empty.put("a", 1);
    QCOMPARE(empty.toString(), QString());
}

void TestJson::writerOnNonObjectRootMakesObject()
{
    for (const char* text : {"[1,2,3]", "\"s\"", "12", "null"}) {
        JSON json = parse(text);
        json.put("k", QStringLiteral("v"));
        QCOMPARE(json.toString(), QStringLiteral("{\"k\":\"v\"}"));
    }
}

void TestJson::putDocumentIsDeepCopy()
{
    JSON source = parse("{\"x\":[1,{\"y\":\"z\"}]}");
    JSON target(true);
    target.put("copy", source);
    source.put("x", 0);
    QCOMPARE(target.toString(), QStringLiteral("{\"copy\":{\"x\":[1,{\"y\":\"z\"}]}}"));

    // Into itself: the copy holds what the document held before.
    target.put("self", target);
    QCOMPARE(target.get("self").toString(), QStringLiteral("{\"copy\":{\"x\":[1,{\"y\":\"z\"}]}}"));

    // A borrowed or empty source has no document: nothing is stored.
    target.put("borrowed", target.get("copy"));
    target.put("empty", JSON(false));
    QVERIFY(!target.contains("borrowed"));
    QVERIFY(!target.contains("empty"));
}

void TestJson::removeAndContains()
{
    JSON json = parse("{\"a\":1,\"b\":2,\"c\":3}");
    QVERIFY(json.contains("b"));
    json.remove("a").remove("missing");
    QCOMPARE(json.toString(), QStringLiteral("{\"c\":3,\"b\":2}"));
    QVERIFY(!json.contains("a"));
}

void TestJson::toStringAnswers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("null root") << QByteArray("null") << "{}";
    QTest::newRow("unparsed") << QByteArray("") << "{}";
    QTest::newRow("empty object") << QByteArray("{ }") << "{}";
    QTest::newRow("string root") << QByteArray("\"s\"") << "{}";
    QTest::newRow("number root") << QByteArray("1.5") << "{}";
    QTest::newRow("boolean root") << QByteArray("false") << "{}";
    QTest::newRow("empty array") << QByteArray(" [ ] ") << "[]";
    QTest::newRow("array") << QByteArray("[1, \"a\", null]") << "[1,\"a\",null]";
    QTest::newRow("object") << QByteArray("{\n\t\"a\": {\"b\": [true, 1.25]}\r\n}")
                            << "{\"a\":{\"b\":[true,1.25]}}";
    QTest::newRow("unicode kept") << QByteArray("{\"k\":\"\\u4e2d\"}")
                                  << QString::fromUtf8("{\"k\":\"\xe4\xb8\xad\"}");
}

void TestJson::toStringAnswers()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    QCOMPARE(JSON(text).toString(), expected);
}

void TestJson::parseErrorsKeepPreviousRoot_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("blanks") << "  \n\t";
    QTest::newRow("empty") << "";
    QTest::newRow("trailing text") << "{} x";
    QTest::newRow("two roots") << "{}{}";
    QTest::newRow("unterminated") << "{\"a\":[1,";
    QTest::newRow("bare word") << "hello";
    QTest::newRow("single quotes") << "{'a':1}";
    QTest::newRow("nested too deep")
        << QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
}

void TestJson::parseErrorsKeepPreviousRoot()
{
    QFETCH(QString, text);
    JSON json = parse("{\"keep\":1}");
    json.setText(text);
    QCOMPARE(json.toString(), QStringLiteral("{\"keep\":1}"));

    JSON fresh(false);
    fresh.setText(text);
    QCOMPARE(fresh.toString(), QStringLiteral("{}"));
}

void TestJson::borrowedWrappers()
{
    JSON json = parse("{\"o\":{\"n\":5,\"arr\":[{\"id\":7},\"x\"]}}");
    QCOMPARE(json.get("o").getInt("n", 0), 5);
    QCOMPARE(json.get("o").get("arr").at(0).getInt("id", 0), 7);
    QCOMPARE(json.get("o").get("arr").size(), 2);
    QCOMPARE(json.get("missing").getString(QStringLiteral("x"), QStringLiteral("d")),
             QStringLiteral("d"));
    QCOMPARE(json.get("missing").toString(), QStringLiteral("{}"));

    // setText on a borrowed wrapper gives it a document of its own; the
    // document it pointed into is untouched.
    JSON member = json.get("o");
    member.setText(QStringLiteral("{\"n\":6}"));
    QCOMPARE(member.getInt("n", 0), 6);
    QCOMPARE(json.get("o").getInt("n", 0), 5);
}

void TestJson::indexOutsideArray()
{
    const JSON json = parse("{\"arr\":[1],\"obj\":{}}");
    QTest::ignoreMessage(QtWarningMsg, "try to get index of !Array");
    QCOMPARE(json.get("missing").at(0).getInt("k", 4), 4);
    QTest::ignoreMessage(QtWarningMsg, "try to get index of !Array");
    QCOMPARE(json.get("obj").at(0).toString(), QStringLiteral("{}"));
    // Past the end or negative: a null root, never a read outside the array.
    QCOMPARE(json.get("arr").at(1).toString(), QStringLiteral("{}"));
    QCOMPARE(json.get("arr").at(-1).getInt("k", 3), 3);
    QCOMPARE(json.get("arr").at(1000000).getString(QStringLiteral("k"), QStringLiteral("d")),
             QStringLiteral("d"));
}

void TestJson::copyAndMove()
{
    JSON json = parse("{\"o\":{\"a\":[1,2]},\"s\":\"t\"}");
    // A copy of a borrowed member is an owning document of its own.
    const JSON member = json.get("o");
    JSON copy(member);
    copy.put("b", 3);
    QCOMPARE(copy.toString(), QStringLiteral("{\"a\":[1,2],\"b\":3}"));
    QCOMPARE(json.toString(), QStringLiteral("{\"o\":{\"a\":[1,2]},\"s\":\"t\"}"));

    JSON whole(json);
    json.put("s", QStringLiteral("changed"));
    QCOMPARE(whole.getString(QStringLiteral("s")), QStringLiteral("t"));

    const JSON empty(false);
    QCOMPARE(JSON(empty).toString(), QStringLiteral("{}"));

    JSON moved(std::move(whole));
    QCOMPARE(moved.getString(QStringLiteral("s")), QStringLiteral("t"));
}

void TestJson::concurrentWriters()
{
    JSON json(true);
    constexpr int threads = 4;
    constexpr int perThread = 300;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&json, t] {
            for (int i = 0; i < perThread; ++i) {
                const QByteArray key = QByteArray::number(t) + '_' + QByteArray::number(i % 50);
                json.put(key.constData(), qint64(i));
                json.put("shared", QStringLiteral("thread %1").arg(t));
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();

    const JSON reparsed(json.toString().toUtf8());
    for (int t = 0; t < threads; ++t) {
        for (int k = 0; k < 50; ++k) {
            const QByteArray key = QByteArray::number(t) + '_' + QByteArray::number(k);
            QCOMPARE(reparsed.getInt(key.constData(), -1), perThread - 50 + k);
        }
    }
    QVERIFY(reparsed.getString(QStringLiteral("shared")).startsWith(QLatin1String("thread ")));
}

void TestJson::randomTextNeverBreaksDocument()
{
    // Random bytes and damaged copies of a real document: each parse either
    // succeeds or keeps the previous root, and the wrapper stays usable.
    const QByteArray valid =
        "{\"a\":[1,2.5,\"x\",{\"b\":null,\"c\":true}],\"d\":\"\\u00e9\\n\",\"e\":-0.0e-3}";
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    JSON json(true);
    for (int round = 0; round < 3000; ++round) {
        QByteArray text;
        if (round % 2) {
            text = valid;
            const int changes = 1 + random.bounded(4);
            for (int c = 0; c < changes; ++c)
                text[random.bounded(text.size())] = char(random.bounded(256));
        } else {
            text.resize(random.bounded(64));
            for (char& ch : text)
                ch = char(random.bounded(256));
        }
        json.setText(QString::fromUtf8(text));
        const QString serialised = json.toString();
        QVERIFY(!serialised.isEmpty());
        json.getString(QStringLiteral("a"));
        json.getStringList("a");
        json.getInt64("e", 0);
        json.put("r", qint64(round));
        QCOMPARE(json.getInt("r", -1), round);
    }
}

void TestJson::numbersSurviveSaveAndLoad_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QString>("saved"); // the document's text, parsed again and saved

    // No text holds infinity: a number beyond the double range reads as null.
    const QString beyond = QStringLiteral("{\"n\":null}");
    QTest::newRow("beyond the double range") << QByteArray("2e308") << beyond;
    QTest::newRow("beyond the double range, negative") << QByteArray("-2e308") << beyond;
    QTest::newRow("long digits beyond the double range")
        << QByteArray("1") + QByteArray(400, '0') << beyond;
    QTest::newRow("below the smallest double") << QByteArray("1e-400") << "{\"n\":0.0}";
    QTest::newRow("beyond int64") << QByteArray("9.3e18") << "{\"n\":9300000000000000000.0}";
    QTest::newRow("beyond int64, negative")
        << QByteArray("-9.3e18") << "{\"n\":-9300000000000000000.0}";
    QTest::newRow("largest double")
        << QByteArray("1.7976931348623157e308") << "{\"n\":1.7976931348623157e308}";
    QTest::newRow("seventeen digits")
        << QByteArray("1.2345678901234567e300") << "{\"n\":1.2345678901234567e300}";
    QTest::newRow("integer beyond uint64")
        << QByteArray("123456789012345678901234567") << "{\"n\":1.2345678901234568e26}";
}

void TestJson::numbersSurviveSaveAndLoad()
{
    QFETCH(QByteArray, number);
    QFETCH(QString, saved);

    JSON json = parse("{\"keep\":1}");
    json.setText(QString::fromUtf8("{\"n\":" + number + "}"));
    const QString first = json.toString();
    // Every text a document gives parses back, and saving again changes nothing.
    const JSON loaded(first.toUtf8());
    QVERIFY2(loaded.isObject(), qPrintable(first));
    QCOMPARE(loaded.toString(), first);
    QCOMPARE(first, saved);
    for (int round = 0; round < 5; ++round) {
        const JSON again(json.toString().toUtf8());
        json.setText(again.toString());
    }
    QCOMPARE(json.toString(), saved);
}

void TestJson::numberBeyondTheRangeCostsOnlyItsValue()
{
    const JSON json(QByteArray(R"({"a":1,"theme":2e308,"list":[-1e999,"x"],"s":"kept"})"));
    QCOMPARE(json.getInt("a", 0), 1);
    QCOMPARE(json.getInt("theme", 7), 7);
    QCOMPARE(json.getString(QStringLiteral("theme"), QStringLiteral("def")), QStringLiteral("def"));
    QCOMPARE(json.getBool("theme", true), true);
    QCOMPARE(json.getString(QStringLiteral("s")), QStringLiteral("kept"));
    QCOMPARE(json.get("list").size(), 2);
    QCOMPARE(json.toString(),
             QStringLiteral(R"({"a":1,"theme":null,"list":[null,"x"],"s":"kept"})"));
}

void TestJson::replacedValuesAreFreed_data()
{
    QTest::addColumn<bool>("parse");
    QTest::newRow("put") << false;
    QTest::newRow("setText") << true;
}

void TestJson::replacedValuesAreFreed()
{
    QFETCH(bool, parse);
    const QString big(1000, QLatin1Char('x'));
    const QString text = QStringLiteral("{\"keep\":1,\"big\":\"%1\"}").arg(big);
    JSON json;
    json.put("keep", 1);
    json.put("big", big);
    const qint64 before = heapInUse();
    // A long-lived document written again and again: 40 MB of replaced text.
    for (int i = 0; i < 40000; ++i) {
        if (parse)
            json.setText(text);
        else
            json.put("big", big);
    }
    const qint64 grown = heapInUse() - before;
    QVERIFY2(grown < 2 * 1024 * 1024, qPrintable(QStringLiteral("grew by %1 bytes").arg(grown)));
    QCOMPARE(json.getString(QStringLiteral("big")), big);
    QCOMPARE(json.getInt("keep"), 1);
}

BRIMLET_TEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
