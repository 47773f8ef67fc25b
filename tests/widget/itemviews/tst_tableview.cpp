#include "core/style/units.h"
#include "support/scopeddpi.h"
#include "support/scopedtheme.h"
#include "widget/itemviews/tableview.h"
#include "widget/itemviews/tableviewitem.h"
#include "widget/style/commonstyle_p.h"

#include "support/ownmethods.h"

#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QtTest>

namespace {

using Cell = QPair<int, int>;

// A table of five sections along `orientation` and three across, each
// section holding every kind of content a cell can have: a script item, a
// plain item (or, in section 2, one the user typed into an empty cell), a
// cell widget in sections 1 and 3, and a header label.
struct MoveFixture
{
    explicit MoveFixture(Qt::Orientation orientation) : rows(orientation == Qt::Vertical)
    {
        table.setCount(rows ? 5 : 3, rows ? 3 : 5);
        for (int s = 0; s < 5; ++s) {
            auto* item = new TableViewItem(&table, QStringLiteral("item%1").arg(s));
            scriptItems << item;
            table.setItem(row(s, 0), column(s, 0), item);
            if (s == 2) {
                // What the delegate does with what the user typed.
                table.model()->setData(table.model()->index(row(s, 1), column(s, 1)),
                                       QStringLiteral("typed2"));
            } else {
                table.setItem(row(s, 1), column(s, 1),
                              new QTableWidgetItem(QStringLiteral("plain%1").arg(s)));
            }
            QLabel* widget = nullptr;
            if (s == 1 || s == 3) {
                widget = new QLabel(QStringLiteral("widget%1").arg(s));
                table.setCellWidget(row(s, 2), column(s, 2), widget);
            }
            widgets << widget;
            if (rows)
                table.setVerticalHeaderItem(s, new QTableWidgetItem(QStringLiteral("h%1").arg(s)));
            else
                table.setHorizontalHeaderItem(s,
                                              new QTableWidgetItem(QStringLiteral("h%1").arg(s)));
        }
    }

    int row(int section, int across) const { return rows ? section : across; }
    int column(int section, int across) const { return rows ? across : section; }
    QModelIndex index(int section, int across) const
    {
        return table.model()->index(row(section, across), column(section, across));
    }
    QString cellText(int section, int across) const
    {
        const QTableWidgetItem* item =
            table.QTableWidget::item(row(section, across), column(section, across));
        return item ? item->text() : QString();
    }
    QString headerText(int section) const
    {
        const QTableWidgetItem* item =
            rows ? table.verticalHeaderItem(section) : table.horizontalHeaderItem(section);
        return item ? item->text() : QString();
    }
    void move(int from, int to)
    {
        if (rows)
            table.moveRow(from, to);
        else
            table.moveColumn(from, to);
    }

    const bool rows;
    TableView table;
    QList<TableViewItem*> scriptItems;
    QList<QPointer<QLabel>> widgets;
};

} // namespace

class TestTableView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scriptInterface();
    void construction();

    void defaultRowHeight_data();
    void defaultRowHeight();
    void move_data();
    void move();
    void copyRowAndColumn();

    void selectedText_data();
    void selectedText();
    void selection();

    void itemsOfEitherKind();
    void itemLivesAsObjectAndCell();

    void defaultSectionSize_data();
    void defaultSectionSize();
    void sizes();
    void sectionIndicesAreChecked();

    void dateFitsDefaultColumn();
    void emptyAreaLikeRows_data();
    void emptyAreaLikeRows();
};

