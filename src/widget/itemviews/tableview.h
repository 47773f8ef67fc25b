#pragma once

#include "view/bridges.h"

#include <QHeaderView>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

class TableViewItem;

Q_DECLARE_METATYPE(QTableWidgetItem*)

// The table of the toolkit: cells are TableViewItem objects, column widths
// and row heights are size texts in pt or px. Section indices coming from
// scripts are checked here before Qt sees them: Qt's headers index their
// arrays with them unchecked.
class TableView final : public _TableView
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TableView(QWidget* parent = nullptr);

    // Qt's forms, hidden by the slots of the same names.
    using QTableView::scrollTo;
    using QTableWidget::setItem;

public Q_SLOTS:
    void hideHorizontalHeader();
    void hideVerticalHeader();
    void hideHeader();
    void setCount(int row, int column);
    void setRowCount(int row) { QTableWidget::setRowCount(row); }
    QHeaderView* horizontalHeader() const;
    QHeaderView* verticalHeader() const;
    void setHorizontalHeader(QHeaderView* header) { QTableView::setHorizontalHeader(header); }
    void setVerticalHeader(QHeaderView* header) { QTableView::setVerticalHeader(header); }
    void setColumnCount(int column) { QTableWidget::setColumnCount(column); }
    // Fixed when on, interactive when off; column -1 means every column.
    void setFixedColumnWidth(int column = -1, bool on = true);
    void setFixedRowHeight(int row = -1, bool on = true);
    void setHSectionResizeMode(QHeaderView::ResizeMode mode);
    void setHSectionResizeMode(int logicalIndex, QHeaderView::ResizeMode mode);
    void setVSectionResizeMode(QHeaderView::ResizeMode mode);
    void setVSectionResizeMode(int logicalIndex, QHeaderView::ResizeMode mode);
    // Selected cells in Qt's order: a row's cells joined by tabs, rows by
    // line breaks.
    QString getSelectedText() const;
    void setSpan(int row, int column, int rowSpan, int columnSpan);
    int rowSpan(int row, int column) const { return QTableView::rowSpan(row, column); }
    int columnSpan(int row, int column) const { return QTableView::columnSpan(row, column); }
    void clearSpans() { QTableView::clearSpans(); }
    QWidget* cellWidget(int row, int column) const;
    void setCellWidget(int row, int column, QWidget* widget);
    void removeCellWidget(int row, int column);
    void setVerticalHeaderLabels(const QStringList& labels);
    void setHorizontalHeaderLabels(const QStringList& labels);
    TableViewItem* item(int row, int column) const;
    void setItem(int row, int column, TableViewItem* newItem);
    TableViewItem* takeItem(int row, int column);
    int currentRow() const { return QTableWidget::currentRow(); }
    int currentColumn() const { return QTableWidget::currentColumn(); }
    // The widths of all columns added up.
    int columnWidth() const;
    void copyRow(int from, int to);
    void copyColumn(int from, int to);
    // Moves a row or column with everything in its cells (items of any kind,
    // cell widgets), then selects it and keeps the current cell on it.
    void moveRow(int from, int to);
    void moveColumn(int from, int to);
    QList<QTableWidgetItem*> selectedItems() const { return QTableWidget::selectedItems(); }
    QList<QObject*> getSelectedItems() const;
    void setColumnPadding(const QString& string);
    void setColumnWidth(int column, const QString& string);
    int columnWidth(int column) const;
    void setRowHeight(int row, const QString& string);
    void setRowHeight(const QString& string);
    void setColumnWidth(const QString& string);
    void setDefaultRowHeight(const QString& string);
    void setDefaultColumnWidth(const QString& string);
    void setDefaultAlignment(Qt::Alignment alignment);
    void setDefaultHAlignment(Qt::Alignment alignment);
    void setDefaultVAlignment(Qt::Alignment alignment);
    int rowHeight(int row) const;
    int columnAt(int x) const { return QTableView::columnAt(x); }
    int rowAt(int y) const { return QTableView::rowAt(y); }
    void selectRow(int row, bool add = false);
    void scrollTo(int row, int column);
    void selectColumn(int column, bool add = false);
    void select(int row, int column, bool add = false);
    void clearSelection() { QAbstractItemView::clearSelection(); }

private:
    // A size text in px on this table's screen.
    int cellSize(const QString& string) const;
    bool isRow(int row) const { return row >= 0 && row < QTableWidget::rowCount(); }
    bool isColumn(int column) const { return column >= 0 && column < QTableWidget::columnCount(); }
    // Takes a cell's item and widget out without deleting either.
    QTableWidgetItem* takeCellItem(int row, int column);
    QWidget* takeCellWidget(int row, int column);
    void moveSection(Qt::Orientation orientation, int from, int to);
    void copySection(Qt::Orientation orientation, int from, int to);
};

// A size text in px for a header's default: pt above 0 converted on the
// primary screen, anything else (px, 0, -1) as it stands.
int defaultSectionSize(const QString& string);
