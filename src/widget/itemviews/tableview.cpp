#include "widget/itemviews/tableview.h"

#include "core/style/units.h"
#include "view/autosize.h"
#include "view/scriptownership.h"
#include "widget/itemviews/tableviewitem.h"
#include "widget/style/commonstyle_p.h"

#include <QAbstractItemDelegate>
#include <QScrollBar>
#include <QVector>

namespace {

void setResizeMode(QHeaderView* header, int section, QHeaderView::ResizeMode mode)
{
    if (section == -1)
        header->setSectionResizeMode(mode);
    else if (section >= 0 && section < header->count())
        header->setSectionResizeMode(section, mode);
}

// A date and time: the widest of the short values tables commonly hold.
const QString kWideValue = QStringLiteral("0000-00-00 00:00:00");
constexpr int kCellRoom = 16; // the delegate's text margins and some air

} // namespace

int defaultSectionSize(const QString& string)
{
    return sizeInPixels(AutoSize(string));
}

TableView::TableView(QWidget* parent) : _TableView(parent)
{
    setAlternatingRowColors(true);
    setObjectName(QStringLiteral("TableView"));
    useCommonStyle(this, QTableWidget::verticalScrollBar());
    useCommonStyle(this, QTableWidget::horizontalScrollBar());
    QTableView::verticalHeader()->setDefaultSectionSize(convertUnit(8, pt, px, this));
    // Qt's default columns are too narrow for a date and time.
    QHeaderView* columns = QTableView::horizontalHeader();
    columns->setDefaultSectionSize(qMax(columns->defaultSectionSize(),
                                        fontMetrics().horizontalAdvance(kWideValue) + kCellRoom));
}

void TableView::hideHorizontalHeader()
{
    QTableView::horizontalHeader()->hide();
}

void TableView::hideVerticalHeader()
{
    QTableView::verticalHeader()->hide();
}

void TableView::hideHeader()
{
    hideHorizontalHeader();
    hideVerticalHeader();
}

void TableView::setCount(int row, int column)
{
    QTableWidget::setRowCount(row);
    QTableWidget::setColumnCount(column);
}

QHeaderView* TableView::horizontalHeader() const
{
    return ownedByProgram(QTableView::horizontalHeader());
}

QHeaderView* TableView::verticalHeader() const
{
    return ownedByProgram(QTableView::verticalHeader());
}

void TableView::setFixedColumnWidth(int column, bool on)
{
    setResizeMode(QTableView::horizontalHeader(), column,
                  on ? QHeaderView::Fixed : QHeaderView::Interactive);
}

void TableView::setFixedRowHeight(int row, bool on)
{
    setResizeMode(QTableView::verticalHeader(), row,
                  on ? QHeaderView::Fixed : QHeaderView::Interactive);
}

void TableView::setHSectionResizeMode(QHeaderView::ResizeMode mode)
{
    QTableView::horizontalHeader()->setSectionResizeMode(mode);
}

void TableView::setHSectionResizeMode(int logicalIndex, QHeaderView::ResizeMode mode)
{
    if (isColumn(logicalIndex))
        QTableView::horizontalHeader()->setSectionResizeMode(logicalIndex, mode);
}

void TableView::setVSectionResizeMode(QHeaderView::ResizeMode mode)
{
    QTableView::verticalHeader()->setSectionResizeMode(mode);
}

void TableView::setVSectionResizeMode(int logicalIndex, QHeaderView::ResizeMode mode)
{
    if (isRow(logicalIndex))
        QTableView::verticalHeader()->setSectionResizeMode(logicalIndex, mode);
}

QString TableView::getSelectedText() const
{
    QString text;
    int previousRow = -1;
    int leftmost = 65535;
    for (const QTableWidgetItem* cell : QTableWidget::selectedItems()) {
        leftmost = qMin(leftmost, cell->column());
        if (previousRow >= 0 && previousRow != cell->row())
            text += QLatin1Char('\n');
        if (cell->column() > leftmost)
            text += QLatin1Char('\t');
        text += cell->text();
        previousRow = cell->row();
    }
    return text;
}

void TableView::setSpan(int row, int column, int rowSpan, int columnSpan)
{
    QTableView::setSpan(row, column, rowSpan, columnSpan);
}

QWidget* TableView::cellWidget(int row, int column) const
{
    return ownedByProgram(QTableWidget::cellWidget(row, column));
}