void TestTableView::scriptInterface()
{
    const QStringList tableSlots = {
        "public slot void hideHorizontalHeader()",
        "public slot void hideVerticalHeader()",
        "public slot void hideHeader()",
        "public slot void setCount(int,int)",
        "public slot void setRowCount(int)",
        "public slot QHeaderView* horizontalHeader()",
        "public slot QHeaderView* verticalHeader()",
        "public slot void setHorizontalHeader(QHeaderView*)",
        "public slot void setVerticalHeader(QHeaderView*)",
        "public slot void setColumnCount(int)",
        "public slot void setFixedColumnWidth(int,bool)",
        "public slot void setFixedColumnWidth(int)",
        "public slot void setFixedColumnWidth()",
        "public slot void setFixedRowHeight(int,bool)",
        "public slot void setFixedRowHeight(int)",
        "public slot void setFixedRowHeight()",
        "public slot void setHSectionResizeMode(QHeaderView::ResizeMode)",
        "public slot void setHSectionResizeMode(int,QHeaderView::ResizeMode)",
        "public slot void setVSectionResizeMode(QHeaderView::ResizeMode)",
        "public slot void setVSectionResizeMode(int,QHeaderView::ResizeMode)",
        "public slot QString getSelectedText()",
        "public slot void setSpan(int,int,int,int)",
        "public slot int rowSpan(int,int)",
        "public slot int columnSpan(int,int)",
        "public slot void clearSpans()",
        "public slot QWidget* cellWidget(int,int)",
        "public slot void setCellWidget(int,int,QWidget*)",
        "public slot void removeCellWidget(int,int)",
        "public slot void setVerticalHeaderLabels(QStringList)",
        "public slot void setHorizontalHeaderLabels(QStringList)",
        "public slot TableViewItem* item(int,int)",
        "public slot void setItem(int,int,TableViewItem*)",
        "public slot TableViewItem* takeItem(int,int)",
        "public slot int currentRow()",
        "public slot int currentColumn()",
        "public slot int columnWidth()",
        "public slot void copyRow(int,int)",
        "public slot void copyColumn(int,int)",
        "public slot void moveRow(int,int)",
        "public slot void moveColumn(int,int)",
        "public slot QList<QTableWidgetItem*> selectedItems()",
        "public slot QList<QObject*> getSelectedItems()",
        "public slot void setColumnPadding(QString)",
        "public slot void setColumnWidth(int,QString)",
        "public slot int columnWidth(int)",
        "public slot void setRowHeight(int,QString)",
        "public slot void setRowHeight(QString)",
        "public slot void setColumnWidth(QString)",
        "public slot void setDefaultRowHeight(QString)",
        "public slot void setDefaultColumnWidth(QString)",
        "public slot void setDefaultAlignment(Qt::Alignment)",
        "public slot void setDefaultHAlignment(Qt::Alignment)",
        "public slot void setDefaultVAlignment(Qt::Alignment)",
        "public slot int rowHeight(int)",
        "public slot int columnAt(int)",
        "public slot int rowAt(int)",
        "public slot void selectRow(int,bool)",
        "public slot void selectRow(int)",
        "public slot void scrollTo(int,int)",
        "public slot void selectColumn(int,bool)",
        "public slot void selectColumn(int)",
        "public slot void select(int,int,bool)",
        "public slot void select(int,int)",
        "public slot void clearSelection()",
    };
    QCOMPARE(testsupport::ownMethods(TableView::staticMetaObject), tableSlots);
    QCOMPARE(testsupport::constructors(TableView::staticMetaObject),
             QStringList({"TableView(QWidget*)", "TableView()"}));
    QCOMPARE(TableView::staticMetaObject.propertyCount(),
             TableView::staticMetaObject.propertyOffset());

    QCOMPARE(testsupport::ownSignatures(TableViewItem::staticMetaObject, QMetaMethod::Slot),
             QStringList({"setText(QString)",
                          "text()",
                          "setToolTip(QString)",
                          "toolTip()",
                          "setTextAlignment(int)",
                          "textAlignment()",
                          "setFlags(Qt::ItemFlags)",
                          "getFlags()",
                          "setEditable(bool)",
                          "setCheckState(int)",
                          "setItalic(bool)",
                          "setWeight(int)",
                          "setForegroundColor(QString)",
                          "setForegroundColor(uint)",
                          "setBackgroundColor(QString)",
                          "setBackgroundColor(uint)",
                          "setSelected(bool)",
                          "isSelected()",
                          "row()",
                          "column()",
                          "setParent(QObject*)"}));
    QCOMPARE(
        testsupport::constructors(TableViewItem::staticMetaObject),
        QStringList({"TableViewItem(TableViewItem)", "TableViewItem(QObject*,int)",
                     "TableViewItem(QObject*)", "TableViewItem(QObject*,QString,int)",
                     "TableViewItem(QObject*,QString)", "TableViewItem(QObject*,QIcon,QString,int)",
                     "TableViewItem(QObject*,QIcon,QString)"}));

    // A script builds both through the meta-object.
    TableView parent;
    QObject* made = TableView::staticMetaObject.newInstance(Q_ARG(QWidget*, &parent));
    QVERIFY(qobject_cast<TableView*>(made));
    QCOMPARE(static_cast<QWidget*>(made)->parentWidget(), &parent);
    QObject* cell = TableViewItem::staticMetaObject.newInstance(
        Q_ARG(QObject*, &parent), Q_ARG(QString, QStringLiteral("x")));
    QVERIFY(cell);
    QCOMPARE(cell->parent(), &parent);
    QCOMPARE(static_cast<TableViewItem*>(cell)->text(), QStringLiteral("x"));
}

