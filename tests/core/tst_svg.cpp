#include "core/style/svg.h"
#include "support/filebytes.h"
#include "support/imagebytes.h"
#include "support/ownmethods.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

using testsupport::writeBytes;

// A document that fills its whole 40 x 20 canvas.
const QString wideSvg = QStringLiteral(
    "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20' viewBox='0 0 40 20'>"
    "<rect width='40' height='20' fill='#0000ff'/></svg>");

// Opaque pixels of the image, and whether all of them have `color`.
int opaquePixels(const QImage& image, const QColor& color, bool* allMatch)
{
    int count = 0;
    *allMatch = true;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 250)
                continue;
            ++count;
            if (pixel.rgb() != color.rgb())
                *allMatch = false;
        }
    }
    return count;
}

} // namespace

class TestSvg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scriptInterface();
    void recolor_data();
    void recolor();
    void classification_data();
    void classification();
    void renderedIconKeepsItsColor();
    void defaultAndStretchedSizes();
    void images_data();
    void images();
    void invalidSvgGivesTransparentPixmap();

private:
    QTemporaryDir m_dir;
};

void TestSvg::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(writeBytes(m_dir.filePath("icon.svg"), wideSvg.toUtf8()));
    QVERIFY(writeBytes(m_dir.filePath("icon.SVG"), wideSvg.toUtf8()));
    QVERIFY(
        writeBytes(m_dir.filePath("wide.png"), testsupport::pngBytes(QSize(100, 50), Qt::green)));
}

void TestSvg::scriptInterface()
{
    // Scripts reach the class only through its meta-object: the constructors
    // with their shorter forms, and the slots in this order.
    const QMetaObject& meta = SVG::staticMetaObject;
    QCOMPARE(testsupport::constructors(meta), QStringList({"SVG(QString,QObject*)", "SVG(QString)",
                                                           "SVG()", "SVG(QByteArray,bool)"}));
    QCOMPARE(testsupport::ownMethods(meta),
             QStringList({"public slot void setText(QString)", "public slot void loadFile(QString)",
                          "public slot QPixmap pixmap(int,QString)",
                          "public slot QPixmap pixmap(int)", "public slot QIcon icon(int,QString)",
                          "public slot QIcon icon(int)", "public slot void setColor(QString)"}));

    std::unique_ptr<QObject> made(meta.newInstance(Q_ARG(QString, wideSvg)));
    auto* svg = qobject_cast<SVG*>(made.get());
    QVERIFY(svg);
    QCOMPARE(svg->text, wideSvg);
    QPixmap pixmap;
    QVERIFY(QMetaObject::invokeMethod(svg, "pixmap", Q_RETURN_ARG(QPixmap, pixmap), Q_ARG(int, 8)));
    QCOMPARE(pixmap.size(), QSize(8, 8));
}

void TestSvg::recolor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("expected");

    QTest::newRow("double quotes") << "<path fill=\"#333\"/>"
                                   << "#ffffff"
                                   << "<path fill=\"#ffffff\"/>";
    QTest::newRow("single quotes become double") << "<path fill='#FFFFFF'/>"
                                                 << "red"
                                                 << "<path fill=\"red\"/>";
    QTest::newRow("every literal, alpha included") << "<a fill='#ff000080' stroke=\"#00f\"/>"
                                                   << "#123456"
                                                   << "<a fill=\"#123456\" stroke=\"#123456\"/>";
    QTest::newRow("repeated quotes collapse") << "x=\"\"#333\"\""
                                              << "#fff"
                                              << "x=\"#fff\"";
    QTest::newRow("quoted id reference too") << "<use href=\"#shape\"/>"
                                             << "#fff"
                                             << "<use href=\"#fff\"/>";
    QTest::newRow("unquoted and url() references stay")
        << "<a style=\"fill:#333\" fill=\"url(#g)\"/>"
        << "#fff"
        << "<a style=\"fill:#333\" fill=\"url(#g)\"/>";
    QTest::newRow("empty colour") << "<a fill=\"#333\"/>"
                                  << ""
                                  << "<a fill=\"\"/>";
    QTest::newRow("colour text taken literally") << "<a fill=\"#333\"/>"
                                                 << "\\1$1"
                                                 << "<a fill=\"\\1$1\"/>";
}

void TestSvg::recolor()
{
    QFETCH(QString, text);
    QFETCH(QString, color);
    QFETCH(QString, expected);
    QCOMPARE(SVG::recolor(text, color), expected);

    SVG svg;
    svg.setText(text);
    svg.setColor(color);
    QCOMPARE(svg.text, expected);
}

void TestSvg::classification_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("isSvg");
    QTest::addColumn<QString>("text"); // "@content" stands for the file's content

    const QString dir = m_dir.path() + QLatin1Char('/');
    QTest::newRow("existing .svg file") << dir + "icon.svg" << true << "@content";
    QTest::newRow("resource .svg file") << ":res/svg/check.svg" << true << "@resource";
    QTest::newRow("upper-case SVG is an image path")
        << dir + "icon.SVG" << false << dir + "icon.SVG";
    QTest::newRow("existing image") << dir + "wide.png" << false << dir + "wide.png";
    QTest::newRow("missing file is text") << dir + "missing.svg" << true << dir + "missing.svg";
    QTest::newRow("svg source") << wideSvg << true << wideSvg;
    QTest::newRow("empty") << "" << true << "";
}

