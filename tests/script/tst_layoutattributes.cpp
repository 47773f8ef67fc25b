#include "core/data/globals.h"
#include "core/data/json.h"
#include "script/layout/layoutattributes.h"
#include "support/testenvironment.h"
#include "widget/containers/basewidget.h"
#include "widget/display/toaster.h"
#include "widget/inputs/baseinput.h"
#include "widget/inputs/baselineinput.h"
#include "widget/inputs/dateedit.h"
#include "widget/layouts/vlayout.h"
#include "widget/text/baselabel.h"
#include "widget/text/plaintext.h"
#include "widget/text/richtext.h"

#include <QApplication>
#include <QClipboard>
#include <QtTest>

namespace {

// A node with one member "a" holding `value` (JSON text).
JSON nodeWith(const QByteArray& value)
{
    return JSON("{\"a\":" + value + "}");
}

const ThemeMap sampleTheme = {
    {"buttonStyle", "QWidget#id{padding:4 12px;border-radius:0;}"},
    {"prefixed", "@app:Reset"},
    {"zh", R"({"title":"标题"})"},
    {"en", R"({"title":"Title","only":"English only"})"},
};

QString toastText(QWidget* window)
{
    auto* toast = window->findChild<Toaster*>();
    return toast ? toast->text() : QString();
}

} // namespace

class TestLayoutAttributes final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void attributeText_data();
    void attributeText();
    void absentAttribute();
    void missingReferenceKeepsItsName();
    void themeMap();
    void arrays();
    void alignmentWords_data();
    void alignmentWords();
    void focusWords_data();
    void focusWords();
    void copyNamedViewText_data();
    void copyNamedViewText();
    void copyWithoutViewDoesNothing();
};

void TestLayoutAttributes::initTestCase()
{
    languageTable.setText(R"({"Reset":"重置","Copied":"已复制"})");
    localeName = QStringLiteral("zh_CN");
    languageCode = QStringLiteral("zh");
}

void TestLayoutAttributes::cleanupTestCase()
{
    languageTable.setText("{}");
}

void TestLayoutAttributes::attributeText_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("withTheme");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << QByteArray(R"("hello")") << true << "hello";
    QTest::newRow("integer") << QByteArray("24") << true << "24";
    QTest::newRow("float") << QByteArray("24.5") << true << "24.5";
    QTest::newRow("float 6 digits") << QByteArray("3.14159265") << true << "3.14159";
    QTest::newRow("object") << QByteArray(R"({"b":[1,2]})") << true << R"({"b":[1,2]})";
    QTest::newRow("bool") << QByteArray("true") << true << "";
    QTest::newRow("null") << QByteArray("null") << true << "";
    QTest::newRow("array") << QByteArray("[1]") << true << "";
    QTest::newRow("app text") << QByteArray(R"("@app:Reset")") << true << "重置";
    QTest::newRow("app text missing") << QByteArray(R"("@app:Nope")") << true << "Nope";
    QTest::newRow("theme entry") << QByteArray(R"("@buttonStyle")") << true
                                 << "QWidget#id{padding:4 12px;border-radius:0;}";
    QTest::newRow("no theme map") << QByteArray(R"("@buttonStyle")") << false << "buttonStyle";
    QTest::newRow("theme value not resolved again")
        << QByteArray(R"("@prefixed")") << true << "@app:Reset";
    QTest::newRow("no theme entry, translated") << QByteArray(R"("@Reset")") << true << "重置";
    // The first table found (the language's) decides, even when it lacks
    // the key: no fall back to the English one.
    QTest::newRow("string table") << QByteArray(R"("@string:title")") << true << "标题";
    QTest::newRow("string table lacks key") << QByteArray(R"("@string:only")") << true << "only";
    QTest::newRow("string without tables") << QByteArray(R"("@string:Reset")") << false << "重置";
    QTest::newRow("app prefix case") << QByteArray(R"("@APP:Reset")") << true << "APP:Reset";
}

void TestLayoutAttributes::attributeText()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, withTheme);
    QFETCH(QString, text);
    QString out = QStringLiteral("unchanged");
    QVERIFY(readLayoutAttribute(nodeWith(value), out, "a", withTheme ? &sampleTheme : nullptr));
    QCOMPARE(out, text);
    QString viaQString;
    QVERIFY(readLayoutAttribute(nodeWith(value), viaQString, QStringLiteral("a"),
                                withTheme ? &sampleTheme : nullptr));
    QCOMPARE(viaQString, text);
}

void TestLayoutAttributes::absentAttribute()
{
    QString out = QStringLiteral("unchanged");
    QVERIFY(!readLayoutAttribute(nodeWith("1"), out, "b", &sampleTheme));
    QVERIFY(!readLayoutAttribute(JSON(QByteArray("[1,2]")), out, "a", &sampleTheme));
    QVERIFY(!readLayoutAttribute(JSON(false), out, "a", nullptr));
    QCOMPARE(out, QStringLiteral("unchanged"));
}

void TestLayoutAttributes::missingReferenceKeepsItsName()
{
    QString out;
    QVERIFY(readLayoutAttribute(nodeWith(R"("@noSuchStyle")"), out, "a", &sampleTheme));
    QCOMPARE(out, QStringLiteral("noSuchStyle"));
}