void TestTableView::construction()
{
    for (const double dpi : {96.0, 144.0}) {
        testsupport::ScopedDpi scoped(dpi);
        TableView table;
        QCOMPARE(table.objectName(), QStringLiteral("TableView"));
        QVERIFY(table.alternatingRowColors());
        for (QScrollBar* bar :
             {table.QTableWidget::verticalScrollBar(), table.QTableWidget::horizontalScrollBar()}) {
            QVERIFY(qobject_cast<CommonStyle*>(bar->style()));
            QCOMPARE(bar->style()->parent(), &table);
        }
    }
}

void TestTableView::defaultRowHeight_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("height"); // 8 pt in px, truncated
    QTest::addColumn<bool>("aboveMinimum");
    // Qt keeps a section at least as tall as the header's text (19 px here),
    // so only a high DPI shows the height itself.
    QTest::newRow("96 dpi") << 96.0 << 10 << false;
    QTest::newRow("144 dpi") << 144.0 << 16 << false;
    QTest::newRow("192 dpi") << 192.0 << 21 << true;
    QTest::newRow("384 dpi") << 384.0 << 42 << true;
}

void TestTableView::defaultRowHeight()
{
    QFETCH(double, dpi);
    QFETCH(int, height);
    QFETCH(bool, aboveMinimum);
    testsupport::ScopedDpi scoped(dpi);
    TableView table;
    const QHeaderView* rows = table.QTableView::verticalHeader();
    const int minimum = rows->minimumSectionSize();
    QCOMPARE(height > minimum, aboveMinimum);
    QCOMPARE(rows->defaultSectionSize(), aboveMinimum ? height : minimum);
}

void TestTableView::dateFitsDefaultColumn()
{
    TableView table;
    table.setCount(1, 2);
    const QString date = QStringLiteral("2024-05-17 12:30:00");
    table.setItem(0, 1, new TableViewItem(&table, date));
    // The delegate keeps a few pixels of margin on either side of the text.
    QVERIFY(table.columnWidth(1) >= table.fontMetrics().horizontalAdvance(date) + 8);
}

void TestTableView::emptyAreaLikeRows_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// A table with fewer rows and columns than room is one box: below the rows
// and right of the columns, under the headers too, it shows the rows' own
// background, not the page's.
void TestTableView::emptyAreaLikeRows()
{
    QFETCH(bool, dark);
    const testsupport::ScopedTheme theme(dark);
    // The page differs from the table in both themes.
    QWidget page;
    QPalette purple = page.palette();
    purple.setColor(QPalette::Window, QColor(0x7a4a9a));
    page.setPalette(purple);
    page.setAutoFillBackground(true);
    auto* table = new TableView(&page);
    table->setCount(1, 1);
    table->setItem(0, 0, new TableViewItem(table, QStringLiteral("a")));
    table->setGeometry(0, 0, 400, 200);
    page.resize(400, 200);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // The page's picture: a picture of the table alone would fill what the
    // table leaves unpainted with its own background.
    const QImage image = page.grab(table->geometry()).toImage();
    const QRect row = table->visualRect(table->model()->index(0, 0))
                          .translated(table->viewport()->mapTo(table, QPoint(0, 0)));
    const QColor rowBackground = image.pixelColor(row.right() - 2, row.center().y());
    const QPoint belowHeader(2, image.height() - 3);
    const QPoint belowRows(row.center().x(), image.height() - 3);
    const QPoint besideHeader(image.width() - 3, 2);
    for (const QPoint& at : {belowHeader, belowRows, besideHeader})
        QVERIFY2(image.pixelColor(at) == rowBackground,
                 qPrintable(QStringLiteral("(%1, %2): %3, not %4")
                                .arg(at.x())
                                .arg(at.y())
                                .arg(image.pixelColor(at).name(), rowBackground.name())));
}

