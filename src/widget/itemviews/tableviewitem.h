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
    Q_INVOKABLE TableViewItem(QObject* parent, int type);
    // A TableViewItem passed alone is copied as above (a script's copy: it
    // passes the object); any other object becomes the parent of an empty
    // cell.
    Q_INVOKABLE explicit TableViewItem(QObject* parent);
    Q_INVOKABLE TableViewItem(QObject* parent, const QString& text,
                              int type = QTableWidgetItem::Type);
    Q_INVOKABLE TableViewItem(QObject* parent, const QIcon& icon, const QString& text,
                              int type = QTableWidgetItem::Type);
    ~TableViewItem() override;

    TableViewItem& operator=(const TableViewItem&) = delete;

public Q_SLOTS:
    void setText(const QString& text) { QTableWidgetItem::setText(text); }
    QString text() const { return QTableWidgetItem::text(); }
    void setToolTip(const QString& toolTip) { QTableWidgetItem::setToolTip(toolTip); }
    QString toolTip() const { return QTableWidgetItem::toolTip(); }
    void setTextAlignment(int alignment) { QTableWidgetItem::setTextAlignment(alignment); }
    int textAlignment() const { return QTableWidgetItem::textAlignment(); }
    void setFlags(Qt::ItemFlags flags) { QTableWidgetItem::setFlags(flags); }
    int getFlags() const { return int(flags()); }
    // Only Qt::ItemIsEditable changes.
    void setEditable(bool on);
    // A Qt::CheckState number; any other number is ignored (a script's
    // number would not be a valid enumeration value).
    void setCheckState(int state);
    // The font's other properties stay.
    void setItalic(bool on);
    void setWeight(int weight);
    // Colours as numbers or hex texts, read as parseColor reads them.
    void setForegroundColor(const QString& color);
    void setForegroundColor(uint color);
    void setBackgroundColor(const QString& color);
    void setBackgroundColor(uint color);
    void setSelected(bool on) { QTableWidgetItem::setSelected(on); }
    bool isSelected() const { return QTableWidgetItem::isSelected(); }
    // -1 outside a table.
    int row() const { return QTableWidgetItem::row(); }
    int column() const { return QTableWidgetItem::column(); }
    void setParent(QObject* parent) { QObject::setParent(parent); }
};

// The cell item as a TableViewItem, or null for a plain item or none.
TableViewItem* asTableViewItem(QTableWidgetItem* item);
