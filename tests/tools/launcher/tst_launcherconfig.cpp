#include "core/data/json.h"
#include "support/testenvironment.h"
#include "tools/launcher/launcherconfig.h"

#include <QtTest>

class LauncherConfigTest final : public QObject
{
    Q_OBJECT

private slots:
    void freshDefaults();
    void settingsAreClamped_data();
    void settingsAreClamped();
    void fileListBadInput_data();
    void fileListBadInput();
    void floatListBadInput();
    void floatListRoundTrip();
    void itemSizes_data();
    void itemSizes();
    void moveItem_data();
    void moveItem();
    void dragOut_data();
    void dragOut();
};

void LauncherConfigTest::freshDefaults()
{
    const LauncherSettings s = readLauncherSettings(JSON(QByteArray("{}")));
    QCOMPARE(s.fileName, false);
    QCOMPARE(s.showFloat, true);
    QCOMPARE(s.dragAction, int(DragFloat));
    QCOMPARE(s.mouseAction, 0);
    QCOMPARE(s.fixed, false);
    QCOMPARE(s.opacity, 95);
    QCOMPARE(s.dark, false);
    QCOMPARE(s.size, 1);
}

void LauncherConfigTest::settingsAreClamped_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("opacity");
    QTest::addColumn<int>("dragAction");
    QTest::addColumn<int>("mouseAction");
    QTest::newRow("in range") << QByteArray(
                                     R"({"size":3,"opacity":50,"drag_action":1,"mouse_action":1})")
                              << 3 << 50 << 1 << 1;
    QTest::newRow("too big") << QByteArray(
                                    R"({"size":9,"opacity":400,"drag_action":7,"mouse_action":5})")
                             << 3 << 100 << 3 << 0;
    QTest::newRow("negative")
        << QByteArray(R"({"size":-2,"opacity":-5,"drag_action":-1,"mouse_action":-1})") << 0 << 30
        << 3 << 0;
    QTest::newRow("wrong types")
        << QByteArray(R"({"size":"x","opacity":[1],"drag_action":{},"mouse_action":null})") << 1
        << 95 << 3 << 0;
    QTest::newRow("numeric text") << QByteArray(R"({"size":"2","opacity":"80"})") << 2 << 80 << 3
                                  << 0;
}

void LauncherConfigTest::settingsAreClamped()
{
    QFETCH(QByteArray, json);
    const LauncherSettings s = readLauncherSettings(JSON(json));
    QTEST(s.size, "size");
    QTEST(s.opacity, "opacity");
    QTEST(s.dragAction, "dragAction");
    QTEST(s.mouseAction, "mouseAction");
}

void LauncherConfigTest::fileListBadInput_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("order kept") << QByteArray(R"({"fileList":["/b","/a",":app/1003"]})")
                                << QStringList{"/b", "/a", ":app/1003"};
    QTest::newRow("empty and wrong entries")
        << QByteArray(R"({"fileList":["",3,null,{"p":1},"/a",["/x"]]})") << QStringList{"/a"};
    QTest::newRow("duplicates") << QByteArray(R"({"fileList":["/a","/b","/a"]})")
                                << QStringList{"/a", "/b"};
    QTest::newRow("not an array") << QByteArray(R"({"fileList":"/a"})") << QStringList();
    QTest::newRow("missing files stay")
        << QByteArray(R"({"fileList":["/no/such/file"]})") << QStringList{"/no/such/file"};
}

void LauncherConfigTest::fileListBadInput()
{
    QFETCH(QByteArray, json);
    QTEST(readLauncherFileList(JSON(json)), "paths");
}

void LauncherConfigTest::floatListBadInput()
{
    const JSON config(
        QByteArray(R"({"floatList":[{"path":"/a","x":10,"y":-20,"fixed":1},{"path":"/b"},3,"s",)"
                   R"({"x":1},{"path":"/a","x":99},{"path":"/c","x":"7","y":true,"fixed":"1"}]})"));
    const QVector<FloatRecord> records = readLauncherFloatList(config);
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[0].path, QStringLiteral("/a"));
    QCOMPARE(records[0].x, 10);
    QCOMPARE(records[0].y, -20);
    QCOMPARE(records[0].fixed, true);
    QCOMPARE(records[1].path, QStringLiteral("/b"));
    QCOMPARE(QPoint(records[1].x, records[1].y), QPoint(0, 0));
    QCOMPARE(records[1].fixed, false);
    QCOMPARE(records[2].path, QStringLiteral("/c"));
    QCOMPARE(records[2].x, 7);
}