void TestTableView::move_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<int>>("order"); // empty: nothing moves

    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        const char* name = orientation == Qt::Vertical ? "row" : "column";
        auto row = [&](const char* what) -> QTestData& {
            return QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(name, what)));
        };
        row("down") << orientation << 1 << 3 << QList<int>{0, 2, 3, 1, 4};
        row("up") << orientation << 3 << 1 << QList<int>{0, 3, 1, 2, 4};
        row("first to last") << orientation << 0 << 4 << QList<int>{1, 2, 3, 4, 0};
        row("last to first") << orientation << 4 << 0 << QList<int>{4, 0, 1, 2, 3};
        row("equal") << orientation << 2 << 2 << QList<int>();
        row("negative from") << orientation << -1 << 2 << QList<int>();
        row("negative to") << orientation << 2 << -1 << QList<int>();
        row("to past the end") << orientation << 1 << 5 << QList<int>();
        row("from past the end") << orientation << 5 << 1 << QList<int>();
    }
}

void TestTableView::move()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, order);

    MoveFixture f(orientation);
    f.table.resize(600, 400);
    f.table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.table));

    // The current cell sits in the middle of the section about to move.
    const int start = qBound(0, from, 4);
    f.table.setCurrentIndex(f.index(start, 1));
    const QModelIndexList selectedBefore = f.table.selectionModel()->selectedIndexes();
    QCOMPARE(selectedBefore, QModelIndexList{f.index(start, 1)});

    f.move(from, to);
    // A widget Qt let go of would be deleted here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(f.widgets.at(1) && f.widgets.at(3));

    const bool moves = !order.isEmpty();
    if (!moves)
        order = {0, 1, 2, 3, 4};
    for (int s = 0; s < 5; ++s) {
        const int was = order.at(s);
        QCOMPARE(f.table.item(f.row(s, 0), f.column(s, 0)), f.scriptItems.at(was));
        QCOMPARE(f.cellText(s, 1),
                 was == 2 ? QStringLiteral("typed2") : QStringLiteral("plain%1").arg(was));
        QCOMPARE(f.headerText(s), QStringLiteral("h%1").arg(was));
        QWidget* widget = f.table.cellWidget(f.row(s, 2), f.column(s, 2));
        QCOMPARE(widget, f.widgets.at(was).data());
        if (widget) {
            QTRY_COMPARE(widget->geometry(), f.table.visualRect(f.index(s, 2)));
            QVERIFY(widget->isVisible());
        }
    }
    QCOMPARE(f.table.rowCount() * f.table.QTableWidget::columnCount(), 15);

    const QModelIndex current = f.table.currentIndex();
    QModelIndexList selected = f.table.selectionModel()->selectedIndexes();
    if (!moves) {
        QCOMPARE(current, f.index(start, 1));
        QCOMPARE(selected, selectedBefore);
        return;
    }
    QCOMPARE(current, f.index(to, 1));
    QModelIndexList section = {f.index(to, 0), f.index(to, 1), f.index(to, 2)};
    std::sort(selected.begin(), selected.end());
    std::sort(section.begin(), section.end());
    QCOMPARE(selected, section);
}

