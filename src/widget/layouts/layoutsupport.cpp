#include "widget/layouts/layoutsupport.h"

#include "view/autosize.h"

#include <QLayout>
#include <QLayoutItem>
#include <QMetaType>
#include <QWidget>

int layoutMargin(int value, AutoType type)
{
    return sizeInPixels({type, value});
}

int layoutMargin(const QString& size)
{
    return sizeInPixels(AutoSize(size));
}

int scaledLayoutMargin(int value)
{
    return convertUnit(value, pt, px);
}

QObject* layoutChildAt(const QLayout* layout, int index)
{
    QLayoutItem* item = layout->itemAt(index);
    if (!item)
        return nullptr;
    if (QWidget* widget = item->widget())
        return widget;
    return item->layout();
}

void emptyLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* sub = item->layout()) {
            emptyLayout(sub);
            // The item is the sub-layout: deleting it below deletes the layout.
        }
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

void removeAllLayoutWidgets(QLayout* layout, bool update)
{
    while (QLayoutItem* item = layout->itemAt(0)) {
        if (QWidget* widget = item->widget())
            widget->close();
        delete layout->takeAt(0);
    }
    if (update)
        layout->invalidate();
}

void registerLayoutMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<QWidget*>("QWidget*");
        qRegisterMetaType<QLayout*>("QLayout*");
        return true;
    }();
    Q_UNUSED(registered)
}
