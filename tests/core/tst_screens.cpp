#include "core/runtime/screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

using Screens = QVector<QRect>;
using Target = std::optional<QPoint>;

Q_DECLARE_METATYPE(Target)

class TestScreens final : public QObject
{
    Q_OBJECT

private slots:
    void fitRect_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<Screens>("screens");
        QTest::addColumn<int>("ownScreen");
        QTest::addColumn<int>("visible");
        QTest::addColumn<int>("margin");
        QTest::addColumn<Target>("expected");

        const QRect full(0, 0, 1920, 1040);
        const QRect right(1920, 0, 1280, 1024);
        QTest::newRow("already on screen")
            << QRect(100, 100, 400, 300) << Screens{full} << 0 << 0 << 0 << Target();
        QTest::newRow("exactly filling the screen")
            << full << Screens{full} << 0 << 0 << 0 << Target();
        // Nearest candidate keeps the other coordinate; a right edge candidate
        // is A.right - w, one pixel inside.
        QTest::newRow("half off the right edge") << QRect(1800, 100, 400, 300) << Screens{full} << 0
                                                 << 0 << 0 << Target(QPoint(1519, 100));
        QTest::newRow("half off the top edge")
            << QRect(600, -150, 400, 300) << Screens{full} << 0 << 0 << 0 << Target(QPoint(600, 0));
        QTest::newRow("off a corner")
            << QRect(-50, 900, 400, 300) << Screens{full} << 0 << 0 << 0 << Target(QPoint(0, 739));
        QTest::newRow("margin keeps it off the edges")
            << QRect(0, 0, 400, 300) << Screens{full} << 0 << 0 << 20 << Target(QPoint(20, 20));
        QTest::newRow("a visible corner is enough")
            << QRect(1800, 900, 400, 300) << Screens{full} << 0 << 48 << 0 << Target();
        QTest::newRow("too little visible: pulled until a corner shows")
            << QRect(1900, 1020, 400, 300) << Screens{full} << 0 << 48 << 0
            << Target(QPoint(1871, 991));
        QTest::newRow("nearest screen wins") << QRect(3100, 500, 300, 200) << Screens{full, right}
                                             << 0 << 0 << 0 << Target(QPoint(2899, 500));
        QTest::newRow("on the second screen stays")
            << QRect(2000, 100, 300, 200) << Screens{full, right} << 0 << 0 << 0 << Target();
        QTest::newRow("larger than every screen: centred, clamped")
            << QRect(100, 100, 3000, 2000) << Screens{full, right} << 0 << 0 << 0
            << Target(QPoint(0, 0));
        QTest::newRow("larger than every screen: its own screen")
            << QRect(2500, 100, 2000, 600) << Screens{full, right} << 1 << 0 << 0
            << Target(QPoint(1920, 211));
        QTest::newRow("wider only: centred horizontally")
            << QRect(10, 10, 2500, 400) << Screens{full} << 0 << 0 << 0 << Target(QPoint(0, 319));
        // An empty area's centre is the corner 0,0: never a place to go to.
        // (ownScreen -1: the window has no screen.)
        QTest::newRow("no screen at all: left where it is")
            << QRect(500, 400, 300, 200) << Screens{} << -1 << 0 << 0 << Target();
        QTest::newRow("only an empty area: left where it is")
            << QRect(-500, 400, 300, 200) << Screens{QRect()} << 0 << 0 << 0 << Target();
        QTest::newRow("its own area empty: centred on the first usable screen")
            << QRect(100, 100, 3000, 2000) << Screens{QRect(), right} << 0 << 0 << 0
            << Target(QPoint(1920, 0));
        QTest::newRow("without a screen of its own: pulled onto one")
            << QRect(-500, 400, 300, 200) << Screens{full} << -1 << 0 << 0
            << Target(QPoint(0, 400));
    }

    void fitRect()
    {
        QFETCH(QRect, window);
        QFETCH(Screens, screens);
        QFETCH(int, ownScreen);
        QFETCH(int, visible);
        QFETCH(int, margin);
        QFETCH(Target, expected);
        const Target target = fitRectToScreens(
            window, screens, ownScreen < 0 ? QRect() : screens[ownScreen], visible, margin);
        QCOMPARE(target.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(*target, *expected);
    }

    void fitsARealWindow()
    {
        QVERIFY(!fitWindowToScreen(nullptr));

        QWidget window;
        window.setGeometry(50, 60, 200, 100);
        window.show();
        QVERIFY(fitWindowToScreen(&window));
        QCOMPARE(window.geometry().topLeft(), QPoint(50, 60));

        // Half off the right edge: pulled in, its height kept.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        window.move(area.right() - 50, 60);
        const int y = window.geometry().y();
        QVERIFY(!fitWindowToScreen(&window));
        QCOMPARE(window.geometry(), QRect(area.right() - 200, y, 200, 100));
        QCOMPARE(window.size(), QSize(200, 100));
    }

    void screenAtFallsBackToPrimary()
    {
        QScreen* primary = QGuiApplication::primaryScreen();
        const QPoint inside = primary->geometry().center();
        QCOMPARE(screenAt(inside.x(), inside.y()), primary);
        QCOMPARE(screenAt(-100000, -100000), primary);
        QVERIFY(screenUnderCursor() != nullptr);
    }
};

QObject* createScreensTest()
{
    return new TestScreens;
}

#include "tst_screens.moc"