void TableView::setCellWidget(int row, int column, QWidget* widget)
{
    QTableWidget::setCellWidget(row, column, widget);
}

void TableView::removeCellWidget(int row, int column)
{
    QTableWidget::setCellWidget(row, column, nullptr);
}

void TableView::setVerticalHeaderLabels(const QStringList& labels)
{
    QTableWidget::setVerticalHeaderLabels(labels);
}

void TableView::setHorizontalHeaderLabels(const QStringList& labels)
{
    QTableWidget::setHorizontalHeaderLabels(labels);
}

TableViewItem* TableView::item(int row, int column) const
{
    return ownedByProgram(asTableViewItem(QTableWidget::item(row, column)));
}

void TableView::setItem(int row, int column, TableViewItem* newItem)
{
    // Once in the table the cell belongs to it, not to a script's collector.
    keepFromScripts(newItem);
    QTableWidget::setItem(row, column, newItem);
}

TableViewItem* TableView::takeItem(int row, int column)
{
    // Out of the table the cell is the script's again: kept for the program
    // it would never be deleted once the script drops it.
    TableViewItem* taken = asTableViewItem(QTableWidget::takeItem(row, column));
    releaseToScripts(taken);
    return taken;
}

int TableView::columnWidth() const
{
    int sum = 0;
    for (int column = 0; column < QTableWidget::columnCount(); ++column)
        sum += QTableView::columnWidth(column);
    return sum;
}

void TableView::copyRow(int from, int to)
{
    copySection(Qt::Vertical, from, to);
}

void TableView::copyColumn(int from, int to)
{
    copySection(Qt::Horizontal, from, to);
}

void TableView::copySection(Qt::Orientation orientation, int from, int to)
{
    const bool rows = orientation == Qt::Vertical;
    // Qt drops an item set outside the table without deleting it.
    if (!(rows ? isRow(to) : isColumn(to)))
        return;
    const int across = rows ? QTableWidget::columnCount() : QTableWidget::rowCount();
    for (int i = 0; i < across; ++i) {
        const int sourceRow = rows ? from : i;
        const int sourceColumn = rows ? i : from;
        const int row = rows ? to : i;
        const int column = rows ? i : to;
        TableViewItem* source = asTableViewItem(QTableWidget::item(sourceRow, sourceColumn));
        if (source)
            QTableWidget::setItem(row, column, new TableViewItem(*source));
        else
            delete QTableWidget::takeItem(row, column);
    }
}

void TableView::moveRow(int from, int to)
{
    moveSection(Qt::Vertical, from, to);
}

void TableView::moveColumn(int from, int to)
{
    moveSection(Qt::Horizontal, from, to);
}

QTableWidgetItem* TableView::takeCellItem(int row, int column)
{
    return QTableWidget::takeItem(row, column);
}

QWidget* TableView::takeCellWidget(int row, int column)
{
    const QModelIndex index = model()->index(row, column);
    QWidget* widget = indexWidget(index);
    if (!widget)
        return nullptr;
    // WORKAROUND: Qt offers no way to take a cell widget out of the view
    // without deleting it. The view forgets it as it forgets a widget that
    // was destroyed, and the delegate's filter goes as setIndexWidget put it.
    widget->removeEventFilter(itemDelegate(index));
    editorDestroyed(widget);
    return widget;
}

void TableView::moveSection(Qt::Orientation orientation, int from, int to)
{
    const bool rows = orientation == Qt::Vertical;
    const int count = rows ? QTableWidget::rowCount() : QTableWidget::columnCount();
    if (from == to || from < 0 || to < 0 || from >= count || to >= count)
        return;

    // The current cell's place along the moved section stays as it is.
    const QTableWidgetItem* current = currentItem();
    const int keep = rows ? (current ? current->column() : QTableWidget::currentColumn())
                          : (current ? current->row() : QTableWidget::currentRow());

    // Everything the section holds is taken out whole (items of any kind, the
    // cell widgets, the header item) and put back at its new place.
    const int across = rows ? QTableWidget::columnCount() : QTableWidget::rowCount();
    QVector<QTableWidgetItem*> cells(across);
    QVector<QWidget*> widgets(across);
    for (int i = 0; i < across; ++i) {
        const int row = rows ? from : i;
        const int column = rows ? i : from;
        widgets[i] = takeCellWidget(row, column);
        cells[i] = takeCellItem(row, column);
    }
    QTableWidgetItem* header = rows ? takeVerticalHeaderItem(from) : takeHorizontalHeaderItem(from);

    if (rows) {
        QTableWidget::removeRow(from);
        QTableWidget::insertRow(to);
    } else {
        QTableWidget::removeColumn(from);
        QTableWidget::insertColumn(to);
    }
    for (int i = 0; i < across; ++i) {
        const int row = rows ? to : i;
        const int column = rows ? i : to;
        if (cells[i])
            QTableWidget::setItem(row, column, cells[i]);
        if (widgets[i])
            QTableWidget::setCellWidget(row, column, widgets[i]);
    }
    if (header) {
        if (rows)
            setVerticalHeaderItem(to, header);
        else
            setHorizontalHeaderItem(to, header);
    }

    // Qt's setCurrentCell would clear the selection just made; only the
    // current cell moves.
    if (rows) {
        QTableView::selectRow(to);
        setCurrentCell(to, keep, QItemSelectionModel::NoUpdate);
    } else {
        QTableView::selectColumn(to);
        setCurrentCell(keep, to, QItemSelectionModel::NoUpdate);
    }
}

