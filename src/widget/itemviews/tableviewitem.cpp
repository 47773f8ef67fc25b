#include "widget/itemviews/tableviewitem.h"

// The object part comes first and without a parent, so that the parent only
// learns of the item once it is whole.
TableViewItem::TableViewItem(const TableViewItem& item) : QObject(nullptr), QTableWidgetItem(item)
{}

TableViewItem::TableViewItem(QObject* parent, int type) : QObject(nullptr), QTableWidgetItem(type)
{
    setParent(parent);
}

TableViewItem::TableViewItem(QObject* parent, const QString& text, int type)
    : QObject(nullptr), QTableWidgetItem(text, type)
{
    setParent(parent);
}

TableViewItem::TableViewItem(QObject* parent, const QIcon& icon, const QString& text, int type)
    : QObject(nullptr), QTableWidgetItem(icon, text, type)
{
    setParent(parent);
}

TableViewItem::~TableViewItem() = default;

TableViewItem* asTableViewItem(QTableWidgetItem* item)
{
    return dynamic_cast<TableViewItem*>(item);
}
