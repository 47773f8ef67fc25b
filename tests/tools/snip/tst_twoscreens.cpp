#include "core/data/globals.h"
#include "fakewindowtree.h"
#include "platform/screengrab.h"
#include "support/testenvironment.h"
#include "tools/snip/snippingtool.h"

#include <QtTest>

#include <memory>

class TwoScreensTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SnippingTool> tool;

    void dragTo(const QPoint& from, const QPoint& to)
    {
        QWindow* window = tool->windowHandle();
        const QPoint origin = window->position();
        QCursor::setPos(from);
        QTest::mousePress(window, Qt::LeftButton, {}, from - origin);
        for (const QPoint& p : {(from + to) / 2, to}) {
            QCursor::setPos(p);
            QTest::mouseMove(window, p - origin);
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, to - origin);
    }

private slots:
    void initTestCase()
    {
        trackPressedButtons(qApp);
        platform::setScreenGrabber([] {
            QPixmap left(1280, 1024);
            left.fill(Qt::darkGreen);
            QPixmap right(800, 600);
            right.fill(Qt::darkBlue);
            return QVector<platform::ScreenPicture>{{QRect(0, 0, 1280, 1024), left},
                                                    {QRect(1280, 0, 800, 600), right}};
        });
        platform::setWindowTreeFactory([] { return std::make_unique<FakeWindowTree>(); });
    }

    void cleanupTestCase()
    {
        platform::setScreenGrabber(nullptr);
        platform::setWindowTreeFactory(nullptr);
    }

    void theOverlaySpansBothScreens()
    {
        tool = std::make_unique<SnippingTool>();
        tool->settings.detectWindow = false;
        tool->show();
        QVERIFY(QTest::qWaitForWindowExposed(tool.get()));
        QCOMPARE(tool->desktopRect, QRect(0, 0, 2080, 1024));
        QCOMPARE(tool->desktopGrab.size(), QSize(2080, 1024));
        QCOMPARE(tool->screensInOverlay(),
                 (QVector<QRect>{QRect(0, 0, 1280, 1024), QRect(1280, 0, 800, 600)}));
        QCOMPARE(tool->geometry(), QRect(0, 0, 2080, 1024));

        // On the small screen only, past its bottom: pushed back onto it.
        tool->selection = QRect();
        dragTo({1400, 500}, {1500, 700});
        QCOMPARE(tool->selection.bottom(), 599);
        QCOMPARE(tool->selection.size(), QSize(101, 201));
        tool->hide();
        tool.reset();
    }

    void aRegionAcrossBothIsOnlyKeptOnTheDesktop()
    {
        tool = std::make_unique<SnippingTool>();
        tool->settings.detectWindow = false;
        tool->show();
        QVERIFY(QTest::qWaitForWindowExposed(tool.get()));
        dragTo({1200, 500}, {1400, 700});
        QCOMPARE(tool->selection, QRect(QPoint(1200, 500), QPoint(1400, 700)));
        const QImage crop = tool->croppedSelection().toImage();
        QCOMPARE(crop.size(), QSize(201, 201));
        QCOMPARE(crop.pixelColor(10, 10), QColor(Qt::darkGreen));
        QCOMPARE(crop.pixelColor(150, 10), QColor(Qt::darkBlue));
        QCOMPARE(crop.pixelColor(150, 150), QColor(Qt::black)); // below the small screen
        tool->hide();
        tool.reset();
    }
};

BRIMLET_TEST_MAIN(TwoScreensTest)
#include "tst_twoscreens.moc"