void TestLayoutAttributes::themeMap()
{
    const JSON node(QByteArray(R"({"theme":{"b":"x","a":2,"t":{"k":"v"},"b":"later","l":[1]}})"));
    const ThemeMap map = readThemeMap(node.get("theme"));
    QCOMPARE(map.value("b"), QStringLiteral("later"));
    QCOMPARE(map.value("a"), QStringLiteral("2"));
    QCOMPARE(map.value("t"), QStringLiteral(R"({"k":"v"})"));
    QCOMPARE(map.value("l"), QString());
    QCOMPARE(map.size(), 4);
    QVERIFY(readThemeMap(JSON(QByteArray("[1,2]"))).isEmpty());
    QVERIFY(readThemeMap(JSON(QByteArray(R"({"theme":"text"})")).get("theme")).isEmpty());
}

void TestLayoutAttributes::arrays()
{
    const JSON node(QByteArray(R"({"margin":[1,2,3,4],"padding":8})"));
    std::optional<JSON> out;
    QVERIFY(readLayoutArray(node, out, "margin"));
    QCOMPARE(out->size(), 4);
    QVERIFY(!readLayoutArray(node, out, "padding"));
    QVERIFY(out.has_value());
    out.reset();
    QVERIFY(!readLayoutArray(node, out, "absent"));
    QVERIFY(!out.has_value());
}

void TestLayoutAttributes::alignmentWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");
    QTest::newRow("left vcenter") << "left|vcenter" << 0x81;
    QTest::newRow("center") << "center" << 0x84;
    QTest::newRow("hcenter only") << "hcenter" << 0x4;
    QTest::newRow("bar center") << "top|center" << 0xa4;
    QTest::newRow("case") << "Right|BOTTOM" << 0x42;
    QTest::newRow("center not first") << "left center" << 0x1;
    QTest::newRow("nothing") << "" << 0;
    QTest::newRow("unknown") << "middle" << 0;
}

void TestLayoutAttributes::alignmentWords()
{
    QFETCH(QString, text);
    QFETCH(int, flags);
    QCOMPARE(int(alignmentFromWords(text)), flags);
}

void TestLayoutAttributes::focusWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("policy"); // -1: unchanged
    QTest::newRow("0") << "0" << int(Qt::NoFocus);
    QTest::newRow("No") << "No" << int(Qt::NoFocus);
    QTest::newRow("click") << "CLICK" << int(Qt::ClickFocus);
    QTest::newRow("tab") << "tab" << int(Qt::TabFocus);
    QTest::newRow("all") << "all" << 0xb;
    QTest::newRow("wheel") << "Wheel" << 0xf;
    QTest::newRow("00") << "00" << -1;
    QTest::newRow("nothing") << "" << -1;
    QTest::newRow("clicks") << "clicks" << -1;
}

void TestLayoutAttributes::focusWords()
{
    QFETCH(QString, text);
    QFETCH(int, policy);
    const auto result = focusPolicyFromWord(text);
    QCOMPARE(result ? int(*result) : -1, policy);
}

void TestLayoutAttributes::copyNamedViewText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("copied"); // empty: the "Empty Content" toast
    QTest::newRow("line input") << "line"
                                << "from the line";
    QTest::newRow("label") << "label"
                           << "from the label";
    QTest::newRow("rich input") << "input"
                                << "from the input";
    QTest::newRow("plain input") << "plain"
                                 << "from the plain input";
    QTest::newRow("rich text") << "richtext"
                               << "from the rich text";
    QTest::newRow("date edit") << "date"
                               << "2024-05-17";
    // A PlainText is none of the classes read: its text counts as empty.
    QTest::newRow("plain text view") << "plaintext"
                                     << "";
    QTest::newRow("empty label") << "emptylabel"
                                 << "";
}

void TestLayoutAttributes::copyNamedViewText()
{
    QFETCH(QString, kind);
    QFETCH(QString, copied);
    BaseWidget window;
    window.resize(300, 200);
    auto* inner = new BaseWidget(&window);
    QWidget* target = nullptr;
    if (kind == "line") {
        auto* v = new BaseLineInput(inner);
        v->setText("from the line");
        target = v;
    } else if (kind == "label" || kind == "emptylabel") {
        auto* v = new BaseLabel(inner);
        v->setText(kind == "label" ? "from the label" : "");
        target = v;
    } else if (kind == "input") {
        auto* v = new BaseInput(inner);
        v->setPlainText("from the input");
        target = v;
    } else if (kind == "plain") {
        auto* v = new BasePlainInput(inner);
        v->setPlainText("from the plain input");
        target = v;
    } else if (kind == "richtext") {
        auto* v = new RichText(inner);
        v->setPlainText("from the rich text");
        target = v;
    } else if (kind == "date") {
        auto* v = new DateEdit(inner);
        v->setDisplayFormat("yyyy-MM-dd");
        v->setDate(QDate(2024, 5, 17));
        target = v;
    } else {
        auto* v = new PlainText(inner);
        v->setPlainText("not read");
        target = v;
    }
    target->setObjectName("source");
    // The button sits elsewhere in the window: the whole window is searched.
    auto* from = new BaseWidget(&window);
    QApplication::clipboard()->setText("before");

    ::copyNamedViewText(from, "source");
    if (copied.isEmpty()) {
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(toastText(&window), QStringLiteral("Empty Content"));
    } else {
        QCOMPARE(QApplication::clipboard()->text(), copied);
        QCOMPARE(toastText(&window), QStringLiteral("已复制"));
    }
}

void TestLayoutAttributes::copyWithoutViewDoesNothing()
{
    BaseWidget window;
    auto* from = new BaseWidget(&window);
    QApplication::clipboard()->setText("before");
    ::copyNamedViewText(from, "nobody");
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    QVERIFY(!window.findChild<Toaster*>());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("without a view"));
    ::copyNamedViewText(nullptr, "nobody");
}

BRIMLET_TEST_MAIN(TestLayoutAttributes)
#include "tst_layoutattributes.moc"