void TestSvg::classification()
{
    QFETCH(QString, source);
    QFETCH(bool, isSvg);
    QFETCH(QString, text);
    if (text == "@content")
        text = wideSvg;
    else if (text == "@resource") {
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadOnly));
        text = QString::fromUtf8(file.readAll());
    }

    SVG fromString(source);
    QCOMPARE(fromString.isSvg, isSvg);
    QCOMPARE(fromString.text, text);
    QVERIFY(!fromString.data);
    QCOMPARE(fromString.objectName(), QStringLiteral("SVG"));

    SVG fromBytes(source.toUtf8(), true);
    QCOMPARE(fromBytes.isSvg, isSvg);
    QCOMPARE(fromBytes.text, text);
}

void TestSvg::renderedIconKeepsItsColor()
{
    SVG svg(":res/svg/check.svg");
    const QImage first = svg.pixmap(32, "#ff0000").toImage();
    QCOMPARE(first.size(), QSize(32, 32));
    QCOMPARE(first.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(first.pixelColor(31, 31).alpha(), 0);
    bool allRed = false;
    QVERIFY(opaquePixels(first, Qt::red, &allRed) > 30);
    QVERIFY(allRed);

    // The colour stays in the text: drawn again without one, still red.
    const QImage second = svg.pixmap(32).toImage();
    QVERIFY(opaquePixels(second, Qt::red, &allRed) > 30);
    QVERIFY(allRed);

    const QIcon icon = svg.icon(24, "#00ff00");
    QVERIFY(!icon.isNull());
    bool allGreen = false;
    QVERIFY(opaquePixels(icon.pixmap(24).toImage(), Qt::green, &allGreen) > 20);
    QVERIFY(allGreen);

    // The default app icon draws in its own colour.
    SVG appIcon(":res/svg/img.svg");
    QVERIFY(opaquePixels(appIcon.pixmap(48).toImage(), QColor("#43ae3c"), &allGreen) > 200);
    QVERIFY(allGreen);
}

void TestSvg::defaultAndStretchedSizes()
{
    SVG svg(wideSvg);
    const QPixmap own = svg.pixmap(0);
    QCOMPARE(own.size(), QSize(40, 20));

    // A non-square document is stretched over the square.
    const QImage square = svg.pixmap(30).toImage();
    QCOMPARE(square.size(), QSize(30, 30));
    QCOMPARE(square.pixelColor(15, 1), QColor(Qt::blue));
    QCOMPARE(square.pixelColor(15, 28), QColor(Qt::blue));

    QCOMPARE(SVG(":res/svg/keyboard_arrow_down.svg").pixmap(0).size(), QSize(24, 24));
}

void TestSvg::images_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("px");
    QTest::addColumn<QSize>("expected"); // an invalid size: a null pixmap

    const QByteArray png = testsupport::pngBytes(QSize(100, 50), Qt::green);
    QTest::newRow("file fits 48, keeps aspect") << true << png << 48 << QSize(48, 24);
    QTest::newRow("bytes fit 48, keeps aspect") << false << png << 48 << QSize(48, 24);
    QTest::newRow("bytes at 0 keep their size") << false << png << 0 << QSize(100, 50);
    QTest::newRow("undecodable bytes") << false << QByteArray("not an image") << 48 << QSize();
    QTest::newRow("undecodable file") << true << QByteArray("not an image") << 48 << QSize();
}

void TestSvg::images()
{
    QFETCH(bool, fromFile);
    QFETCH(QByteArray, bytes);
    QFETCH(int, px);
    QFETCH(QSize, expected);

    std::unique_ptr<SVG> svg;
    if (fromFile) {
        const QString path = m_dir.filePath(QString("image-%1.png").arg(QTest::currentDataTag()));
        QVERIFY(writeBytes(path, bytes));
        svg = std::make_unique<SVG>(path);
        QVERIFY(!svg->isSvg);
        QCOMPARE(svg->text, path);
    } else {
        svg = std::make_unique<SVG>(bytes, false);
        QVERIFY(svg->data);
        QCOMPARE(*svg->data, bytes);
    }
    const QPixmap pixmap = svg->pixmap(px);
    if (!expected.isValid()) {
        QVERIFY(pixmap.isNull());
        QVERIFY(svg->icon(px).isNull());
    } else {
        QCOMPARE(pixmap.size(), expected);
        QCOMPARE(pixmap.toImage().pixelColor(expected.width() / 2, expected.height() / 2),
                 QColor(Qt::green));
    }

    // Bytes take precedence over a text set later.
    if (!fromFile && expected.isValid()) {
        svg->setText(wideSvg);
        QCOMPARE(svg->pixmap(px).size(), expected);
    }
}

void TestSvg::invalidSvgGivesTransparentPixmap()
{
    SVG svg(QStringLiteral("neither a file nor svg"));
    QVERIFY(svg.isSvg);
    const QImage image = svg.pixmap(16).toImage();
    QCOMPARE(image.size(), QSize(16, 16));
    bool any = true;
    QCOMPARE(opaquePixels(image, Qt::black, &any), 0);
    QVERIFY(svg.pixmap(0).isNull());

    // loadFile trusts the name: a missing .svg gives empty text, anything else
    // becomes an image path.
    svg.loadFile(m_dir.filePath("gone.svg"));
    QVERIFY(svg.isSvg);
    QVERIFY(svg.text.isEmpty());
    svg.loadFile(m_dir.filePath("gone.png"));
    QVERIFY(!svg.isSvg);
    QCOMPARE(svg.text, m_dir.filePath("gone.png"));
    QVERIFY(svg.pixmap(16).isNull());
}

BRIMLET_TEST_MAIN(TestSvg)
#include "tst_svg.moc"