void LauncherConfigTest::floatListRoundTrip()
{
    const QVector<FloatRecord> records{{"/home/u/a \"quoted\" ü", 5, -7, true},
                                       {":app/1003", 0, 300, false}};
    const QByteArray text = floatListJson(records);
    QVERIFY(text.startsWith(R"([{"path":)"));
    QVERIFY(text.contains(R"(,"x":5,"y":-7,"fixed":1})"));
    JSON config;
    config.put("floatList", JSON(text));
    const QVector<FloatRecord> back = readLauncherFloatList(config);
    QCOMPARE(back.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(back[i].path, records[i].path);
        QCOMPARE(QPoint(back[i].x, back[i].y), QPoint(records[i].x, records[i].y));
        QCOMPARE(back[i].fixed, records[i].fixed);
    }
    QCOMPARE(floatListJson({}), QByteArray("[]"));
}

void LauncherConfigTest::itemSizes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("factor");
    QTest::addColumn<bool>("names");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("font");
    QTest::newRow("medium at 96") << 1 << 1.0 << false << 64 << 64 << 10.0;
    QTest::newRow("big at 144") << 0 << 1.5 << false << 108 << 108 << 16.5;
    QTest::newRow("big at 144, names") << 0 << 1.5 << true << 108 << 136 << 16.5;
    QTest::newRow("very small, names") << 3 << 1.0 << true << 48 << 62 << 8.0;
    QTest::newRow("outside") << 4 << 1.0 << false << 0 << 0 << 0.0;
}

void LauncherConfigTest::itemSizes()
{
    QFETCH(int, index);
    QFETCH(double, factor);
    QFETCH(bool, names);
    const LauncherItemSize size = launcherItemSize(index, factor, names);
    QTEST(size.width, "width");
    QTEST(size.height, "height");
    QTEST(size.fontPx, "font");
}

void LauncherConfigTest::moveItem_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("result");
    QTest::newRow("0 to 2") << 0 << 2 << "BAC";
    QTest::newRow("2 to 0") << 2 << 0 << "CAB";
    QTest::newRow("0 to end") << 0 << 3 << "BCA";
    QTest::newRow("same gap") << 1 << 1 << "ABC";
    QTest::newRow("from outside") << 3 << 0 << "ABC";
    QTest::newRow("to outside") << 0 << 4 << "ABC";
}

void LauncherConfigTest::moveItem()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, result);
    QList<QChar> list{'A', 'B', 'C'};
    moveListItem(list, from, to);
    QString out;
    for (QChar c : list)
        out += c;
    QCOMPARE(out, result);
}

void LauncherConfigTest::dragOut_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("kind");
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    const int none = int(DragOutKind::Nothing), file = int(DragOutKind::File),
              flt = int(DragOutKind::Float);
    QTest::newRow("ctrl wins") << int(DragNothing) << ctrl << flt;
    QTest::newRow("ctrl+shift on copy") << int(DragCopy) << (ctrl | shift) << flt;
    QTest::newRow("float plain") << int(DragFloat) << 0 << flt;
    QTest::newRow("float shift") << int(DragFloat) << shift << file;
    QTest::newRow("float alt") << int(DragFloat) << alt << file;
    QTest::newRow("copy") << int(DragCopy) << 0 << file;
    QTest::newRow("move alt") << int(DragMove) << alt << file;
    QTest::newRow("nothing") << int(DragNothing) << 0 << none;
    QTest::newRow("nothing shift") << int(DragNothing) << shift << file;
}

void LauncherConfigTest::dragOut()
{
    QFETCH(int, action);
    QFETCH(int, modifiers);
    QTEST(int(dragOutKind(action, Qt::KeyboardModifiers(modifiers))), "kind");
}

BRIMLET_TEST_MAIN(LauncherConfigTest)
#include "tst_launcherconfig.moc"
