// The recycler view: layout geometry, binding and recycling of holders, the
// current item under keys, pointer and wheel, and its script interface.

#include "support/ownmethods.h"
#include "support/testenvironment.h"
#include "view/clickstate.h"
#include "widget/itemviews/recycleradapter.h"
#include "widget/itemviews/recyclerlayout.h"
#include "widget/itemviews/recyclerview.h"
#include "widget/itemviews/recyclerviewholder.h"
#include "widget/style/commonstyle_p.h"
#include "widget/windows/appdialog.h"
#include "widget/windows/floatwindow.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Counts what the view asks of its adapter. Items are named "itemN"; with
// paths on, itemPath answers the name and onBind stores it as the key.
class CountingAdapter final : public RecyclerAdapter
{
public:
    explicit CountingAdapter(QObject* parent) : RecyclerAdapter(parent) {}

    QStringList items;
    bool usePaths = false;
    int binds = 0;
    int creates = 0;
    int reusedBinds = 0; // binds where the holder already showed the item

    void setCount(int n)
    {
        items.clear();
        for (int i = 0; i < n; ++i)
            items << QStringLiteral("item%1").arg(i);
    }

    int itemCount() const override { return items.size(); }

    RecyclerViewHolder* onCreate(QWidget* parent, int viewType) override
    {
        Q_UNUSED(viewType)
        ++creates;
        return new RecyclerViewHolder(parent);
    }

    void onBind(RecyclerViewHolder* holder, int viewType, int position) override
    {
        Q_UNUSED(viewType)
        ++binds;
        const QString item = items.value(position);
        if (!item.isEmpty() && holder->key == item)
            ++reusedBinds;
        if (usePaths)
            holder->key = item;
        holder->dataId = position;
    }

    QString itemPath(int position) const override
    {
        return usePaths ? items.value(position) : QString();
    }
};

// A view as a child of a plain window, so that resizing it is synchronous.
struct Fixture
{
    std::unique_ptr<QWidget> window;
    RecyclerView* view = nullptr;
    CountingAdapter* adapter = nullptr;

    Fixture(QSize viewSize, QSize cell, int count, int spacing = 0)
    {
        window = std::make_unique<QWidget>();
        window->resize(600, 600);
        view = new RecyclerView(window.get(), spacing);
        adapter = new CountingAdapter(view);
        view->setAdapter(adapter);
        adapter->setCount(count);
        view->setItemSize({px, cell.width()}, {px, cell.height()});
        view->setGeometry(QRect(QPoint(0, 0), viewSize));
    }

