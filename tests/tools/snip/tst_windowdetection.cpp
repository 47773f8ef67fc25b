#include "fakewindowtree.h"
#include "support/owntime.h"
#include "support/testenvironment.h"
#include "tools/snip/windowdetection.h"

#include <QSemaphore>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(QList<WindowRect>)

namespace {

using Handle = platform::WindowTree::Handle;

QList<WindowRect> enumerate(FakeWindowTree& tree, const WindowEnumerationLimits& limits = {})
{
    return enumerateWindows(
        tree, [] { return qint64(0); }, limits);
}

QString describe(const QList<WindowRect>& list)
{
    QStringList parts;
    for (const WindowRect& w : list)
        parts << QStringLiteral("%1:%2,%3 %4x%5")
                     .arg(w.depth)
                     .arg(w.rect.x())
                     .arg(w.rect.y())
                     .arg(w.rect.width())
                     .arg(w.rect.height());
    return parts.join(QLatin1String(" | "));
}

} // namespace

class WindowDetectionTest : public QObject
{
    Q_OBJECT

private slots:
    void descendantsComeFirstTopmostFirst()
    {
        FakeWindowTree tree;
        const Handle dialog = tree.add({100, 100, 400, 300});
        const Handle panel = tree.add({110, 130, 200, 150}, dialog);
        tree.add({120, 140, 80, 24}, panel); // a button in the panel
        tree.add({0, 0, 1280, 1024});        // a window below the dialog
        QCOMPARE(describe(enumerate(tree)),
                 QStringLiteral("2:120,140 80x24 | 1:110,130 200x150 | 0:100,100 400x300 | "
                                "0:0,0 1280x1024"));
    }

