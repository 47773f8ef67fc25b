#include "support/testenvironment.h"
#include "tools/snip/desktoppicture.h"
#include "tools/snip/selectiongeometry.h"

#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QtTest>

Q_DECLARE_METATYPE(QVector<QRect>)

namespace {

// Two screens side by side, the right one lower.
const QVector<QRect> twoScreens = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 800, 600)};
const QSize twoScreensDesktop(2080, 1024);

} // namespace

class SelectionGeometryTest : public QObject
{
    Q_OBJECT

private slots:
    void clampSelection_data()
    {
        QTest::addColumn<QRect>("selection");
        QTest::addColumn<QRect>("clamped");
        QTest::newRow("inside") << QRect(10, 10, 100, 50) << QRect(10, 10, 100, 50);
        QTest::newRow("past the left") << QRect(-5, 10, 100, 50) << QRect(0, 10, 100, 50);
        QTest::newRow("past the top") << QRect(10, -7, 100, 50) << QRect(10, 0, 100, 50);
        QTest::newRow("past the desktop's right")
            << QRect(2000, 10, 100, 50) << QRect(1980, 10, 100, 50);
        QTest::newRow("past the desktop's bottom")
            << QRect(10, 1000, 100, 50) << QRect(10, 974, 100, 50);
        QTest::newRow("touching one screen is pushed onto it")
            << QRect(1300, 580, 100, 50) << QRect(1300, 550, 100, 50);
        QTest::newRow("across two screens only on the desktop")
            << QRect(1250, 580, 100, 50) << QRect(1250, 580, 100, 50);
        QTest::newRow("below the small screen, in no screen")
            << QRect(1500, 700, 100, 50) << QRect(1500, 700, 100, 50);
        // Below the small screen no screen holds them: the desktop's edge alone.
        QTest::newRow("one column past the desktop's right, in no screen")
            << QRect(1981, 700, 100, 50) << QRect(1980, 700, 100, 50);
        QTest::newRow("one row past the desktop's bottom, in no screen")
            << QRect(1500, 975, 100, 50) << QRect(1500, 974, 100, 50);
        QTest::newRow("larger than the desktop stays partly outside")
            << QRect(-10, 0, 3000, 50) << QRect(-920, 0, 3000, 50);
    }

    void clampSelection()
    {
        QFETCH(QRect, selection);
        QFETCH(QRect, clamped);
        const QRect got = ::clampSelection(selection, twoScreensDesktop, twoScreens);
        QCOMPARE(got, clamped);
        QCOMPARE(got.size(), selection.size()); // moved, never resized
    }

