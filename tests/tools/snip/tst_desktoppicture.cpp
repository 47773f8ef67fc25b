#include "support/testenvironment.h"
#include "tools/snip/desktoppicture.h"

#include <QPainter>
#include <QtTest>

namespace {

// A screen picture of `size` units at `ratio`, filled with `color`, with a
// 1-unit white mark at `mark` (screen-local units).
QPixmap screenPicture(const QSize& size, qreal ratio, const QColor& color,
                      const QPoint& mark = QPoint(-1, -1))
{
    QPixmap picture(scaledRect(QRect(QPoint(), size), float(ratio)).size());
    picture.fill(color);
    if (mark.x() >= 0) {
        QPainter painter(&picture);
        painter.fillRect(scaledRect(QRect(mark, QSize(1, 1)), float(ratio)), Qt::white);
    }
    picture.setDevicePixelRatio(ratio);
    return picture;
}

QColor pixel(const QPixmap& picture, int x, int y)
{
    return picture.toImage().pixelColor(x, y);
}

} // namespace

class DesktopPictureTest : public QObject
{
    Q_OBJECT

private slots:
    void screensArePlacedByTheirGeometry()
    {
        const DesktopPicture desktop(
            {{QRect(0, 0, 100, 80), screenPicture({100, 80}, 1, Qt::red)},
             {QRect(100, 20, 50, 40), screenPicture({50, 40}, 1, Qt::blue)}});
        QCOMPARE(desktop.rect(), QRect(0, 0, 150, 80));
        QCOMPARE(desktop.pixmap().size(), QSize(150, 80));
        QCOMPARE(desktop.ratio(), 1.0f);
        QCOMPARE(pixel(desktop.pixmap(), 10, 10), QColor(Qt::red));
        QCOMPARE(pixel(desktop.pixmap(), 120, 30), QColor(Qt::blue));
        QCOMPARE(pixel(desktop.pixmap(), 120, 5), QColor(Qt::black)); // no screen there
    }

    void theOriginStaysInsideTheDesktop()
    {
        const DesktopPicture desktop(
            {{QRect(-200, 50, 200, 100), screenPicture({200, 100}, 1, Qt::green)}});
        QCOMPARE(desktop.rect(), QRect(-200, 0, 200, 150));
    }

    void withoutAnyPictureThereIsNone()
    {
        QVERIFY(DesktopPicture(QVector<platform::ScreenPicture>()).pixmap().isNull());
        QVERIFY(DesktopPicture({{QRect(0, 0, 100, 80), QPixmap()}}).pixmap().isNull());
        QVERIFY(DesktopPicture().crop(QRect(0, 0, 10, 10)).isNull());
    }

    void aCropIsACopyOfThatRegion()
    {
        const DesktopPicture desktop(
            {{QRect(0, 0, 100, 80), screenPicture({100, 80}, 1, Qt::red, {30, 20})}});
        const QPixmap crop = desktop.crop(QRect(30, 20, 10, 5));
        QCOMPARE(crop.size(), QSize(10, 5));
        QCOMPARE(crop.devicePixelRatio(), 1.0);
        QCOMPARE(pixel(crop, 0, 0), QColor(Qt::white));
        QCOMPARE(pixel(crop, 1, 0), QColor(Qt::red));
        QVERIFY(desktop.crop(QRect()).isNull());
    }

    // A 2x screen beside a 1x one: a region on either keeps that screen's
    // own pixels, at its place; one across both comes at 2x.
    void mixedRatiosNeitherShiftNorBlur()
    {
        const DesktopPicture desktop(
            {{QRect(0, 0, 100, 80), screenPicture({100, 80}, 1, Qt::red, {40, 30})},
             {QRect(100, 0, 100, 80), screenPicture({100, 80}, 2, Qt::blue, {40, 30})}});
        QCOMPARE(desktop.ratio(), 2.0f);
        QCOMPARE(desktop.pixmap().size(), QSize(400, 160));

        const QPixmap low = desktop.crop(QRect(40, 30, 4, 4));
        QCOMPARE(low.size(), QSize(4, 4));
        QCOMPARE(low.devicePixelRatio(), 1.0);
        QCOMPARE(pixel(low, 0, 0), QColor(Qt::white));
        QCOMPARE(pixel(low, 1, 1), QColor(Qt::red));

        const QPixmap high = desktop.crop(QRect(140, 30, 4, 4));
        QCOMPARE(high.size(), QSize(8, 8));
        QCOMPARE(high.devicePixelRatio(), 2.0);
        QCOMPARE(pixel(high, 0, 0), QColor(Qt::white));
        QCOMPARE(pixel(high, 1, 1), QColor(Qt::white));
        QCOMPARE(pixel(high, 2, 2), QColor(Qt::blue));

        const QPixmap across = desktop.crop(QRect(90, 0, 20, 10));
        QCOMPARE(across.size(), QSize(40, 20));
        QCOMPARE(across.devicePixelRatio(), 2.0);
        QCOMPARE(pixel(across, 5, 5), QColor(Qt::red));
        QCOMPARE(pixel(across, 25, 5), QColor(Qt::blue));
    }

    void scaledRectTruncates_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<float>("factor");
        QTest::addColumn<QRect>("scaled");
        QTest::newRow("1") << QRect(3, 4, 10, 20) << 1.0f << QRect(3, 4, 10, 20);
        QTest::newRow("1.5") << QRect(3, 5, 11, 7) << 1.5f << QRect(4, 7, 16, 10);
        QTest::newRow("negative") << QRect(-3, -5, 3, 3) << 1.5f << QRect(-4, -7, 4, 4);
    }

    void scaledRectTruncates()
    {
        QFETCH(QRect, rect);
        QFETCH(float, factor);
        QFETCH(QRect, scaled);
        QCOMPARE(scaledRect(rect, factor), scaled);
    }
};

BRIMLET_TEST_MAIN(DesktopPictureTest)
#include "tst_desktoppicture.moc"
