#include "widget/itemviews/tableviewitem.h"

#include "core/data/fileutil.h"

#include <QBrush>
#include <QFont>

namespace {

QTableWidgetItem copyOrEmpty(const TableViewItem* item)
{
    return item ? QTableWidgetItem(*item) : QTableWidgetItem(QTableWidgetItem::Type);
}

} // namespace

// The object part comes first and without a parent, so that the parent only
// learns of the item once it is whole.
TableViewItem::TableViewItem(const TableViewItem& item) : QObject(nullptr), QTableWidgetItem(item)
{}

TableViewItem::TableViewItem(QObject* parent, int type) : QObject(nullptr), QTableWidgetItem(type)
{
    setParent(parent);
}

TableViewItem::TableViewItem(QObject* parent)
    : QObject(nullptr), QTableWidgetItem(copyOrEmpty(qobject_cast<TableViewItem*>(parent)))
{
    if (!qobject_cast<TableViewItem*>(parent))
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

void TableViewItem::setEditable(bool on)
{
    setFlags(on ? flags() | Qt::ItemIsEditable : flags() & ~Qt::ItemIsEditable);
}

void TableViewItem::setCheckState(int state)
{
    if (state >= Qt::Unchecked && state <= Qt::Checked)
        QTableWidgetItem::setCheckState(Qt::CheckState(state));
}

void TableViewItem::setItalic(bool on)
{
    QFont f = font();
    f.setItalic(on);
    setFont(f);
}

void TableViewItem::setWeight(int weight)
{
    QFont f = font();
    // QFont's scale runs from 0 to 99.
    f.setWeight(qBound(0, weight, 99));
    setFont(f);
}

void TableViewItem::setForegroundColor(const QString& color)
{
    setForeground(QBrush(parseColor(color)));
}

void TableViewItem::setForegroundColor(uint color)
{
    setForeground(QBrush(parseColor(color)));
}

void TableViewItem::setBackgroundColor(const QString& color)
{
    setBackground(QBrush(parseColor(color)));
}

void TableViewItem::setBackgroundColor(uint color)
{
    setBackground(QBrush(parseColor(color)));
}

TableViewItem* asTableViewItem(QTableWidgetItem* item)
{
    return dynamic_cast<TableViewItem*>(item);
}
