#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QTableWidgetItem>

// A table cell that scripts can hold: an object and a QTableWidgetItem at
// once. The table that shows it owns the item part as Qt's views own their
// items; the object parent is whatever the creator passed.
class TableViewItem final : public QObject, public QTableWidgetItem
{
    Q_OBJECT

public:
    // A parentless object with a copy of the other's data and flags.
    Q_INVOKABLE TableViewItem(const TableViewItem& item);
    Q_INVOKABLE explicit TableViewItem(QObject* parent, int type = QTableWidgetItem::Type);
    Q_INVOKABLE TableViewItem(QObject* parent, const QString& text,
                              int type = QTableWidgetItem::Type);
    Q_INVOKABLE TableViewItem(QObject* parent, const QIcon& icon, const QString& text,
                              int type = QTableWidgetItem::Type);
    ~TableViewItem() override;

    TableViewItem& operator=(const TableViewItem&) = delete;
};

// The cell item as a TableViewItem, or null for a plain item or none.
TableViewItem* asTableViewItem(QTableWidgetItem* item);
