// Windows on an X server without a compositor: no translucency and no
// shadow, so a border sets them off from what lies behind.

#include "core/data/globals.h"
#include "platform/windowlayer.h"
#include "support/testenvironment.h"
#include "widget/display/toaster.h"
#include "widget/windows/floatwindow.h"
#include "widget/windows/toolbarwindow.h"
#include "widget/windows/windowshadow_p.h"

#include <QtTest>

namespace {

AppInfo appRecord(int id)
{
    AppInfo info;
    info.id = id;
    return info;
}

QImage shown(QWidget& window, const QRect& geometry)
{
    window.setGeometry(geometry);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return {};
    return window.grab().toImage();
}

} // namespace

class TestUncomposited : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        darkTheme = false;
        QVERIFY(!platform::hasCompositor());
    }
    void cleanup() { darkTheme = false; }

    void floatWindow_data()
    {
        QTest::addColumn<bool>("darkTheme");
        QTest::addColumn<bool>("darkWindow");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark theme") << true << false;
        QTest::newRow("dark window, light theme") << false << true;
    }

    // A border all round, and behind the rounded root at reduced opacity the
    // root's own colour rather than the window's square corners.
    void floatWindow()
    {
        QFETCH(bool, darkTheme);
        QFETCH(bool, darkWindow);
        ::darkTheme = darkTheme;
        FloatWindow window(appRecord(0), nullptr, 8, 8);
        window.setDark(darkWindow);
        window.setOpacity(60, false);
        QCOMPARE(window.shadowMargin(), 0);
        const QImage image = shown(window, QRect(100, 100, 200, 120));
        QVERIFY(!image.isNull());

        const QColor border = windowBorderColor(darkTheme);
        for (const QPoint& edge :
             {QPoint(0, 60), QPoint(199, 60), QPoint(100, 0), QPoint(100, 119)})
            QCOMPARE(image.pixelColor(edge), border);
        const QColor body = image.pixelColor(100, 60);
        QVERIFY(body != border);
        // Just inside the border, where the root's rounded corners leave room.
        for (const QPoint& corner :
             {QPoint(1, 1), QPoint(198, 1), QPoint(1, 118), QPoint(198, 118)})
            QCOMPARE(image.pixelColor(corner), body);
    }

    void toolbarWindow()
    {
        ToolbarWindow window(appRecord(0));
        const QImage image = shown(window, QRect(100, 100, 300, 200));
        QVERIFY(!image.isNull());
        const QColor border = windowBorderColor(false);
        for (const QPoint& edge :
             {QPoint(0, 100), QPoint(299, 100), QPoint(150, 0), QPoint(150, 199)})
            QCOMPARE(image.pixelColor(edge), border);
        QVERIFY(image.pixelColor(150, 100) != border);

        // A maximised window has no edge to set off.
        window.setWindowState(Qt::WindowMaximized);
        QTRY_VERIFY(window.isMaximized());
        const QImage maximized = window.grab().toImage();
        QVERIFY(maximized.pixelColor(0, maximized.height() / 2) != border);
    }

    void toastWithoutParent_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Nothing shows through the corners a rounded pill leaves out, which would
    // come out black: the pill fills its window to the corners, and the dark
    // theme's edge runs along the window's sides.
    void toastWithoutParent()
    {
        QFETCH(bool, dark);
        ::darkTheme = dark;
        Toaster toast(QStringLiteral("Saved"));
        toast.QWidget::show(); // without the fade, which starts transparent
        QVERIFY(QTest::qWaitForWindowExposed(&toast));
        const QImage image = toast.grab().toImage();
        const QColor body = image.pixelColor(4, image.height() / 2);
        const QColor corner = image.pixelColor(0, 0);
        QVERIFY2(corner.alpha() >= body.alpha(), qPrintable(corner.name(QColor::HexArgb)));
        if (dark) {
            QVERIFY2(corner.red() >= body.red() + 0x30, qPrintable(corner.name()));
            QCOMPARE(image.pixelColor(image.width() - 1, image.height() / 2), corner);
        } else {
            QCOMPARE(corner, body);
        }
    }
};

BRIMLET_TEST_MAIN(TestUncomposited)
#include "tst_uncomposited.moc"