void TestTableView::copyRowAndColumn()
{
    TableView table;
    table.setCount(3, 3);
    auto* left = new TableViewItem(&table, QStringLiteral("L"));
    left->setFlags(Qt::ItemIsEnabled);
    table.setItem(0, 0, left);
    table.setItem(0, 2, new TableViewItem(&table, QStringLiteral("R")));
    table.setItem(1, 1, new TableViewItem(&table, QStringLiteral("old")));

    table.copyRow(0, 1);
    TableViewItem* copy = table.item(1, 0);
    QVERIFY(copy && copy != left);
    QCOMPARE(copy->text(), QStringLiteral("L"));
    QCOMPARE(copy->flags(), Qt::ItemFlags(Qt::ItemIsEnabled));
    QCOMPARE(copy->parent(), nullptr);
    QCOMPARE(table.QTableWidget::item(1, 1), nullptr); // the empty middle empties the target
    QCOMPARE(table.item(1, 2)->text(), QStringLiteral("R"));
    QCOMPARE(table.item(0, 0), left); // the source stays

    // A plain item counts as empty; a target outside the table is left alone.
    table.QTableWidget::setItem(0, 1, new QTableWidgetItem(QStringLiteral("plain")));
    table.setItem(2, 1, new TableViewItem(&table, QStringLiteral("gone")));
    table.copyRow(0, 2);
    QCOMPARE(table.QTableWidget::item(2, 1), nullptr);
    table.copyRow(0, 3);
    table.copyRow(0, -1);
    QCOMPARE(table.rowCount(), 3);

    table.copyColumn(2, 0);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(table.item(row, 0)->text(), QStringLiteral("R"));
    table.copyColumn(1, 9);
    QCOMPARE(table.QTableWidget::columnCount(), 3);
}

void TestTableView::selectedText_data()
{
    QTest::addColumn<QList<Cell>>("cells"); // selected one by one, in this order
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing") << QList<Cell>() << QString();
    QTest::newRow("one cell") << QList<Cell>{{2, 2}} << "i";
    QTest::newRow("block") << QList<Cell>{{0, 0}, {0, 1}, {1, 0}, {1, 1}} << "a\tb\nd\te";
    QTest::newRow("block off the left edge")
        << QList<Cell>{{0, 1}, {0, 2}, {1, 1}, {1, 2}} << "b\tc\ne\tf";
    QTest::newRow("second row starts right of the first")
        << QList<Cell>{{0, 0}, {1, 1}} << "a\n\te";
    QTest::newRow("Qt's order, not sorted") << QList<Cell>{{1, 1}, {0, 0}} << "e\na";
    QTest::newRow("empty cell skipped") << QList<Cell>{{2, 0}, {2, 1}, {2, 2}} << "g\ti";
}

void TestTableView::selectedText()
{
    QFETCH(QList<Cell>, cells);
    QFETCH(QString, text);

    TableView table;
    table.setCount(3, 3);
    const QString letters = QStringLiteral("abcdefg?i");
    for (int i = 0; i < 9; ++i) {
        if (letters.at(i) != QLatin1Char('?'))
            table.setItem(i / 3, i % 3, new TableViewItem(&table, QString(letters.at(i))));
    }
    for (const Cell& cell : cells)
        table.select(cell.first, cell.second, true);
    QCOMPARE(table.getSelectedText(), text);

    // A block selected in one go reads the same as cell by cell.
    if (text == QLatin1String("a\tb\nd\te")) {
        table.clearSelection();
        table.selectionModel()->select(
            QItemSelection(table.model()->index(0, 0), table.model()->index(1, 1)),
            QItemSelectionModel::Select);
        QCOMPARE(table.getSelectedText(), text);
    }
}

void TestTableView::selection()
{
    TableView table;
    table.setCount(3, 3);
    auto selected = [&table] {
        QList<Cell> cells;
        for (const QModelIndex& index : table.selectionModel()->selectedIndexes())
            cells << Cell(index.row(), index.column());
        std::sort(cells.begin(), cells.end());
        return cells;
    };

    table.select(0, 0);
    table.select(1, 1, true);
    QCOMPARE(selected(), (QList<Cell>{{0, 0}, {1, 1}}));
    table.select(2, 2);
    QCOMPARE(selected(), (QList<Cell>{{2, 2}}));
    table.selectRow(0, true);
    QCOMPARE(selected(), (QList<Cell>{{0, 0}, {0, 1}, {0, 2}, {2, 2}}));
    table.selectRow(1);
    QCOMPARE(selected(), (QList<Cell>{{1, 0}, {1, 1}, {1, 2}}));
    table.selectColumn(2, true);
    QCOMPARE(selected(), (QList<Cell>{{0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 2}}));
    table.selectColumn(0);
    QCOMPARE(selected(), (QList<Cell>{{0, 0}, {1, 0}, {2, 0}}));
    table.clearSelection();
    QCOMPARE(selected(), QList<Cell>());

    // Out of the table nothing is selected, and nothing breaks.
    table.select(7, 1);
    table.selectRow(-3, true);
    table.selectColumn(9, true);
    QCOMPARE(selected(), QList<Cell>());

    // The selected cells as script objects, null for a plain item.
    auto* scripted = new TableViewItem(&table, QStringLiteral("s"));
    table.setItem(0, 0, scripted);
    table.QTableWidget::setItem(0, 1, new QTableWidgetItem(QStringLiteral("p")));
    table.selectRow(0);
    QList<QObject*> objects = table.getSelectedItems();
    QCOMPARE(objects.size(), 2);
    QVERIFY(objects.contains(scripted));
    QVERIFY(objects.contains(nullptr));
}