    bool show()
    {
        // The pointer starts away from every view.
        QCursor::setPos(QPoint(1500, 1500));
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    QVector<int> boundPositions() const
    {
        QVector<int> out;
        for (RecyclerViewHolder* holder : qAsConst(view->boundHolders))
            out << holder->position;
        return out;
    }

    // The layout the view should have now, computed from its own state.
    RecyclerLayout expectedLayout() const
    {
        RecyclerLayoutInput in;
        const QScrollBar* bar = view->verticalScrollBar();
        in.width = view->width() - (bar->isVisibleTo(view) ? bar->width() : 0);
        in.height = view->height();
        in.margins = view->contentsMargins() + view->paddings;
        in.spacing = view->spacing;
        in.itemWidth = view->itemWidth.value;
        in.itemHeight = view->itemHeight.value;
        in.widthMode = view->widthMode;
        in.extraRows = view->extraRows;
        in.itemCount = adapter->itemCount();
        in.scrollValue = view->verticalScrollBar()->value();
        return computeRecyclerLayout(in);
    }

    // What must hold after every layout pass; empty when it all holds.
    QString invariantFault() const
    {
        const QVector<RecyclerViewHolder*> bound = view->boundHolders.toVector();
        const QVector<RecyclerViewHolder*> spare = view->spareHolders.toVector();
        if (bound.size() + spare.size() != adapter->creates)
            return QStringLiteral("%1 bound + %2 spare holders, %3 created")
                .arg(bound.size())
                .arg(spare.size())
                .arg(adapter->creates);
        for (RecyclerViewHolder* holder : spare) {
            if (bound.contains(holder))
                return QStringLiteral("a holder is bound and spare at once");
            if (holder->bound || holder->pos() != QPoint(-100000, 0))
                return QStringLiteral("a spare holder is not parked");
            if (holder->testAttribute(Qt::WA_UnderMouse))
                return QStringLiteral("a parked holder is hovered");
        }
        const RecyclerLayout layout = expectedLayout();
        if (!layout.valid) {
            if (!bound.isEmpty())
                return QStringLiteral("holders bound without items");
            if (view->contentWidget->height() != 0)
                return QStringLiteral("content height %1 without items")
                    .arg(view->contentWidget->height());
            return {};
        }
        if (bound.isEmpty())
            return QStringLiteral("nothing bound");
        if (bound.first()->position != layout.first || bound.last()->position != layout.last)
            return QStringLiteral("bound %1..%2, expected %3..%4")
                .arg(bound.first()->position)
                .arg(bound.last()->position)
                .arg(layout.first)
                .arg(layout.last);
        const QMargins margins = view->contentsMargins() + view->paddings;
        for (int i = 0; i < bound.size(); ++i) {
            RecyclerViewHolder* holder = bound.at(i);
            if (holder->position != layout.first + i)
                return QStringLiteral("bound positions not consecutive at index %1").arg(i);
            if (!holder->bound)
                return QStringLiteral("bound holder %1 not marked bound").arg(holder->position);
            if (holder->dataId != holder->position)
                return QStringLiteral("holder at %1 shows the data of %2")
                    .arg(holder->position)
                    .arg(holder->dataId);
            const QRect cell(
                recyclerCellOrigin(layout.cells, view->spacing, margins, holder->position),
                QSize(layout.cells.itemWidth, layout.cells.itemHeight));
            if (holder->geometry() != cell)
                return QStringLiteral("holder at %1 is not in its cell").arg(holder->position);
        }
        if (view->contentWidget->height() != layout.contentHeight)
            return QStringLiteral("content height %1, expected %2")
                .arg(view->contentWidget->height())
                .arg(layout.contentHeight);
        return {};
    }
};

bool sendKey(RecyclerView* view, QObject* watched, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    return view->handleKey(watched, &event);
}

void wheel(QWidget* target, QPoint pos, int angle)
{
    QWheelEvent event(QPointF(pos), QPointF(target->mapToGlobal(pos)), QPoint(), QPoint(0, angle),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// Runs `onShow` at the window's Show event, as an owner's own handler
// would: before the window is on the screen.
class ShowHook final : public QObject
{
public:
    ShowHook(QWidget* window, std::function<void()> onShow) : m_onShow(std::move(onShow))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            m_onShow();
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> m_onShow;
};

enum Action
{
    ScrollWithinRow,
    ScrollOneRow,
    ScrollBackOneRow,
    ResizeSameRows,
    AlwaysChange,
    NotifyChange,
};

} // namespace

class TestRecyclerView : public QObject
{
    Q_OBJECT

private slots:
    void layoutGeometry_data();
    void layoutGeometry();
    void viewPlacesHolders();
    void bindsOnlyWhatChanged_data();
    void bindsOnlyWhatChanged();
    void holdersReusedByItemPath_data();
    void holdersReusedByItemPath();
    void holderFollowsRemovedItem();
    void emptyDataParksHolders();
    void randomScrollsAndDataChanges();
    void keyNavigation_data();
    void keyNavigation();
    void enterKey_data();
    void enterKey();
    void keysWithoutItems();
    void keysWhileDialogShown();
    void noDivisionByZero();
    void parkedHolderIsNeverCurrent();
    void enterAfterScroll_data();
    void enterAfterScroll();
    void pointerTakesCurrentFromKeyboard();
    void keyboardChoiceEndsWithItsList_data();
    void keyboardChoiceEndsWithItsList();
    void hoverFollowsAListMovedUnderAStillPointer();
    void currentHolderScrolledIntoView_data();
    void currentHolderScrolledIntoView();
    void scrollBarFollowsPointer_data();
    void scrollBarFollowsPointer();
    void interfaceAndConstruction();
    void adapterWithoutView();
};

void TestRecyclerView::layoutGeometry_data()
{
    QTest::addColumn<QSize>("viewSize");
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<QSize>("cell");
    QTest::addColumn<int>("widthMode");
    QTest::addColumn<int>("extraRows");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("scroll");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("cellWidth");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("contentHeight");

    const QMargins none;
    // 216 + (500 - 432) / 2
    QTest::newRow("free width shared among two columns")
        << QSize(500, 300) << none << 0 << QSize(216, 50) << -1 << 0 << 100 << 0 << true << 250 << 2
        << 0 << 13 << 2500;
    QTest::newRow("spacing and margins")
        << QSize(500, 300) << QMargins(10, 5, 10, 5) << 4 << QSize(100, 40) << -1 << 0 << 50 << 0
        << true << 117 << 4 << 0 << 27 << 578;
    QTest::newRow("width mode: one column as wide as the view inside its margins")
        << QSize(300, 200) << QMargins(8, 0, 8, 0) << 0 << QSize(50, 20) << 1 << 0 << 10 << 0
        << true << 284 << 1 << 0 << 9 << 200;
    QTest::newRow("one column shrinks a cell wider than the view")
        << QSize(100, 100) << none << 0 << QSize(150, 10) << -1 << 0 << 3 << 0 << true << 100 << 1
        << 0 << 2 << 30;
    QTest::newRow("width mode in a view as wide as its margins, no spacing")
        << QSize(16, 100) << QMargins(8, 0, 8, 0) << 0 << QSize(0, 20) << 1 << 0 << 5 << 0 << true
        << 1 << 1 << 0 << 4 << 100;
    QTest::newRow("width mode in a zero-width view, no spacing")
        << QSize(0, 100) << none << 0 << QSize(0, 20) << 1 << 0 << 5 << 0 << true << 1 << 1 << 0
        << 4 << 100;
    QTest::newRow("partial last row of a grid")
        << QSize(400, 100) << none << 0 << QSize(100, 50) << -1 << 0 << 10 << 0 << true << 100 << 4
        << 0 << 9 << 150;
    QTest::newRow("scrolled to row 3") << QSize(200, 100) << none << 0 << QSize(200, 20) << -1 << 0
                                       << 100 << 65 << true << 200 << 1 << 3 << 8 << 2000;
    QTest::newRow("extra rows near the top bind from row 0")
        << QSize(200, 100) << none << 0 << QSize(200, 20) << -1 << 6 << 100 << 40 << true << 200
        << 1 << 0 << 11 << 2000;
    QTest::newRow("extra rows split before and after")
        << QSize(200, 100) << none << 0 << QSize(200, 20) << -1 << 6 << 100 << 400 << true << 200
        << 1 << 17 << 28 << 2000;
    // Row 88 + 6 extra + 6 visible is exactly the row count: the last rows.
    QTest::newRow("extra rows ending at the last row")
        << QSize(200, 100) << none << 0 << QSize(200, 20) << -1 << 6 << 100 << 1760 << true << 200
        << 1 << 88 << 99 << 2000;
    QTest::newRow("extra rows near the end bind the last rows")
        << QSize(200, 100) << none << 0 << QSize(200, 20) << -1 << 6 << 100 << 1900 << true << 200
        << 1 << 88 << 99 << 2000;
    QTest::newRow("content height capped")
        << QSize(200, 100) << none << 0 << QSize(200, 20) << -1 << 0 << 1000000 << 0 << true << 200
        << 1 << 0 << 5 << 8388607;
    QTest::newRow("zero items") << QSize(200, 100) << none << 0 << QSize(200, 20) << -1 << 0 << 0
                                << 0 << false << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("no item height") << QSize(200, 100) << none << 0 << QSize(200, 0) << -1 << 0
                                    << 10 << 0 << false << 0 << 0 << 0 << 0 << 0;
}

void TestRecyclerView::layoutGeometry()
{
    QFETCH(QSize, viewSize);
    QFETCH(QMargins, margins);
    QFETCH(int, spacing);
    QFETCH(QSize, cell);
    QFETCH(int, widthMode);
    QFETCH(int, extraRows);
    QFETCH(int, count);
    QFETCH(int, scroll);
    QFETCH(bool, valid);

    RecyclerLayoutInput in;
    in.width = viewSize.width();
    in.height = viewSize.height();
    in.margins = margins;
    in.spacing = spacing;
    in.itemWidth = cell.width();
    in.itemHeight = cell.height();
    in.widthMode = widthMode;
    in.extraRows = extraRows;
    in.itemCount = count;
    in.scrollValue = scroll;
    const RecyclerLayout layout = computeRecyclerLayout(in);
    QCOMPARE(layout.valid, valid);
    if (!valid)
        return;
    QTEST(layout.cells.itemWidth, "cellWidth");
    QTEST(layout.cells.columns, "columns");
    QTEST(layout.first, "first");
    QTEST(layout.last, "last");
    QTEST(layout.contentHeight, "contentHeight");
    // The cells fill the width: no more than one px per column is left over.
    const int used = layout.cells.columns * layout.cells.itemWidth +
                     (layout.cells.columns - 1) * spacing + margins.left() + margins.right();
    if (viewSize.width() > margins.left() + margins.right())
        QVERIFY(viewSize.width() - used >= 0 && viewSize.width() - used < layout.cells.columns);
}

void TestRecyclerView::viewPlacesHolders()
{
    Fixture f(QSize(412, 200), QSize(100, 50), 10, 4);
    QVERIFY(f.show());
    QCOMPARE(f.view->columnCount, 4);
    QCOMPARE(f.boundPositions(), (QVector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // (412 - 3 * 4) / 4 = 100 wide; rows 54 px apart.
    QCOMPARE(f.view->holderAt(6)->geometry(), QRect(208, 54, 100, 50));
    QCOMPARE(f.view->contentWidget->height(), 3 * 50 + 2 * 4);
    QCOMPARE(f.invariantFault(), QString());

    // Narrower: three columns, the same holders moved without binding.
    const int binds = f.adapter->binds;
    RecyclerViewHolder* six = f.view->holderAt(6);
    f.view->resize(310, 200);
    QCOMPARE(f.view->columnCount, 3);
    QCOMPARE(f.adapter->binds, binds);
    QCOMPARE(f.view->holderAt(6), six);
    QCOMPARE(six->geometry(), QRect(0, 108, 100, 50));
    QCOMPARE(f.invariantFault(), QString());
}

void TestRecyclerView::bindsOnlyWhatChanged_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("binds");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    // A list of 100 rows of 20 px in a 100 px view: positions 0..5 bound.
    QTest::newRow("scroll within a row") << int(ScrollWithinRow) << 0 << 0 << 5;
    QTest::newRow("scroll one row down") << int(ScrollOneRow) << 1 << 1 << 6;
    QTest::newRow("scroll one row back") << int(ScrollBackOneRow) << 1 << 1 << 6;
    QTest::newRow("resize with the same rows") << int(ResizeSameRows) << 0 << 0 << 5;
    QTest::newRow("data always change") << int(AlwaysChange) << 6 << 0 << 5;
    QTest::newRow("data set changed") << int(NotifyChange) << 6 << 0 << 5;
}

void TestRecyclerView::bindsOnlyWhatChanged()
{
    QFETCH(int, action);
    Fixture f(QSize(200, 100), QSize(200, 20), 100);
    QVERIFY(f.show());
    QCOMPARE(f.boundPositions(), (QVector<int>{0, 1, 2, 3, 4, 5}));
    QCOMPARE(f.adapter->binds, 6);

    if (action == ScrollBackOneRow)
        f.view->setScrollValue(40);
    const int before = f.adapter->binds;
    switch (action) {
    case ScrollWithinRow:
        f.view->setScrollValue(10);
        break;
    case ScrollOneRow:
    case ScrollBackOneRow:
        f.view->setScrollValue(20);
        break;
    case ResizeSameRows:
        f.view->resize(150, 100);
        break;
    case AlwaysChange:
        f.view->setDataAlwaysChange(true);
        f.view->setScrollValue(10);
        break;
    case NotifyChange:
        f.view->notifyDataSetChanged();
        break;
    }
    QTEST(f.adapter->binds - before, "binds");
    QTEST(f.view->boundHolders.first()->position, "first");
    QTEST(f.view->boundHolders.last()->position, "last");
    // Rows that scroll in take the parked holders of rows that scrolled out.
    QCOMPARE(f.adapter->creates, 6);
    QCOMPARE(f.invariantFault(), QString());
}

void TestRecyclerView::holdersReusedByItemPath_data()
{
    QTest::addColumn<bool>("usePaths");
    QTest::newRow("with item paths") << true;
    QTest::newRow("without item paths") << false;
}

// A filter narrows the data, then clearing it brings the items back: with
// item paths every item returns to the holder that showed it.
void TestRecyclerView::holdersReusedByItemPath()
{
    QFETCH(bool, usePaths);
    Fixture f(QSize(200, 400), QSize(200, 20), 20);
    f.adapter->usePaths = usePaths;
    QVERIFY(f.show());
    QCOMPARE(f.view->boundHolders.size(), 20);
    const QList<RecyclerViewHolder*> before = f.view->boundHolders;

    f.adapter->setCount(5);
    f.view->notifyDataSetChanged();
    QCOMPARE(f.view->spareHolders.size(), 15);
    f.adapter->setCount(20);
    f.adapter->reusedBinds = 0;
    f.view->notifyDataSetChanged();
    QCOMPARE(f.adapter->creates, 20);
    QCOMPARE(f.invariantFault(), QString());

    if (usePaths) {
        QCOMPARE(f.view->boundHolders, before);
        QCOMPARE(f.adapter->reusedBinds, 20);
    } else {
        QVERIFY(f.view->boundHolders != before);
        QCOMPARE(f.adapter->reusedBinds, 0);
    }
}

void TestRecyclerView::holderFollowsRemovedItem()
{
    Fixture f(QSize(200, 400), QSize(200, 20), 20);
    f.adapter->usePaths = true;
    QVERIFY(f.show());
    const QList<RecyclerViewHolder*> before = f.view->boundHolders;

    f.adapter->items.removeFirst();
    f.adapter->reusedBinds = 0;
    f.view->notifyDataSetChanged();
    // Each item moved up one position and kept its holder; the last holder
    // was parked before the pass and the first one takes the last item.
    for (int i = 0; i < 18; ++i)
        QCOMPARE(f.view->holderAt(i), before.at(i + 1));
    QCOMPARE(f.view->holderAt(18), before.at(0));
    QCOMPARE(f.adapter->reusedBinds, 18);
    QCOMPARE(f.invariantFault(), QString());
}

void TestRecyclerView::emptyDataParksHolders()
{
    Fixture f(QSize(200, 100), QSize(200, 20), 100);
    QVERIFY(f.show());
    f.view->setScrollValue(200);
    f.adapter->setCount(0);
    f.view->notifyDataSetChanged();
    QVERIFY(f.view->boundHolders.isEmpty());
    QCOMPARE(f.view->spareHolders.size(), f.adapter->creates);
    QCOMPARE(f.view->contentWidget->height(), 0);
    QCOMPARE(f.invariantFault(), QString());

    // The parked holders serve the next data; none is created.
    const int creates = f.adapter->creates;
    f.adapter->setCount(3);
    f.view->notifyDataSetChanged();
    QCOMPARE(f.boundPositions(), (QVector<int>{0, 1, 2}));
    QCOMPARE(f.adapter->creates, creates);
    QCOMPARE(f.invariantFault(), QString());
}

void TestRecyclerView::randomScrollsAndDataChanges()
{
    Fixture f(QSize(300, 200), QSize(60, 30), 200, 4);
    f.adapter->usePaths = true;
    QVERIFY(f.show());
    QRandomGenerator random(20240611);
    for (int step = 0; step < 600; ++step) {
        QString what;
        switch (random.bounded(6)) {
        case 0:
        case 1: {
            const int value = random.bounded(f.view->verticalScrollBar()->maximum() + 1);
            what = QStringLiteral("scroll to %1").arg(value);
            f.view->setScrollValue(value);
            break;
        }
        case 2: {
            const int count = random.bounded(8) == 0 ? 0 : random.bounded(1, 400);
            what = QStringLiteral("count %1").arg(count);
            // Sometimes shift the items, so paths move between positions.
            f.adapter->setCount(count);
            if (random.bounded(2) && count > 0)
                f.adapter->items.move(0, count - 1);
            f.view->notifyDataSetChanged();
            break;
        }
        case 3: {
            const QSize size(random.bounded(40, 500), random.bounded(20, 400));
            what = QStringLiteral("resize %1x%2").arg(size.width()).arg(size.height());
            f.view->resize(size);
            break;
        }
        case 4: {
            const int rows = random.bounded(3) * 3;
            what = QStringLiteral("extra rows %1").arg(rows);
            f.view->setExtraRows(rows);
            f.view->relayout();
            break;
        }
        case 5: {
            const int mode = random.bounded(2) ? 1 : -1;
            what = QStringLiteral("width mode %1").arg(mode);
            f.view->setWidthMode(mode);
            f.view->relayout();
            break;
        }
        }
        const QString fault = f.invariantFault();
        QVERIFY2(fault.isEmpty(),
                 qPrintable(QStringLiteral("step %1 (%2): %3").arg(step).arg(what, fault)));
    }
}

void TestRecyclerView::keyNavigation_data()
{
    QTest::addColumn<int>("viewWidth");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("lineText"); // null: the view itself is watched
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<int>("expected");

    // A grid of 10 items in 4 columns (view 400 px wide), or a list (100 px).
    const QString view;
    QTest::newRow("down 5 to 9") << 400 << 5 << int(Qt::Key_Down) << view << 0 << true << 9;
    QTest::newRow("down 9 to the first row, same column")
        << 400 << 9 << int(Qt::Key_Down) << view << 0 << true << 1;
    QTest::newRow("down with none selects 0")
        << 400 << -1 << int(Qt::Key_Down) << view << 0 << true << 0;
    QTest::newRow("up 1 to 9, the last row")
        << 400 << 1 << int(Qt::Key_Up) << view << 0 << true << 9;
    QTest::newRow("up 3 to 7, the last row is short")
        << 400 << 3 << int(Qt::Key_Up) << view << 0 << true << 7;
    QTest::newRow("up 6 to 2") << 400 << 6 << int(Qt::Key_Up) << view << 0 << true << 2;
    QTest::newRow("up with none selects the last")
        << 400 << -1 << int(Qt::Key_Up) << view << 0 << true << 9;
    QTest::newRow("tab 9 wraps to 0") << 400 << 9 << int(Qt::Key_Tab) << view << 0 << true << 0;
    QTest::newRow("tab with none selects 0")
        << 400 << -1 << int(Qt::Key_Tab) << view << 0 << true << 0;
    QTest::newRow("left 0 wraps to 9") << 400 << 0 << int(Qt::Key_Left) << view << 0 << true << 9;
    QTest::newRow("right 9 wraps to 0") << 400 << 9 << int(Qt::Key_Right) << view << 0 << true << 0;
    QTest::newRow("left inside a line input's text stays with it")
        << 400 << 5 << int(Qt::Key_Left) << QStringLiteral("abc") << 2 << false << 5;
    QTest::newRow("left at a line input's start moves")
        << 400 << 5 << int(Qt::Key_Left) << QStringLiteral("abc") << 0 << true << 4;
    QTest::newRow("right inside a line input's text stays with it")
        << 400 << 5 << int(Qt::Key_Right) << QStringLiteral("abc") << 1 << false << 5;
    QTest::newRow("right at a line input's end moves")
        << 400 << 5 << int(Qt::Key_Right) << QStringLiteral("abc") << 3 << true << 6;
    QTest::newRow("other keys are not consumed")
        << 400 << 5 << int(Qt::Key_A) << view << 0 << false << 5;
    QTest::newRow("list: left is not consumed")
        << 100 << 3 << int(Qt::Key_Left) << view << 0 << false << 3;
    QTest::newRow("list: right at a line input's end is not consumed")
        << 100 << 3 << int(Qt::Key_Right) << QStringLiteral("abc") << 3 << false << 3;
    QTest::newRow("list: down 9 wraps to 0")
        << 100 << 9 << int(Qt::Key_Down) << view << 0 << true << 0;
    QTest::newRow("list: up 0 wraps to 9") << 100 << 0 << int(Qt::Key_Up) << view << 0 << true << 9;
}

void TestRecyclerView::keyNavigation()
{
    QFETCH(int, viewWidth);
    QFETCH(int, current);
    QFETCH(int, key);
    QFETCH(QString, lineText);
    QFETCH(int, cursor);

    Fixture f(QSize(viewWidth, 1000), QSize(100, 50), 10);
    QVERIFY(f.show());
    QCOMPARE(f.view->boundHolders.size(), 10);
    f.view->setCurrentPosition(current);
    QCOMPARE(f.view->currentPosition(), current);

    QLineEdit edit(lineText);
    edit.setCursorPosition(cursor);
    QObject* watched = lineText.isNull() ? static_cast<QObject*>(f.view) : &edit;
    QTEST(sendKey(f.view, watched, key), "consumed");
    QTEST(f.view->currentPosition(), "expected");
    // One current item at most.
    int hovered = 0;
    for (RecyclerViewHolder* holder : qAsConst(f.view->boundHolders))
        hovered += holder->testAttribute(Qt::WA_UnderMouse) ? 1 : 0;
    QVERIFY(hovered <= 1);
}

void TestRecyclerView::enterKey_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("clickByPressEnter");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("entered"); // -2: nothing reported

    QTest::newRow("no current item: consumed, nothing reported") << -1 << true << 0 << -2;
    QTest::newRow("current item: double click and report") << 4 << true << 1 << 4;
    QTest::newRow("click by Enter off: report only") << 4 << false << 0 << 4;
}

void TestRecyclerView::enterKey()
{
    QFETCH(int, current);
    QFETCH(bool, clickByPressEnter);
    QFETCH(int, entered);

    Fixture f(QSize(400, 400), QSize(100, 50), 10);
    QVERIFY(f.show());
    f.view->setClickByPressEnter(clickByPressEnter);
    int clicks = 0;
    bool doubleClick = false;
    for (RecyclerViewHolder* holder : qAsConst(f.view->boundHolders)) {
        holder->setClickCallback([&, holder](QMouseEvent*, bool) {
            ++clicks;
            doubleClick = isDoubleClick && holder->position == current;
            return true;
        });
    }
    int listened = -2;
    f.view->setEnterListener([&](int position) { listened = position; });
    QSignalSpy spy(f.view, &RecyclerView::enterPressed);
    f.view->setCurrentPosition(current);

    QVERIFY(sendKey(f.view, f.view, Qt::Key_Return));
    QTEST(clicks, "clicks");
    QCOMPARE(doubleClick, clicks > 0);
    QCOMPARE(listened, entered);
    QCOMPARE(spy.count(), entered == -2 ? 0 : 1);
    if (!spy.isEmpty())
        QCOMPARE(spy.first().first().toInt(), entered);
}

// The adapter's data went to 0 items without notifyDataSetChanged: the keys
// must not divide by the item count, and select nothing.
void TestRecyclerView::keysWithoutItems()
{
    Fixture f(QSize(400, 400), QSize(100, 50), 10);
    QVERIFY(f.show());
    f.view->setCurrentPosition(2);
    f.adapter->setCount(0);
    for (int key : {Qt::Key_Tab, Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right})
        QVERIFY(!sendKey(f.view, f.view, key));
    QCOMPARE(f.view->currentPosition(), 2);
}

// Keys reaching a view whose float window shows a dialog are swallowed, and
// left unaccepted.
void TestRecyclerView::keysWhileDialogShown()
{
    std::unique_ptr<FloatWindow> window(new FloatWindow(AppInfo{}, nullptr, 8, 8));
    auto* view = new RecyclerView(window->rootWidget(), 0);
    auto* adapter = new CountingAdapter(view);
    adapter->setCount(10);
    view->setItemSize({px, 100}, {px, 20});
    view->setGeometry(0, 0, 100, 100);
    window->resize(300, 300);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    view->setCurrentPosition(2);

    AppDialog dialog;
    window->dialog = &dialog;
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QVERIFY(view->handleKey(view, &down));
    QVERIFY(!down.isAccepted());
    QCOMPARE(view->currentPosition(), 2);

    window->dialog = nullptr;
    QVERIFY(sendKey(view, view, Qt::Key_Down));
    QCOMPARE(view->currentPosition(), 3);
}

// A view no wider than its margins in width mode with no spacing, and no item
// height: nothing divides by a cell or row pitch of 0.
void TestRecyclerView::noDivisionByZero()
{
    Fixture f(QSize(16, 100), QSize(0, 20), 5);
    f.view->setContentsMargins(8, 0, 8, 0);
    f.view->setWidthMode(1);
    QVERIFY(f.show());
    f.view->relayout();
    QCOMPARE(f.boundPositions(), (QVector<int>{0, 1, 2, 3, 4}));
    QCOMPARE(f.view->columnCount, 1);
    QCOMPARE(f.view->firstVisiblePosition(), 0);
    QCOMPARE(f.invariantFault(), QString());

    // An item height set back to 0 while holders are bound: the row pitch
    // is 0 with no spacing.
    Fixture g(QSize(200, 100), QSize(200, 20), 100);
    QVERIFY(g.show());
    g.view->setScrollValue(45);
    g.view->setItemSize({px, 200}, {px, 0});
    QCOMPARE(g.view->firstVisiblePosition(), 46);
    g.view->setCurrentPosition(60);
    QCOMPARE(g.view->currentPosition(), -1);
}

void TestRecyclerView::parkedHolderIsNeverCurrent()
{
    Fixture f(QSize(200, 100), QSize(200, 20), 100);
    QVERIFY(f.show());
    QCursor::setPos(f.window->mapToGlobal(QPoint(500, 500))); // away from the view
    f.view->setCurrentPosition(0);
    RecyclerViewHolder* zero = f.view->holderAt(0);
    QVERIFY(zero->testAttribute(Qt::WA_UnderMouse));

    // Row 0 scrolls out; its holder is recycled for the row scrolling in,
    // which must not become current.
    f.view->setScrollValue(20);
    QCOMPARE(zero->position, 6);
    QVERIFY(!zero->testAttribute(Qt::WA_UnderMouse));
    QCOMPARE(f.view->currentPosition(), -1);
    QCOMPARE(f.invariantFault(), QString());
    // Back in view, the keyboard's item is current again.
    f.view->setScrollValue(0);
    QCOMPARE(f.view->currentPosition(), 0);

    // A shorter view parks the current holder and keeps it parked unhovered.
    f.view->setCurrentPosition(4);
    RecyclerViewHolder* four = f.view->holderAt(4);
    f.view->resize(200, 40);
    QVERIFY(f.view->spareHolders.contains(four));
    QVERIFY(!four->testAttribute(Qt::WA_UnderMouse));
    QCOMPARE(f.view->currentPosition(), -1);
    QCOMPARE(f.invariantFault(), QString());
}

void TestRecyclerView::enterAfterScroll_data()
{
    QTest::addColumn<bool>("keyboardFirst");
    QTest::addColumn<bool>("byWheel");
    QTest::addColumn<int>("entered");

    // The pointer rests at y 30 of a list of 20 px rows: row 1, then row 4
    // once the list has scrolled 60 px.
    QTest::newRow("wheel: the item now under the pointer") << false << true << 4;
    QTest::newRow("keyboard choice, then wheel: the pointer's item") << true << true << 4;
    QTest::newRow("keyboard choice, then a scroll from code: the keyboard's item")
        << true << false << 3;
}

void TestRecyclerView::enterAfterScroll()
{
    QFETCH(bool, keyboardFirst);
    QFETCH(bool, byWheel);

    Fixture f(QSize(200, 100), QSize(200, 20), 100);
    QVERIFY(f.show());
    QCursor::setPos(f.view->mapToGlobal(QPoint(50, 30)));
    QTRY_COMPARE(f.view->currentPosition(), 1);
    if (keyboardFirst) {
        f.view->setCurrentPosition(3);
        QCOMPARE(f.view->currentPosition(), 3);
    }
    const QScrollBar* bar = f.view->verticalScrollBar();
    if (byWheel)
        wheel(f.view->viewport(), QPoint(50, 30), -120); // three steps of 20 px
    else
        f.view->setScrollValue(60);
    QCOMPARE(bar->value(), 60);

    QSignalSpy spy(f.view, &RecyclerView::enterPressed);
    QVERIFY(sendKey(f.view, f.view, Qt::Key_Enter));
    QCOMPARE(spy.count(), 1);
    QTEST(spy.first().first().toInt(), "entered");
}

// A key press moves the current item without the pointer; the pointer's next
// movement takes it back, and only one item is current.
void TestRecyclerView::pointerTakesCurrentFromKeyboard()
{
    Fixture f(QSize(200, 200), QSize(200, 20), 100);
    QVERIFY(f.show());
    QCursor::setPos(f.view->mapToGlobal(QPoint(50, 30)));
    QTRY_COMPARE(f.view->currentPosition(), 1);
    QVERIFY(sendKey(f.view, f.view, Qt::Key_Down));
    QVERIFY(sendKey(f.view, f.view, Qt::Key_Down));
    QCOMPARE(f.view->currentPosition(), 3);
    QVERIFY(!f.view->holderAt(1)->testAttribute(Qt::WA_UnderMouse));

    QCursor::setPos(f.view->mapToGlobal(QPoint(50, 150)));
    QTRY_COMPARE(f.view->currentPosition(), 7);
    QVERIFY(!f.view->holderAt(3)->testAttribute(Qt::WA_UnderMouse));
}

void TestRecyclerView::keyboardChoiceEndsWithItsList_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("pointerOnList");
    QTest::addColumn<int>("expected"); // the current position after the change, -1 none

    // The pointer rests on row 0, or away from the list; Down twice chose
    // row 2 (from the pointer's row) or row 1 (from none). The list then
    // shrinks to one row, or the window is hidden and shown again.
    QTest::newRow("list shortened: the pointer's row") << "shorten" << true << 0;
    QTest::newRow("list shortened, pointer away: none") << "shorten" << false << -1;
    QTest::newRow("list shortened, its row entered: that row") << "shorten, enter" << true << 0;
    QTest::newRow("next show: the pointer's row") << "show again" << true << 0;
    QTest::newRow("next show, pointer away: none") << "show again" << false << -1;
}

// A keyboard choice that names no row of the list now shown, or that an
// earlier show made, is no current item: Enter takes the pointer's row.
void TestRecyclerView::keyboardChoiceEndsWithItsList()
{
    QFETCH(QString, change);
    QFETCH(bool, pointerOnList);
    QFETCH(int, expected);

    Fixture f(QSize(200, 200), QSize(200, 20), 10);
    QVERIFY(f.show());
    QCursor::setPos(pointerOnList ? f.view->mapToGlobal(QPoint(50, 10))
                                  : f.window->mapToGlobal(QPoint(500, 500)));
    QTRY_COMPARE(f.view->currentPosition(), pointerOnList ? 0 : -1);
    QVERIFY(sendKey(f.view, f.view, Qt::Key_Down));
    QVERIFY(sendKey(f.view, f.view, Qt::Key_Down));
    QCOMPARE(f.view->currentPosition(), pointerOnList ? 2 : 1);

    if (change.startsWith(QLatin1String("shorten"))) {
        f.adapter->setCount(1);
        f.adapter->notifyDataSetChanged();
        if (change.endsWith(QLatin1String("enter"))) {
            // What Qt sends the row a window maps under a still pointer.
            QEvent enter(QEvent::Enter);
            QCoreApplication::sendEvent(f.view->holderAt(0), &enter);
        }
    } else {
        f.window->hide();
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    }
    QTRY_COMPARE(f.view->currentPosition(), expected);
    int hovered = 0;
    for (RecyclerViewHolder* holder : qAsConst(f.view->boundHolders))
        hovered += holder->testAttribute(Qt::WA_UnderMouse) ? 1 : 0;
    QCOMPARE(hovered, expected < 0 ? 0 : 1);

    QSignalSpy spy(f.view, &RecyclerView::enterPressed);
    QVERIFY(sendKey(f.view, f.view, Qt::Key_Return));
    QCOMPARE(spy.count(), expected < 0 ? 0 : 1);
    if (expected >= 0)
        QCOMPARE(spy.first().first().toInt(), expected);
}

// An owner that refreshes its list when its window shows, before it moves the
// window to the pointer (the clipboard history does): the row that was under
// the pointer where the window stood before is not current where it shows.
void TestRecyclerView::hoverFollowsAListMovedUnderAStillPointer()
{
    Fixture f(QSize(200, 200), QSize(200, 20), 10);
    QVERIFY(f.show());
    QCursor::setPos(f.view->mapToGlobal(QPoint(50, 10)));
    QTRY_COMPARE(f.view->currentPosition(), 0);
    f.window->hide();

    const QPoint shownAt = f.window->pos() + QPoint(0, 300); // the pointer is above it there
    const ShowHook hook(f.window.get(), [&f, shownAt] {
        f.adapter->notifyDataSetChanged();
        f.window->move(shownAt);
    });
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QCOMPARE(f.window->pos(), shownAt);
    QTRY_COMPARE(f.view->currentPosition(), -1);
    QSignalSpy spy(f.view, &RecyclerView::enterPressed);
    QVERIFY(sendKey(f.view, f.view, Qt::Key_Return));
    QCOMPARE(spy.count(), 0);
}

void TestRecyclerView::currentHolderScrolledIntoView_data()
{
    QTest::addColumn<QSize>("viewSize");
    QTest::addColumn<QSize>("cell");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("margin");  // top and bottom padding of the view's style
    QTest::addColumn<int>("current"); // made current, then the view scrolls
    QTest::addColumn<int>("scroll");
    QTest::addColumn<int>("key"); // 0: setCurrentPosition(target)
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("expected"); // scroll value afterwards

    // A list of 20 px rows in a view 100 px high, unless said.
    const QSize list(200, 100);
    const QSize row(200, 20);
    QTest::newRow("newly current, half hidden above")
        << list << row << 100 << 0 << -1 << 10 << 0 << 0 << 0;
    QTest::newRow("already current, half hidden above")
        << list << row << 100 << 0 << 0 << 10 << 0 << 0 << 0;
    QTest::newRow("already current, half hidden below")
        << list << row << 100 << 0 << 5 << 5 << 0 << 5 << 20;
    QTest::newRow("already current, its last pixel row hidden")
        << list << row << 100 << 0 << 5 << 19 << 0 << 5 << 20;
    QTest::newRow("already current and whole: no scroll")
        << list << row << 100 << 0 << 2 << 10 << 0 << 2 << 10;
    // Rows at 10 + 20 i in a viewport 80 px high: holder 3 (70..89) is cut.
    QTest::newRow("margins: the viewport bounds what is visible")
        << list << row << 100 << 10 << 3 << 0 << 0 << 3 << 10;
    // One row of three 50 px cells in a 30 px high grid of 4 columns: Down
    // keeps item 1 and must still show it whole from the top.
    QTest::newRow("a key that keeps the current item reveals it")
        << QSize(400, 30) << QSize(100, 50) << 3 << 0 << 1 << 20 << int(Qt::Key_Down) << 1 << 0;
}

// The current holder is scrolled whole into view, also when it was current
// already: the user must see the item that Enter would act on.
void TestRecyclerView::currentHolderScrolledIntoView()
{
    QFETCH(QSize, viewSize);
    QFETCH(QSize, cell);
    QFETCH(int, count);
    QFETCH(int, margin);
    QFETCH(int, current);
    QFETCH(int, scroll);
    QFETCH(int, key);
    QFETCH(int, target);

    Fixture f(viewSize, cell, count);
    QVERIFY(f.show());
    if (margin) {
        // A padded style, as an owner may give the view, shortens the viewport.
        f.view->QWidget::setStyleSheet(
            QStringLiteral("QWidget#RecyclerView{border: 0; padding: %1px 0;}").arg(margin));
        QCOMPARE(f.view->viewport()->height(), f.view->height() - 2 * margin);
        f.view->notifyDataSetChanged();
    }
    f.view->setCurrentPosition(current);
    f.view->setScrollValue(scroll);
    QCOMPARE(f.view->verticalScrollBar()->value(), scroll);
    QCOMPARE(f.view->currentPosition(), current);

    if (key)
        QVERIFY(sendKey(f.view, f.view, key));
    else
        f.view->setCurrentPosition(target);
    QCOMPARE(f.view->currentPosition(), target);
    QTEST(f.view->verticalScrollBar()->value(), "expected");
}

void TestRecyclerView::scrollBarFollowsPointer_data()
{
    QTest::addColumn<QString>("script");

    // Pairs of a step and the bar after it. Steps: E enter, L leave,
    // H setHideScrollBar(true), h setHideScrollBar(false); then + the bar is
    // shown as needed, - it is off.
    QTest::newRow("shown over the view, hidden off it") << "E+L-E+L-";
    QTest::newRow("hideScrollBar: hidden on enter") << "H-E-";
    QTest::newRow("hideScrollBar hides a shown bar at once") << "E+H-";
    QTest::newRow("turned off: nothing until the next enter") << "H-E-h-E+";
    QTest::newRow("turned off: the next leave keeps it off") << "H-E-h-L-E+";
}

// Sends enter and leave events to a view that has more rows than it shows.
void TestRecyclerView::scrollBarFollowsPointer()
{
    QFETCH(QString, script);

    Fixture f(QSize(200, 100), QSize(200, 20), 100);
    QVERIFY(f.show());
    QScrollBar* bar = f.view->verticalScrollBar();
    QCOMPARE(f.view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!bar->isVisible());
    for (int i = 0; i + 1 < script.size(); i += 2) {
        switch (script.at(i).toLatin1()) {
        case 'E': {
            const QPoint local(50, 50);
            QEnterEvent enter(local, local, f.view->mapToGlobal(local));
            QApplication::sendEvent(f.view, &enter);
            break;
        }
        case 'L': {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(f.view, &leave);
            break;
        }
        case 'H':
            f.view->setHideScrollBar(true);
            break;
        case 'h':
            f.view->setHideScrollBar(false);
            break;
        }
        const bool on = script.at(i + 1) == QLatin1Char('+');
        const QString where = QStringLiteral("after step %1 of %2").arg(i / 2 + 1).arg(script);
        QVERIFY2(f.view->verticalScrollBarPolicy() ==
                     (on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff),
                 qPrintable(where));
        QVERIFY2(bar->isVisible() == on, qPrintable(where));
        // The cells fill the width the bar leaves them, none under the bar.
        const int room = f.view->width() - (on ? bar->width() : 0);
        const QRect barArea(bar->mapTo(f.view, QPoint(0, 0)), bar->size());
        for (RecyclerViewHolder* holder : qAsConst(f.view->boundHolders)) {
            const QRect cell(holder->mapTo(f.view, QPoint(0, 0)), holder->size());
            QVERIFY2(cell.right() == room - 1, qPrintable(where));
            QVERIFY2(!on || !cell.intersects(barArea), qPrintable(where));
        }
    }
}

void TestRecyclerView::interfaceAndConstruction()
{
    const QStringList expected = {
        QStringLiteral("public signal void enterPressed(int)"),
        QStringLiteral("public signal void dragged(int,int)"),
        QStringLiteral("public slot void onValueChange(int)"),
        QStringLiteral("public slot void relayout()"),
        QStringLiteral("public slot void setItemSize(AutoSize,AutoSize)"),
        QStringLiteral("public slot void setScrollValue(int)"),
        QStringLiteral("public slot void cancelMove(bool)"),
        QStringLiteral("public slot void cancelMove()"),
        QStringLiteral("public slot void setDataAlwaysChange(bool)"),
        QStringLiteral("public slot void setClickByPressEnter(bool)"),
        QStringLiteral("public slot void setHideScrollBar(bool)"),
    };
    QCOMPARE(testsupport::ownMethods(RecyclerView::staticMetaObject), expected);
    QCOMPARE(RecyclerView::staticMetaObject.constructorCount(), 0);
    QCOMPARE(testsupport::ownMethods(RecyclerAdapter::staticMetaObject), QStringList());
    QCOMPARE(testsupport::ownMethods(RecyclerViewHolder::staticMetaObject), QStringList());
    QCOMPARE(RecyclerView::staticMetaObject.superClass(), &_QScrollArea::staticMetaObject);

    Fixture f(QSize(200, 100), QSize(200, 20), 3);
    QVERIFY(f.show());
    QCOMPARE(f.view->objectName(), QStringLiteral("RecyclerView"));
    QCOMPARE(f.view->widget(), f.view->contentWidget);
    QCOMPARE(f.view->contentWidget->objectName(), QStringLiteral("BaseWidget"));
    QCOMPARE(f.view->viewport()->objectName(), QStringLiteral("qt_scrollarea_viewport"));
    // The style sheet wraps the scroll bar's style; the view owns the plain one.
    QVERIFY(f.view->findChild<CommonStyle*>(QString(), Qt::FindDirectChildrenOnly));
    QCOMPARE(f.view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(f.view->holderAt(0)->objectName(), QStringLiteral("RecyclerViewHolder"));
    QCOMPARE(f.view->holderAt(0)->parentWidget(), f.view->contentWidget);
    QCOMPARE(f.adapter->holderCount(), 3);
    QCOMPARE(f.adapter->findHolder(2), f.view->holderAt(2));

    // Script call: the item size sets the scroll steps, without a layout.
    const int binds = f.adapter->binds;
    QVERIFY(QMetaObject::invokeMethod(f.view, "setItemSize", Q_ARG(AutoSize, AutoSize(px, 200)),
                                      Q_ARG(AutoSize, AutoSize(pt, 30))));
    QCOMPARE(f.view->verticalScrollBar()->singleStep(), 40);
    QCOMPARE(f.view->verticalScrollBar()->pageStep(), 40);
    QCOMPARE(f.adapter->binds, binds);
    QCOMPARE(f.adapter->itemHeight(2), 36);
}

void TestRecyclerView::adapterWithoutView()
{
    QObject owner;
    QTest::ignoreMessage(QtWarningMsg, "consider set RecyclerAdapter parent for RecyclerView");
    auto* adapter = new CountingAdapter(&owner);
    QVERIFY(!adapter->recyclerView());
    adapter->notifyDataSetChanged();
    QCOMPARE(adapter->holderCount(), 0);
    QVERIFY(!adapter->findHolder(0));
    QCOMPARE(adapter->itemWidth(0), 0);
    QCOMPARE(adapter->binds, 0);

    // A view without an adapter lays out nothing.
    RecyclerView view;
    view.setItemSize({px, 100}, {px, 20});
    view.resize(100, 100);
    view.relayout();
    QCOMPARE(view.contentWidget->height(), 0);
    QVERIFY(view.boundHolders.isEmpty());
}

BRIMLET_TEST_MAIN(TestRecyclerView)
#include "tst_recyclerview.moc"
