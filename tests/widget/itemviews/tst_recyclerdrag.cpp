// Drag and drop in the recycler view: where a drag begins, the insertion
// marker and index, committed reorders, drags out of the view and drops from
// outside.

#include "support/testenvironment.h"
#include "widget/itemviews/recycleradapter.h"
#include "widget/itemviews/recyclerdrag_p.h"
#include "widget/itemviews/recyclerview.h"
#include "widget/itemviews/recyclerviewholder.h"
#include "widget/text/baselabel.h"

#include <QCursor>
#include <QDrag>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

class Adapter final : public RecyclerAdapter
{
public:
    explicit Adapter(QObject* parent) : RecyclerAdapter(parent) {}
    int count = 0;
    int itemCount() const override { return count; }
    RecyclerViewHolder* onCreate(QWidget* parent, int) override
    {
        return new RecyclerViewHolder(parent);
    }
    void onBind(RecyclerViewHolder* holder, int, int position) override
    {
        holder->dataId = position;
    }
};

// A view in a plain window: a list of 20 px rows 200 px wide, or a grid of
// 100x50 cells in 4 columns.
struct Fixture
{
    std::unique_ptr<QWidget> window;
    RecyclerView* view = nullptr;
    Adapter* adapter = nullptr;

    Fixture(bool grid, int count)
    {
        window = std::make_unique<QWidget>();
        window->resize(600, 600);
        view = new RecyclerView(window.get(), 0);
        adapter = new Adapter(view);
        adapter->count = count;
        if (grid) {
            view->setItemSize({px, 100}, {px, 50});
            view->setGeometry(0, 0, 400, 200);
        } else {
            view->setItemSize({px, 200}, {px, 20});
            view->setGeometry(0, 0, 200, 200);
        }
    }

    bool show()
    {
        QCursor::setPos(QPoint(1500, 1500));
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // Presses the left button on the holder of `position`, at `local` in it.
    void press(int position, QPoint local)
    {
        view->setCurrentPosition(position);
        QTest::mousePress(view->holderAt(position), Qt::LeftButton, Qt::NoModifier, local);
    }

    void release(int position, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(view->holderAt(position), button, Qt::NoModifier, QPoint(1, 1));
    }

    bool markerShown() const { return view->dropMarker && view->dropMarker->isVisible(); }
    bool ghostShown() const { return view->dragGhost && view->dragGhost->isVisible(); }
};

QVector<RecyclerDropCell> gridCells(int columns, int count, QSize cell, int spacing)
{
    QVector<RecyclerDropCell> cells;
    for (int i = 0; i < count; ++i) {
        const QPoint origin((cell.width() + spacing) * (i % columns),
                            (cell.height() + spacing) * (i / columns));
        cells.append({QRect(origin, cell), i});
    }
    return cells;
}

struct ExternalDrag
{
    QMimeData data;
    ExternalDrag() { data.setText(QStringLiteral("dropped")); }