void TestTableView::itemsOfEitherKind()
{
    TableView table;
    table.setCount(2, 2);
    auto* plain = new QTableWidgetItem(QStringLiteral("plain"));
    table.QTableWidget::setItem(0, 0, plain);
    auto* scripted = new TableViewItem(&table, QStringLiteral("scripted"));
    table.setItem(0, 1, scripted);

    QCOMPARE(table.item(1, 1), nullptr); // empty
    QCOMPARE(table.item(0, 0), nullptr); // plain
    QCOMPARE(table.item(0, 1), scripted);
    QCOMPARE(table.item(5, 5), nullptr);

    // Taking a plain item answers null but takes it all the same.
    QCOMPARE(table.takeItem(0, 0), nullptr);
    QCOMPARE(table.QTableWidget::item(0, 0), nullptr);
    delete plain;
    QCOMPARE(table.takeItem(0, 1), scripted);
    QCOMPARE(table.QTableWidget::item(0, 1), nullptr);
    table.setItem(1, 0, scripted);
    QCOMPARE(table.item(1, 0), scripted);
    table.setItem(1, 0,
                  static_cast<TableViewItem*>(nullptr)); // empties the cell, deleting the item
    QCOMPARE(table.QTableWidget::item(1, 0), nullptr);

    auto* widget = new QLabel;
    table.setCellWidget(1, 1, widget);
    QCOMPARE(table.cellWidget(1, 1), widget);
    QPointer<QLabel> watch(widget);
    table.removeCellWidget(1, 1);
    QCOMPARE(table.cellWidget(1, 1), nullptr);
    QTRY_VERIFY(!watch);
}

void TestTableView::itemLivesAsObjectAndCell()
{
    TableView table;
    table.setCount(1, 2);
    auto* owner = new QObject;
    auto* item = new TableViewItem(owner, QIcon(), QStringLiteral("t"));
    QCOMPARE(item->type(), int(QTableWidgetItem::Type));
    QCOMPARE(TableViewItem(owner, 1001).type(), 1001);
    table.setItem(0, 0, item);

    // Deleted as an object (its parent goes), it leaves the table.
    QSignalSpy destroyed(item, &QObject::destroyed);
    delete owner;
    QCOMPARE(destroyed.count(), 1);
    QCOMPARE(table.QTableWidget::item(0, 0), nullptr);

    // Deleted as a cell (the table goes), it leaves its parent.
    QObject parent;
    {
        TableView other;
        other.setCount(1, 1);
        other.setItem(0, 0, new TableViewItem(&parent, QStringLiteral("c")));
        QCOMPARE(parent.children().size(), 1);
    }
    QCOMPARE(parent.children().size(), 0);
}

void TestTableView::defaultSectionSize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");

    QTest::newRow("px as it stands") << "80px" << 80;
    QTest::newRow("pt converted") << "12pt" << 16;
    QTest::newRow("no unit is pt") << "30" << 40;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("minus one passed on") << "-1" << -1;
    QTest::newRow("negative pt not converted") << "-30pt" << -30;
    QTest::newRow("no number") << "wide" << 0;
}