    void edgeGrip_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<int>("shape");
        QTest::addColumn<QPoint>("anchor"); // (-1, -1): unchanged
        // The selection (100, 100)-(299, 199); its inner rectangle (116, 116)-(283, 183).
        QTest::newRow("inside") << QPoint(200, 150) << int(Qt::SizeAllCursor) << QPoint(-1, -1);
        QTest::newRow("top left") << QPoint(105, 105) << int(Qt::SizeFDiagCursor)
                                  << QPoint(299, 199);
        QTest::newRow("bottom left")
            << QPoint(105, 195) << int(Qt::SizeBDiagCursor) << QPoint(299, 100);
        QTest::newRow("left") << QPoint(105, 150) << int(Qt::SizeHorCursor) << QPoint(299, 100);
        QTest::newRow("top right")
            << QPoint(295, 105) << int(Qt::SizeBDiagCursor) << QPoint(100, 199);
        QTest::newRow("bottom right")
            << QPoint(295, 195) << int(Qt::SizeFDiagCursor) << QPoint(100, 100);
        QTest::newRow("right") << QPoint(295, 150) << int(Qt::SizeHorCursor) << QPoint(100, 100);
        QTest::newRow("top") << QPoint(200, 105) << int(Qt::SizeVerCursor) << QPoint(299, 199);
        QTest::newRow("bottom") << QPoint(200, 195) << int(Qt::SizeVerCursor) << QPoint(100, 100);
        QTest::newRow("far away to the left")
            << QPoint(5, 150) << int(Qt::SizeHorCursor) << QPoint(299, 100);
        QTest::newRow("on the inner edge")
            << QPoint(116, 116) << int(Qt::SizeAllCursor) << QPoint(-1, -1);
    }

    void edgeGrip()
    {
        QFETCH(QPoint, cursor);
        QFETCH(int, shape);
        QFETCH(QPoint, anchor);
        const EdgeGrip grip = ::edgeGrip(QRect(100, 100, 200, 100), cursor);
        QCOMPARE(int(grip.shape), shape);
        QCOMPARE(grip.anchor.value_or(QPoint(-1, -1)), anchor);
    }

    void draggedSelection_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<bool>("adjusting");
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<QRect>("result");
        const int arrow = int(Qt::ArrowCursor);
        QTest::newRow("new, right and down")
            << arrow << false << QPoint(200, 150) << QPoint(100, 100)
            << QRect(QPoint(100, 100), QPoint(200, 150));
        QTest::newRow("new, right to left, bottom to top")
            << arrow << false << QPoint(50, 60) << QPoint(100, 100)
            << QRect(QPoint(50, 60), QPoint(100, 100));
        QTest::newRow("left edge past the right one")
            << int(Qt::SizeHorCursor) << true << QPoint(400, 150) << QPoint(299, 100)
            << QRect(QPoint(299, 100), QPoint(400, 199));
        QTest::newRow("bottom edge")
            << int(Qt::SizeVerCursor) << true << QPoint(10, 260) << QPoint(100, 100)
            << QRect(QPoint(100, 100), QPoint(299, 260));
        QTest::newRow("corner") << int(Qt::SizeFDiagCursor) << true << QPoint(350, 250)
                                << QPoint(100, 100) << QRect(QPoint(100, 100), QPoint(350, 250));
        QTest::newRow("another shape changes nothing")
            << arrow << true << QPoint(350, 250) << QPoint(100, 100) << QRect(100, 100, 200, 100);
    }

    void draggedSelection()
    {
        QFETCH(int, shape);
        QFETCH(bool, adjusting);
        QFETCH(QPoint, cursor);
        QFETCH(QPoint, anchor);
        QFETCH(QRect, result);
        QCOMPARE(::draggedSelection(QRect(100, 100, 200, 100), Qt::CursorShape(shape), cursor,
                                    anchor, adjusting),
                 result);
    }

    void placement_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QRect>("selection"); // or the cursor at its top-left
        QTest::addColumn<QPoint>("position");
        // A 120 x 30 px label, toolbar or panel on the 1280 x 1024 screen.
        QTest::newRow("size label above") << "size" << QRect(100, 100, 200, 100) << QPoint(100, 62);
        QTest::newRow("size label at the right edge")
            << "size" << QRect(1200, 100, 60, 100) << QPoint(1160, 62);
        QTest::newRow("size label below when no room above")
            << "size" << QRect(100, 10, 200, 100) << QPoint(100, 117);
        QTest::newRow("size label inside for a full-height selection")
            << "size" << QRect(100, 0, 200, 1024) << QPoint(100, 0);
        QTest::newRow("toolbar below")
            << "toolbar" << QRect(100, 100, 200, 100) << QPoint(180, 207);
        QTest::newRow("toolbar kept right of the left edge")
            << "toolbar" << QRect(0, 100, 50, 100) << QPoint(0, 207);
        QTest::newRow("toolbar flips above near the bottom")
            << "toolbar" << QRect(100, 900, 200, 100) << QPoint(180, 862);
        QTest::newRow("toolbar inside a full-height selection")
            << "toolbar" << QRect(100, 0, 200, 1024) << QPoint(180, 994);
        QTest::newRow("magnifier right and below")
            << "magnifier" << QRect(100, 100, 1, 1) << QPoint(132, 132);
        QTest::newRow("magnifier left near the right edge")
            << "magnifier" << QRect(1200, 100, 1, 1) << QPoint(1048, 132);
        QTest::newRow("magnifier above near the bottom")
            << "magnifier" << QRect(100, 1000, 1, 1) << QPoint(132, 938);
    }

    void placement()
    {
        QFETCH(QString, what);
        QFETCH(QRect, selection);
        QFETCH(QPoint, position);
        const QSize size(120, 30);
        const QRect screen = twoScreens.first();
        QPoint got;
        if (what == QLatin1String("size"))
            got = sizeLabelPosition(size, selection, screen);
        else if (what == QLatin1String("toolbar"))
            got = toolbarPosition(size, selection, screen);
        else
            got = magnifierPosition(size, selection.topLeft(), screen);
        QCOMPARE(got, position);
    }

    void repaintCoversTheBorders()
    {
        const QRect before(100, 100, 200, 100);
        const QRect after(110, 100, 200, 100);
        const QRegion region = selectionRepaintRegion(before, after);
        // Both dashed borders, and where the two differ.
        for (const QPoint& p : {QPoint(97, 150), QPoint(302, 150), QPoint(107, 150),
                                QPoint(312, 150), QPoint(150, 97), QPoint(150, 202)})
            QVERIFY2(region.contains(p), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        // Not the whole desktop: the middle stays.
        QVERIFY(!region.contains(QPoint(200, 150)));
        QVERIFY(!region.contains(QPoint(600, 600)));
    }

    void nudgesSpeedUpWhileHeld()
    {
        Nudge nudge;
        QList<int> steps;
        qint64 now = 1000;
        for (int i = 0; i < 10; ++i, now += 30)
            steps << nudge.step(now);
        QCOMPARE(steps, (QList<int>{1, 1, 1, 1, 1, 1, 2, 2, 2, 3}));
        // A pause starts over.
        QCOMPARE(nudge.step(now + 101), 1);
        // A long hold ends at 100 px.
        for (int i = 0; i < 400; ++i)
            nudge.step(now + 200 + i);
        QCOMPARE(nudge.step(now + 600), 100);
    }

    void colorText_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<bool>("upperHex");
        QTest::addColumn<bool>("hideSharp");
        QTest::addColumn<QString>("text");
        const QColor orange(0xfa, 0x8b, 0x0c);
        QTest::newRow("hex") << orange << true << false << false << "#fa8b0c";
        QTest::newRow("upper") << orange << true << true << false << "#FA8B0C";
        QTest::newRow("no sharp") << orange << true << false << true << "fa8b0c";
        QTest::newRow("red, all set") << QColor(Qt::red) << true << true << true << "FF0000";
        QTest::newRow("decimal") << orange << false << false << false << "(250, 139, 12)";
        QTest::newRow("decimal ignores the rest")
            << orange << false << true << true << "(250, 139, 12)";
        QTest::newRow("black") << QColor(Qt::black) << true << false << false << "#000000";
    }

    void colorText()
    {
        QFETCH(QColor, color);
        QFETCH(bool, hex);
        QFETCH(bool, upperHex);
        QFETCH(bool, hideSharp);
        QFETCH(QString, text);
        QCOMPARE(::colorText(color, hex, upperHex, hideSharp), text);
    }

    void saveName_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::newRow("default") << "Brimlet_$yyyy-MM-dd_HH-mm-ss$.png"
                                 << "Brimlet_2021-10-29_14-03-05.png";
        QTest::newRow("one $") << "shot$.png"
                               << "shot$.png";
        QTest::newRow("none") << "shot.png"
                              << "shot.png";
        QTest::newRow("three $: the middle one is in the format") << "a$yyyy$MM$b.png"
                                                                  << "a2021$10b.png";
        QTest::newRow("only a date") << "$HHmm$"
                                     << "1403";
    }

    void saveName()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        const QDateTime when(QDate(2021, 10, 29), QTime(14, 3, 5));
        QCOMPARE(saveNameFor(pattern, when), name);
    }

    void magnifierKeepsTheCursorPixelAtTheCentre_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<float>("ratio");
        QTest::newRow("middle") << QPoint(100, 80) << 1.0f;
        QTest::newRow("left edge") << QPoint(0, 80) << 1.0f;
        QTest::newRow("top left corner") << QPoint(0, 0) << 1.0f;
        QTest::newRow("right edge") << QPoint(199, 80) << 1.0f;
        QTest::newRow("bottom right corner") << QPoint(199, 159) << 1.0f;
        QTest::newRow("left edge at 2x") << QPoint(0, 80) << 2.0f;
    }

    void magnifierKeepsTheCursorPixelAtTheCentre()
    {
        QFETCH(QPoint, cursor);
        QFETCH(float, ratio);
        const QSize desktopSize(200, 160);
        QPixmap desktop(scaledRect(QRect(QPoint(), desktopSize), ratio).size());
        desktop.fill(Qt::gray);
        {
            QPainter painter(&desktop);
            painter.fillRect(scaledRect(QRect(cursor, QSize(1, 1)), ratio), Qt::red);
        }
        desktop.setDevicePixelRatio(ratio);
        const QSize label(160, 120); // 20 x 15 units enlarged
        const QPixmap piece = magnifierPiece(desktop, ratio, desktopSize, cursor, label);
        QCOMPARE(piece.size(), scaledRect(QRect(0, 0, 20, 15), ratio).size());
        const QImage image = piece.toImage();
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::red));
        if (cursor.x() == 0) // past the edge: black on the left half
            QCOMPARE(image.pixelColor(0, image.height() / 2), QColor(Qt::black));
    }
};

BRIMLET_TEST_MAIN(SelectionGeometryTest)
#include "tst_selectiongeometry.moc"