    void enter(QWidget* target, QPoint pos)
    {
        QDragEnterEvent event(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    bool move(QWidget* target, QPoint pos)
    {
        QDragMoveEvent event(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                             Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }
    void drop(QWidget* target, QPoint pos)
    {
        QDropEvent event(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
};

} // namespace

class TestRecyclerDrag : public QObject
{
    Q_OBJECT

private slots:
    void dropPlace_data();
    void dropPlace();
    void dragThreshold_data();
    void dragThreshold();
    void pressWithoutCurrentItem();
    void commit_data();
    void commit();
    void markers_data();
    void markers();
    void dragOut_data();
    void dragOut();
    void externalDrop();
    void clickKeepsTheDropIndex();
    void externalDragThreshold_data();
    void externalDragThreshold();
    void markerPaint_data();
    void markerPaint();
};

void TestRecyclerDrag::dropPlace_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("left"); // margin before the first column
    QTest::addColumn<int>("scroll");
    QTest::addColumn<QPoint>("point"); // content coordinates
    QTest::addColumn<bool>("found");
    QTest::addColumn<QPoint>("marker"); // view coordinates
    QTest::addColumn<int>("index");     // -1: no index

    // A list of 3 rows of 200x20 (marker 200x8), and a grid of 10 cells of
    // 100x50 in 4 columns of a 400 px view 200 px high (marker 8x50).
    QTest::newRow("list: upper half, gap before")
        << 1 << 0 << 0 << 0 << QPoint(10, 5) << true << QPoint(0, -4) << 0;
    QTest::newRow("list: lower half, gap after")
        << 1 << 0 << 0 << 0 << QPoint(10, 15) << true << QPoint(0, 16) << 1;
    QTest::newRow("list: after the last item")
        << 1 << 0 << 0 << 0 << QPoint(10, 59) << true << QPoint(0, 56) << 3;
    QTest::newRow("list: below every row")
        << 1 << 0 << 0 << 0 << QPoint(10, 70) << false << QPoint() << -1;
    QTest::newRow("list: marker centred in the spacing")
        << 1 << 4 << 0 << 0 << QPoint(10, 22) << true << QPoint(0, 18) << 1;
    QTest::newRow("list: scrolled")
        << 1 << 0 << 0 << 30 << QPoint(10, 35) << true << QPoint(0, 6) << 2;
    QTest::newRow("grid: left half, pushed in at the left edge")
        << 4 << 0 << 0 << 0 << QPoint(30, 25) << true << QPoint(0, 0) << 0;
    QTest::newRow("grid: right half")
        << 4 << 0 << 0 << 0 << QPoint(160, 25) << true << QPoint(196, 0) << 2;
    QTest::newRow("grid: pushed in at the right edge")
        << 4 << 0 << 0 << 0 << QPoint(390, 75) << true << QPoint(392, 50) << 8;
    QTest::newRow("grid: upper part of the second row belongs to it")
        << 4 << 0 << 0 << 0 << QPoint(160, 60) << true << QPoint(196, 50) << 6;
    QTest::newRow("grid: above the first visible row picks its column")
        << 4 << 0 << 0 << 40 << QPoint(160, 45) << true << QPoint(196, 10) << 6;
    QTest::newRow("grid: last item, right half")
        << 4 << 0 << 0 << 0 << QPoint(160, 130) << true << QPoint(196, 100) << 10;
    QTest::newRow("grid: right of the last item in its row")
        << 4 << 0 << 0 << 0 << QPoint(260, 125) << true << QPoint(196, 100) << 10;
    QTest::newRow("grid: below the last item, right of its centre")
        << 4 << 0 << 0 << 0 << QPoint(160, 180) << true << QPoint(196, 100) << 10;
    QTest::newRow("grid: below the last row, left column")
        << 4 << 0 << 0 << 0 << QPoint(30, 180) << true << QPoint(0, 100) << 8;
    QTest::newRow("grid: below an empty cell of the last row")
        << 4 << 0 << 0 << 0 << QPoint(260, 180) << false << QPoint() << -1;
    // A marker that would stick out less than its width is pushed to the edge.
    QTest::newRow("grid: left margin, pushed in at the left edge")
        << 4 << 0 << 6 << 0 << QPoint(36, 25) << true << QPoint(0, 0) << 0;
    QTest::newRow("grid: spacing, gap between two cells")
        << 4 << 8 << 0 << 0 << QPoint(109, 25) << true << QPoint(100, 0) << 1;
}

void TestRecyclerDrag::dropPlace()
{
    QFETCH(int, columns);
    QFETCH(int, spacing);
    QFETCH(int, left);
    QFETCH(int, scroll);
    QFETCH(QPoint, point);
    QFETCH(bool, found);

    const bool grid = columns > 1;
    QVector<RecyclerDropCell> cells =
        grid ? gridCells(4, 10, QSize(100, 50), spacing) : gridCells(1, 3, QSize(200, 20), spacing);
    for (RecyclerDropCell& cell : cells)
        cell.rect.translate(left, 0);
    RecyclerDropQuery query;
    query.point = point;
    query.contentOrigin = QPoint(0, -scroll);
    query.columns = columns;
    query.spacing = spacing;
    query.visibleTop = scroll;
    query.visibleHeight = 200;
    query.viewWidth = 2 * left + (grid ? 400 + 3 * spacing : 200);
    query.marker = grid ? QSize(8, 50) : QSize(200, 8);
    const std::optional<RecyclerDropPlace> place = recyclerDropPlace(cells, query);
    QCOMPARE(place.has_value(), found);
    if (!found)
        return;
    QTEST(place->marker, "marker");
    QTEST(place->index.value_or(-1), "index");
}

void TestRecyclerDrag::dragThreshold_data()
{
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<bool>("started");

    QTest::newRow("31 px: 961 px²") << QPoint(31, 0) << false;
    QTest::newRow("32 px: 1024 px²") << QPoint(32, 0) << true;
    QTest::newRow("31 px up") << QPoint(0, -31) << false;
    QTest::newRow("32 px up") << QPoint(0, -32) << true;
    QTest::newRow("diagonal 968 px²") << QPoint(22, -22) << false;
    QTest::newRow("diagonal 1013 px²") << QPoint(-23, 22) << true;
}

void TestRecyclerDrag::dragThreshold()
{
    QFETCH(QPoint, offset);
    QFETCH(bool, started);

    Fixture f(false, 10);
    f.view->setDragMoveEnabled(true);
    QVERIFY(f.show());
    f.press(3, QPoint(100, 10));
    QVERIFY(f.view->dragActive);
    QCOMPARE(f.view->dragFrom, 3);
    QCOMPARE(f.view->pressPos, QPoint(100, 70));
    QCOMPARE(f.view->grabOffset, QPoint(100, 10));

    f.view->dragMoveTo(f.view->pressPos + offset);
    QCOMPARE(f.view->moveStarted, started);
    QCOMPARE(f.ghostShown(), started);
    QCOMPARE(f.markerShown(), started);
    // The ghost pictures the pressed holder without its hover highlight.
    if (started)
        QVERIFY(!f.view->holderAt(3)->testAttribute(Qt::WA_UnderMouse));
}

// A press on no current item is no drag: it reaches the view's own handler.
void TestRecyclerDrag::pressWithoutCurrentItem()
{
    Fixture f(false, 10);
    f.view->setDragMoveEnabled(true);
    f.view->setAcceptMousePress(true);
    QVERIFY(f.show());
    QSignalSpy pressed(f.view, &RecyclerView::mousePressed);
    f.view->setCurrentPosition(-1);
    QTest::mousePress(f.view->holderAt(2), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(!f.view->dragActive);
    QCOMPARE(pressed.count(), 1);

    // A press taken for a drag is not reported.
    QTest::mouseRelease(f.view->holderAt(2), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    f.press(2, QPoint(5, 5));
    QVERIFY(f.view->dragActive);
    QCOMPARE(pressed.count(), 1);
}

void TestRecyclerDrag::commit_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to"); // -1: the pointer never passes the threshold
    QTest::addColumn<int>("countAtRelease");
    QTest::addColumn<int>("button"); // NoButton: the pointer leaves the view
    QTest::addColumn<bool>("committed");

    // A list of 5 items.
    QTest::newRow("onto its own upper gap") << 2 << 2 << 5 << int(Qt::LeftButton) << false;
    QTest::newRow("onto its own lower gap") << 2 << 3 << 5 << int(Qt::LeftButton) << false;
    QTest::newRow("before the first item") << 2 << 0 << 5 << int(Qt::LeftButton) << true;
    QTest::newRow("after the last item") << 2 << 5 << 5 << int(Qt::LeftButton) << true;
    QTest::newRow("down past one") << 1 << 3 << 5 << int(Qt::LeftButton) << true;
    QTest::newRow("gap beyond data that shrank during the drag")
        << 2 << 5 << 4 << int(Qt::LeftButton) << false;
    QTest::newRow("item gone from data that shrank during the drag")
        << 4 << 0 << 3 << int(Qt::LeftButton) << false;
    QTest::newRow("released with the right button") << 2 << 0 << 5 << int(Qt::RightButton) << false;
    QTest::newRow("released before the drag began") << 2 << -1 << 5 << int(Qt::LeftButton) << false;
    QTest::newRow("leaving the view commits like a release")
        << 2 << 0 << 5 << int(Qt::NoButton) << true;
    QTest::newRow("leaving the view over its own gap") << 2 << 3 << 5 << int(Qt::NoButton) << false;
    QTest::newRow("leaving before the drag began") << 2 << -1 << 5 << int(Qt::NoButton) << false;
}

void TestRecyclerDrag::commit()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, countAtRelease);
    QFETCH(int, button);
    QFETCH(bool, committed);

    Fixture f(false, 5);
    f.view->setDragMoveEnabled(true);
    QVERIFY(f.show());
    QSignalSpy dragged(f.view, &RecyclerView::dragged);
    QVector<QPair<int, int>> moves;
    f.view->setMoveListener([&](int a, int b) { moves.append({a, b}); });

    f.press(from, QPoint(10, 10));
    if (to >= 0) {
        // Upper part of the row at `to`, or lower part of the last row.
        const int y = to < 5 ? to * 20 + 3 : 4 * 20 + 17;
        f.view->dragMoveTo(QPoint(150, y));
        QVERIFY(f.ghostShown());
    } else {
        f.view->dragMoveTo(f.view->pressPos + QPoint(0, 5));
        QVERIFY(!f.view->moveStarted);
    }
    QCOMPARE(f.view->dragTo, to);
    f.adapter->count = countAtRelease;
    if (button == Qt::NoButton) {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(f.view, &leave);
    } else {
        f.release(from, Qt::MouseButton(button));
    }

    QCOMPARE(dragged.count(), committed ? 1 : 0);
    QCOMPARE(moves.size(), committed ? 1 : 0);
    if (committed) {
        QCOMPARE(dragged.first().at(0).toInt(), from);
        QCOMPARE(dragged.first().at(1).toInt(), to);
        QCOMPARE(moves.first(), qMakePair(from, to));
    }
    // The drag is over: nothing shown; the index shown last stays.
    QVERIFY(!f.view->dragActive);
    QVERIFY(!f.view->moveStarted);
    QVERIFY(!f.view->pressedHolder);
    QVERIFY(!f.ghostShown());
    QVERIFY(!f.markerShown());
    QCOMPARE(f.view->dragTo, to);
    // A press keeps the index; a release before the drag began commits
    // nothing.
    dragged.clear();
    f.press(0, QPoint(10, 10));
    QCOMPARE(f.view->dragTo, to);
    f.release(0);
    QCOMPARE(dragged.count(), 0);
    QCOMPARE(f.view->dragTo, to);
}

void TestRecyclerDrag::markers_data()
{
    QTest::addColumn<bool>("grid");
    QTest::addColumn<bool>("dragOut");
    QTest::addColumn<int>("pressed");
    QTest::addColumn<QPoint>("pos"); // view coordinates
    QTest::addColumn<QRect>("marker");
    QTest::addColumn<QPoint>("ghost");
    QTest::addColumn<int>("dragTo");

    // Pressed at (10, 10) inside the holder.
    QTest::newRow("list: horizontal bar, ghost slides vertically")
        << false << false << 1 << QPoint(150, 75) << QRect(0, 76, 200, 8) << QPoint(0, 65) << 4;
    QTest::newRow("list with drag out: ghost follows the pointer")
        << false << true << 1 << QPoint(150, 75) << QRect(0, 76, 200, 8) << QPoint(140, 65) << 4;
    QTest::newRow("grid: vertical bar pushed in at the right edge")
        << true << false << 1 << QPoint(390, 75) << QRect(392, 50, 8, 50) << QPoint(380, 65) << 8;
    QTest::newRow("grid: below the last item gives the index after it")
        << true << false << 1 << QPoint(160, 180) << QRect(196, 100, 8, 50) << QPoint(150, 170)
        << 10;
}

void TestRecyclerDrag::markers()
{
    QFETCH(bool, grid);
    QFETCH(bool, dragOut);
    QFETCH(int, pressed);
    QFETCH(QPoint, pos);

    Fixture f(grid, 10);
    f.view->setDragMoveEnabled(true);
    f.view->setDragOutEnabled(dragOut);
    f.view->setDragOutListener([](int, QDrag*) {});
    QVERIFY(f.show());
    f.press(pressed, QPoint(10, 10));
    f.view->dragMoveTo(pos);
    QVERIFY(f.markerShown());
    QVERIFY(f.ghostShown());
    QTEST(f.view->dropMarker->geometry(), "marker");
    QTEST(f.view->dragGhost->pos(), "ghost");
    QCOMPARE(f.view->dragGhost->size(), f.view->holderAt(pressed)->size());
    QTEST(f.view->dragTo, "dragTo");
    QVERIFY(f.view->dragActive); // inside the view a drag stays a reorder
}

void TestRecyclerDrag::dragOut_data()
{
    QTest::addColumn<bool>("reorder");
    QTest::addColumn<bool>("listener");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("handedOut");

    // The list is 200x200; pressed at (10, 70).
    QTest::newRow("drag out alone: at the threshold, inside the view")
        << false << true << QPoint(60, 70) << true;
    QTest::newRow("with reorder: inside the view it stays a reorder")
        << true << true << QPoint(60, 70) << false;
    QTest::newRow("with reorder: outside the view") << true << true << QPoint(260, 70) << true;
    QTest::newRow("without a listener") << false << false << QPoint(60, 70) << false;
}

void TestRecyclerDrag::dragOut()
{
    QFETCH(bool, reorder);
    QFETCH(bool, listener);
    QFETCH(QPoint, pos);
    QFETCH(bool, handedOut);

    Fixture f(false, 10);
    f.view->setDragMoveEnabled(reorder);
    f.view->setDragOutEnabled(true);
    int from = -1;
    QSize picture;
    QObject* dragParent = nullptr;
    if (listener) {
        // No mime data: the drag is deleted without being run.
        f.view->setDragOutListener([&](int position, QDrag* drag) {
            from = position;
            picture = drag->pixmap().size();
            dragParent = drag->parent();
        });
    }
    QVERIFY(f.show());
    f.press(3, QPoint(10, 10));
    if (!listener)
        QTest::ignoreMessage(QtWarningMsg, "forget to setDragOutListener");
    f.view->dragMoveTo(pos);

    QCOMPARE(from, handedOut ? 3 : -1);
    if (handedOut) {
        QCOMPARE(picture, QSize(200, 20));
        QCOMPARE(dragParent, f.view);
        // The view's own drag ended when the item left as a Qt drag.
        QVERIFY(!f.view->dragActive);
        QVERIFY(!f.ghostShown());
    } else {
        QVERIFY(f.view->dragActive);
    }
}

// A drag from another program: the marker shows the gap, no ghost; the drop
// callback reads the index shown, and a later drop that points at no gap
// gets the index the earlier drag left.
void TestRecyclerDrag::externalDrop()
{
    Fixture f(false, 3);
    f.view->setDragInEnabled(true);
    f.view->setAcceptDrop(true);
    QVERIFY(f.view->acceptDrops());
    QVector<int> dropIndexes;
    f.view->dropCallback = [&](QDropEvent*) { dropIndexes.append(f.view->dragTo); };
    QVERIFY(f.show());
    QWidget* port = f.view->viewport();

    ExternalDrag first;
    first.enter(port, QPoint(100, 150));
    QVERIFY(f.view->externalDrag);
    QVERIFY(f.view->dragActive);
    QVERIFY(first.move(port, QPoint(100, 35))); // lower half of row 1
    QVERIFY(f.markerShown());
    QVERIFY(!f.ghostShown());
    QCOMPARE(f.view->dropMarker->geometry(), QRect(0, 36, 200, 8));
    first.drop(port, QPoint(100, 35));
    QCOMPARE(dropIndexes, QVector<int>{2});
    QVERIFY(!f.view->dragActive);
    QVERIFY(!f.view->externalDrag);
    QVERIFY(!f.markerShown());
    QCOMPARE(f.view->dragTo, 2);

    // Below every row of the list: no gap is pointed at.
    ExternalDrag second;
    second.enter(port, QPoint(100, 150));
    second.move(port, QPoint(100, 150));
    second.drop(port, QPoint(100, 150));
    QCOMPARE(dropIndexes, (QVector<int>{2, 2}));

    // A drag that leaves ends the same way.
    ExternalDrag third;
    third.enter(port, QPoint(100, 5));
    third.move(port, QPoint(100, 5));
    QCOMPARE(f.view->dragTo, 0);
    QDragLeaveEvent leave;
    QApplication::sendEvent(port, &leave);
    QVERIFY(!f.view->dragActive);
    QVERIFY(!f.markerShown());
    QCOMPARE(f.view->dragTo, 0);
}

// A click on an item between two drops from outside: the second drop,
// pointing at no gap, still goes to the gap the first one's marker showed.
void TestRecyclerDrag::clickKeepsTheDropIndex()
{
    Fixture f(false, 3);
    f.view->setDragMoveEnabled(true);
    f.view->setDragInEnabled(true);
    f.view->setAcceptDrop(true);
    QVector<int> dropIndexes;
    f.view->dropCallback = [&](QDropEvent*) { dropIndexes.append(f.view->dragTo); };
    QVERIFY(f.show());
    QWidget* port = f.view->viewport();

    ExternalDrag first;
    first.enter(port, QPoint(100, 150));
    first.move(port, QPoint(100, 35)); // lower half of row 1
    first.drop(port, QPoint(100, 35));
    QCOMPARE(dropIndexes, QVector<int>{2});

    f.press(0, QPoint(10, 10));
    f.release(0);
    QVERIFY(!f.view->dragActive);
    QCOMPARE(f.view->dragTo, 2);

    // Below every row of the list: no gap is pointed at.
    ExternalDrag second;
    second.enter(port, QPoint(100, 150));
    second.move(port, QPoint(100, 150));
    QVERIFY(f.markerShown());
    second.drop(port, QPoint(100, 150));
    QCOMPARE(dropIndexes, (QVector<int>{2, 2}));
}

// A drag from outside shows its marker once the pointer is more than
// √1000 px from the last press on an item ((0, 0) before any press), as a
// drag of the view's own items does.
void TestRecyclerDrag::externalDragThreshold_data()
{
    QTest::addColumn<bool>("pressedFirst");
    QTest::addColumn<QPoint>("pos"); // in the viewport
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("dragTo");

    // Rows of 20 px; the press is at (100, 70), in row 3.
    QTest::newRow("no press: 961 px² from (0, 0)") << false << QPoint(31, 0) << false << -1;
    QTest::newRow("no press: 1025 px² from (0, 0)") << false << QPoint(31, 8) << true << 0;
    QTest::newRow("no press: far away") << false << QPoint(100, 35) << true << 2;
    QTest::newRow("pressed: 961 px² from the press") << true << QPoint(100, 39) << false << -1;
    QTest::newRow("pressed: 1024 px² from the press") << true << QPoint(100, 38) << true << 2;
    QTest::newRow("pressed: at (0, 0)") << true << QPoint(0, 0) << true << 0;
    QTest::newRow("pressed: at the press") << true << QPoint(100, 70) << false << -1;
}

void TestRecyclerDrag::externalDragThreshold()
{
    QFETCH(bool, pressedFirst);
    QFETCH(QPoint, pos);
    QFETCH(bool, shown);

    Fixture f(false, 10);
    f.view->setDragMoveEnabled(true);
    f.view->setDragInEnabled(true);
    f.view->setAcceptDrop(true);
    QVERIFY(f.show());
    if (pressedFirst) {
        f.press(3, QPoint(100, 10));
        QCOMPARE(f.view->pressPos, QPoint(100, 70));
        f.release(3);
    }
    QWidget* port = f.view->viewport();
    ExternalDrag drag;
    drag.enter(port, pos);
    QVERIFY(f.view->externalDrag);
    QVERIFY(drag.move(port, pos));
    QCOMPARE(f.view->moveStarted, shown);
    QCOMPARE(f.markerShown(), shown);
    QVERIFY(!f.ghostShown());
    QTEST(f.view->dragTo, "dragTo");
    QDragLeaveEvent leave;
    QApplication::sendEvent(port, &leave);
    QVERIFY(!f.markerShown());
}

void TestRecyclerDrag::markerPaint_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("edge");
    QTest::addColumn<QPoint>("centre");

    QTest::newRow("vertical bar") << QSize(8, 50) << QPoint(4, 0) << QPoint(4, 25);
    QTest::newRow("horizontal bar") << QSize(200, 8) << QPoint(0, 4) << QPoint(100, 4);
}

void TestRecyclerDrag::markerPaint()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, edge);
    QFETCH(QPoint, centre);

    GradientWidget marker;
    QVERIFY(marker.testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(marker.edgeColor, QColor(QStringLiteral("#00cce8ff")));
    QCOMPARE(marker.centerColor, QColor(QStringLiteral("#b074baf3")));
    marker.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    marker.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Transparent at the ends, the blue of the centre colour in the middle.
    QVERIFY(qAlpha(image.pixel(edge)) < 16);
    const QColor middle = QColor::fromRgba(image.pixel(centre));
    QVERIFY2(middle.alpha() > 150, qPrintable(middle.name(QColor::HexArgb)));
    QVERIFY(middle.blue() > middle.red());
}

BRIMLET_TEST_MAIN(TestRecyclerDrag)
#include "tst_recyclerdrag.moc"