void TestTableView::defaultSectionSize()
{
    QFETCH(QString, text);
    QFETCH(int, size);
    QCOMPARE(::defaultSectionSize(text), size);

    // The headers take it (Qt raises sizes below a header's minimum).
    TableView table;
    QHeaderView* columns = table.QTableView::horizontalHeader();
    QHeaderView* rows = table.QTableView::verticalHeader();
    if (size >= columns->minimumSectionSize()) {
        table.setDefaultColumnWidth(text);
        QCOMPARE(columns->defaultSectionSize(), size);
    }
    if (size >= rows->minimumSectionSize()) {
        table.setDefaultRowHeight(text);
        QCOMPARE(rows->defaultSectionSize(), size);
    }
}

void TestTableView::sizes()
{
    TableView table;
    table.setCount(2, 3);
    table.setColumnWidth(QStringLiteral("120"));
    for (int column = 0; column < 3; ++column)
        QCOMPARE(table.columnWidth(column), 160);
    QCOMPARE(table.columnWidth(), 480);

    const int headerDefault = table.QTableView::horizontalHeader()->defaultSectionSize();
    table.setColumnCount(4); // added later: the header's default
    QCOMPARE(table.columnWidth(3), headerDefault);

    table.setColumnPadding(QStringLiteral("10px"));
    QCOMPARE(table.columnWidth(0), 170);
    QCOMPARE(table.columnWidth(3), headerDefault + 10);

    table.setColumnWidth(1, QStringLiteral("50px"));
    QCOMPARE(table.columnWidth(1), 50);
    table.setRowHeight(QStringLiteral("30px"));
    QCOMPARE(table.rowHeight(0), 30);
    QCOMPARE(table.rowHeight(1), 30);
    table.setRowHeight(1, QStringLiteral("15"));
    QCOMPARE(table.rowHeight(1), 20);

    // The cell-size rule converts on the table's own screen.
    testsupport::ScopedDpi scoped(144);
    table.setColumnWidth(2, QStringLiteral("20pt"));
    QCOMPARE(table.columnWidth(2), 40);
}

void TestTableView::sectionIndicesAreChecked()
{
    TableView table;
    table.setCount(3, 3);
    QHeaderView* columns = table.QTableView::horizontalHeader();
    QHeaderView* rows = table.QTableView::verticalHeader();

    table.setFixedColumnWidth();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(columns->sectionResizeMode(i), QHeaderView::Fixed);
    table.setFixedColumnWidth(2, false);
    QCOMPARE(columns->sectionResizeMode(2), QHeaderView::Interactive);
    QCOMPARE(columns->sectionResizeMode(1), QHeaderView::Fixed);
    table.setFixedRowHeight(1);
    QCOMPARE(rows->sectionResizeMode(1), QHeaderView::Fixed);
    QCOMPARE(rows->sectionResizeMode(0), QHeaderView::Interactive);
    table.setHSectionResizeMode(0, QHeaderView::Stretch);
    QCOMPARE(columns->sectionResizeMode(0), QHeaderView::Stretch);

    // Indices outside the table change nothing (Qt would write past its
    // section arrays).
    for (const int bad : {-2, 3, 99, -99}) {
        table.setFixedColumnWidth(bad, false);
        table.setFixedRowHeight(bad);
        table.setHSectionResizeMode(bad, QHeaderView::ResizeToContents);
        table.setVSectionResizeMode(bad, QHeaderView::Stretch);
        table.setColumnWidth(bad, QStringLiteral("10px"));
        table.setRowHeight(bad, QStringLiteral("10px"));
        QCOMPARE(table.columnWidth(bad), 0);
        QCOMPARE(table.rowHeight(bad), 0);
    }
    QCOMPARE(columns->count(), 3);
    QCOMPARE(rows->count(), 3);
    QCOMPARE(columns->sectionResizeMode(0), QHeaderView::Stretch);
    QCOMPARE(columns->sectionResizeMode(1), QHeaderView::Fixed);
    QCOMPARE(columns->sectionResizeMode(2), QHeaderView::Interactive);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(rows->sectionResizeMode(i),
                 i == 1 ? QHeaderView::Fixed : QHeaderView::Interactive);
}

QObject* createTableViewTest()
{
    return new TestTableView;
}

#include "tst_tableview.moc"