QList<QObject*> TableView::getSelectedItems() const
{
    QList<QObject*> objects;
    for (QTableWidgetItem* cell : QTableWidget::selectedItems())
        objects << asTableViewItem(cell);
    return ownedByProgram(objects);
}

int TableView::cellSize(const QString& string) const
{
    const AutoSize size(string);
    return convertUnit(size.value, size.unit, px, const_cast<TableView*>(this));
}

void TableView::setColumnPadding(const QString& string)
{
    const int padding = cellSize(string);
    for (int column = 0; column < QTableWidget::columnCount(); ++column)
        QTableView::setColumnWidth(column, QTableView::columnWidth(column) + padding);
}

void TableView::setColumnWidth(int column, const QString& string)
{
    if (isColumn(column))
        QTableView::setColumnWidth(column, cellSize(string));
}

int TableView::columnWidth(int column) const
{
    return isColumn(column) ? QTableView::columnWidth(column) : 0;
}

void TableView::setRowHeight(int row, const QString& string)
{
    if (isRow(row))
        QTableView::setRowHeight(row, cellSize(string));
}

void TableView::setRowHeight(const QString& string)
{
    const int height = cellSize(string);
    for (int row = 0; row < QTableWidget::rowCount(); ++row)
        QTableView::setRowHeight(row, height);
}

void TableView::setColumnWidth(const QString& string)
{
    const int width = cellSize(string);
    for (int column = 0; column < QTableWidget::columnCount(); ++column)
        QTableView::setColumnWidth(column, width);
}

void TableView::setDefaultRowHeight(const QString& string)
{
    QTableView::verticalHeader()->setDefaultSectionSize(defaultSectionSize(string));
}

void TableView::setDefaultColumnWidth(const QString& string)
{
    QTableView::horizontalHeader()->setDefaultSectionSize(defaultSectionSize(string));
}

void TableView::setDefaultAlignment(Qt::Alignment alignment)
{
    setDefaultHAlignment(alignment);
}

void TableView::setDefaultHAlignment(Qt::Alignment alignment)
{
    QTableView::horizontalHeader()->setDefaultAlignment(alignment);
}

void TableView::setDefaultVAlignment(Qt::Alignment alignment)
{
    QTableView::verticalHeader()->setDefaultAlignment(alignment);
}

int TableView::rowHeight(int row) const
{
    return isRow(row) ? QTableView::rowHeight(row) : 0;
}

void TableView::selectRow(int row, bool add)
{
    if (!add) {
        QTableView::selectRow(row);
        return;
    }
    for (int column = 0; column < QTableWidget::columnCount(); ++column)
        selectionModel()->select(model()->index(row, column), QItemSelectionModel::Select);
}

void TableView::scrollTo(int row, int column)
{
    QTableView::scrollTo(model()->index(row, column), QAbstractItemView::EnsureVisible);
}

void TableView::selectColumn(int column, bool add)
{
    if (!add) {
        QTableView::selectColumn(column);
        return;
    }
    for (int row = 0; row < QTableWidget::rowCount(); ++row)
        selectionModel()->select(model()->index(row, column), QItemSelectionModel::Select);
}

void TableView::select(int row, int column, bool add)
{
    if (!add)
        QAbstractItemView::clearSelection();
    selectionModel()->select(model()->index(row, column), QItemSelectionModel::Select);
}