    void rulesOfWhatIsOffered_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("listed");
        QTest::newRow("ordinary") << QRect(300, 300, 50, 40) << true;
        QTest::newRow("negative position") << QRect(-20, -30, 50, 40) << true;
        QTest::newRow("larger than the screen") << QRect(-100, -100, 5000, 4000) << true;
        QTest::newRow("4 x 4") << QRect(300, 300, 4, 4) << false;
        QTest::newRow("5 x 1") << QRect(300, 300, 5, 1) << true;
        QTest::newRow("zero width") << QRect(300, 300, 0, 40) << false;
        QTest::newRow("1 x 1, our hidden overlay") << QRect(1, 1, 1, 1) << false;
    }

    void rulesOfWhatIsOffered()
    {
        QFETCH(QRect, rect);
        QFETCH(bool, listed);
        FakeWindowTree tree;
        tree.add(rect);
        QCOMPARE(enumerate(tree).size(), listed ? 1 : 0);
    }

    void hiddenAndVanishedWindowsGoWithTheirChildren()
    {
        FakeWindowTree tree;
        const Handle hidden = tree.add({0, 0, 300, 300}, 0, false);
        tree.add({10, 10, 100, 100}, hidden);
        const Handle shown = tree.add({400, 0, 300, 300});
        tree.windows[shown].children << 9999; // gone before it was read
        tree.top.prepend(8888);               // gone as well
        QCOMPARE(describe(enumerate(tree)), QStringLiteral("0:400,0 300x300"));
    }

    void theFrameStandsForTheTopLevelWindow()
    {
        FakeWindowTree tree;
        const Handle window = tree.add({100, 130, 400, 300});
        tree.windows[window].frame = QRect(95, 100, 410, 335);
        // A client area 1 px inside the frame adds nothing (once anything is
        // listed); one elsewhere does.
        tree.add({100, 130, 400, 300}, window);
        tree.add({96, 101, 408, 333}, window);
        QCOMPARE(describe(enumerate(tree)), QStringLiteral("1:100,130 400x300 | 0:95,100 410x335"));
    }

    void theOneInsideRuleNeedsAnEarlierEntry()
    {
        FakeWindowTree tree;
        const Handle window = tree.add({100, 100, 400, 300});
        tree.add({101, 101, 398, 298}, window);
        QCOMPARE(enumerate(tree).size(), 2);
    }

    void manyWindowsCostFewRoundTrips()
    {
        FakeWindowTree tree;
        for (int i = 0; i < 2000; ++i) {
            const Handle window = tree.add({i % 1200, i % 900, 60, 40});
            tree.add({i % 1200 + 5, i % 900 + 5, 20, 20}, window);
        }
        const QList<WindowRect> list = enumerate(tree);
        QCOMPARE(list.size(), 4000);
        QCOMPARE(list.at(0).depth, 1);
        QCOMPARE(list.at(1).depth, 0);
        // top, two levels of describe, two of children
        QVERIFY2(tree.calls.size() <= 6, qPrintable(tree.calls.join(", ")));
    }

    void capsBoundTheList()
    {
        FakeWindowTree tree;
        for (int i = 0; i < 10; ++i) {
            const Handle window = tree.add({i * 10, 0, 50, 50});
            for (int c = 0; c < 5; ++c)
                tree.add({i * 10 + c, 1, 20, 20}, window);
        }
        WindowEnumerationLimits limits;
        limits.childCap = 7;
        limits.topLevelCap = 12;
        const QList<WindowRect> list = enumerate(tree, limits);
        int children = 0;
        for (const WindowRect& w : list)
            children += w.depth > 0 ? 1 : 0;
        // Five children of the first window, one of the second; then only
        // top-level windows, up to twelve entries.
        QCOMPARE(children, 6);
        QCOMPARE(list.size(), 12);
    }

    void theBudgetStopsChildrenNotTopLevelWindows()
    {
        FakeWindowTree tree;
        Handle parent = tree.add({0, 0, 500, 500});
        for (int depth = 0; depth < 20; ++depth)
            parent = tree.add({depth + 1, depth + 1, 400, 400}, parent);
        tree.add({600, 0, 100, 100});
        qint64 now = 0;
        tree.onRequest = [&now] { now += 100; }; // every round trip takes 100 ms
        const QList<WindowRect> list = enumerateWindows(tree, [&now] { return now; });
        int deepest = 0;
        int topLevel = 0;
        for (const WindowRect& w : list) {
            deepest = qMax(deepest, w.depth);
            topLevel += w.depth == 0 ? 1 : 0;
        }
        QCOMPARE(topLevel, 2);
        QVERIFY(deepest > 0);
        QVERIFY2(deepest < 5, qPrintable(describe(list)));
        QVERIFY(now <= 800);
    }

    void anAbortStopsAtOnce()
    {
        FakeWindowTree tree;
        const Handle window = tree.add({0, 0, 500, 500});
        tree.add({10, 10, 100, 100}, window);
        std::atomic_bool abort{true};
        const QList<WindowRect> list = enumerateWindows(
            tree, [] { return qint64(0); }, {}, {}, &abort);
        QCOMPARE(describe(list), QStringLiteral("0:0,0 500x500"));
        QVERIFY(!tree.calls.contains(QStringLiteral("children 1")));
    }

    // The display stops answering in the middle: the wait ends at the budget
    // with the top-level windows read before.
    void aHungDisplayNeverFreezesTheCaller()
    {
        QSemaphore hang;
        QSemaphore gone;
        platform::setWindowTreeFactory([&hang, &gone] {
            struct Hanging final : FakeWindowTree
            {
                QSemaphore* gone = nullptr;
                ~Hanging() override { gone->release(); }
            };
            auto tree = std::make_unique<Hanging>();
            tree->gone = &gone;
            const Handle window = tree->add({0, 0, 640, 480});
            tree->add({10, 10, 100, 100}, window);
            tree->onRequest = [&hang, t = tree.get()] {
                if (t->calls.last().startsWith(QLatin1String("children")))
                    hang.acquire();
            };
            return std::unique_ptr<platform::WindowTree>(std::move(tree));
        });
        // The wait for a CPU left out: a loaded machine may wake the caller
        // late, a hung display holds it until the hang ends below.
        const testsupport::OwnTime timer;
        const QList<WindowRect> list = listWindowsWithin(200);
        const qint64 waited = timer.elapsed();
        QVERIFY2(
            waited < 600,
            qPrintable(
                QStringLiteral("%1 ms, %2 ms by the clock").arg(waited).arg(timer.wallElapsed())));
        QCOMPARE(describe(list), QStringLiteral("0:0,0 640x480"));

        hang.release();
        QVERIFY(gone.tryAcquire(1, 5000));
        platform::setWindowTreeFactory(nullptr);
        // The finished worker deletes itself from this thread's event loop.
        QTest::qWait(50);
    }

    void thePick_data()
    {
        QTest::addColumn<QList<WindowRect>>("windows");
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<bool>("withChildren");
        QTest::addColumn<QRect>("picked"); // null: none

        const QList<WindowRect> nested = {{2, {120, 140, 80, 24}},
                                          {1, {110, 130, 200, 150}},
                                          {0, {100, 100, 400, 300}},
                                          {0, {0, 0, 1280, 1024}}};
        QTest::newRow("innermost child")
            << nested << QPoint(130, 150) << true << QRect(120, 140, 80, 24);
        QTest::newRow("top level only")
            << nested << QPoint(130, 150) << false << QRect(100, 100, 400, 300);
        QTest::newRow("on the child's far border")
            << nested << QPoint(199, 163) << true << QRect(120, 140, 80, 24);
        QTest::newRow("just past the border")
            << nested << QPoint(200, 163) << true << QRect(110, 130, 200, 150);
        QTest::newRow("the window below")
            << nested << QPoint(50, 50) << true << QRect(0, 0, 1280, 1024);
        QTest::newRow("bare desktop") << nested << QPoint(1300, 10) << true << QRect();

        const QList<WindowRect> overlapping = {{0, {200, 200, 300, 300}},
                                               {0, {100, 100, 300, 300}}};
        QTest::newRow("the topmost of overlapping windows")
            << overlapping << QPoint(250, 250) << false << QRect(200, 200, 300, 300);
        QTest::newRow("only the lower one")
            << overlapping << QPoint(150, 150) << false << QRect(100, 100, 300, 300);
        QTest::newRow("nothing listed") << QList<WindowRect>() << QPoint(0, 0) << true << QRect();
    }

    void thePick()
    {
        QFETCH(QList<WindowRect>, windows);
        QFETCH(QPoint, cursor);
        QFETCH(bool, withChildren);
        QFETCH(QRect, picked);
        const std::optional<QRect> got = pickWindow(windows, cursor, withChildren);
        QCOMPARE(got.value_or(QRect()), picked);
    }
};

BRIMLET_TEST_GUILESS_MAIN(WindowDetectionTest)
#include "tst_windowdetection.moc"
