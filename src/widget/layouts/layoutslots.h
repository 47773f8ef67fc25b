// Slot sets shared by the layout classes. They are part of the script
// interface, in this order, and moc needs them inside each class body, so
// they are macros. No include guard: each layout header includes this file
// first and widget/layouts/layoutslotsend.h last, so they never reach its includers.

#include "widget/layouts/layoutsupport.h"

#include <QList>
#include <QObject>
#include <QString>

// findSubViews / findSubView, with their default forms.
#define BRIMLET_LAYOUT_FIND_SLOTS                                                                  \
    QList<QObject*> findSubViews(const QString& aName = QString(),                                 \
                                 Qt::FindChildOptions options = Qt::FindChildrenRecursively) const \
    {                                                                                              \
        return findChildren<QObject*>(aName, options);                                             \
    }                                                                                              \
    QObject* findSubView(const QString& aName = QString(),                                         \
                         Qt::FindChildOptions options = Qt::FindChildrenRecursively) const         \
    {                                                                                              \
        return findChild<QObject*>(aName, options);                                                \
    }

// spacing() as the Qt class answers it, margin() the left margin in px.
#define BRIMLET_LAYOUT_SPACING_SLOTS(Base)                                                         \
    int spacing() const                                                                            \
    {                                                                                              \
        return Base::spacing();                                                                    \
    }                                                                                              \
    int margin() const                                                                             \
    {                                                                                              \
        return contentsMargins().left();                                                           \
    }

#define BRIMLET_LAYOUT_MARGIN_STRING_SLOT                                                          \
    void setMargins(const QString& margin)                                                         \
    {                                                                                              \
        const int m = layoutMargin(margin);                                                        \
        setContentsMargins(m, m, m, m);                                                            \
    }

#define BRIMLET_LAYOUT_MARGIN_SIDE_SLOTS                                                           \
    void setMargins(const QString& left, const QString& top, const QString& right,                 \
                    const QString& bottom)                                                         \
    {                                                                                              \
        setContentsMargins(layoutMargin(left), layoutMargin(top), layoutMargin(right),             \
                           layoutMargin(bottom));                                                  \
    }                                                                                              \
    void setMargins(int left, int top, int right, int bottom)                                      \
    {                                                                                              \
        setContentsMargins(scaledLayoutMargin(left), scaledLayoutMargin(top),                      \
                           scaledLayoutMargin(right), scaledLayoutMargin(bottom));                 \
    }

// The margin setters of the box, grid and flow layouts.
#define BRIMLET_LAYOUT_MARGIN_SLOTS                                                                \
    BRIMLET_LAYOUT_MARGIN_STRING_SLOT                                                              \
    void setMargins(int margin, AutoType type = pt)                                                \
    {                                                                                              \
        const int m = layoutMargin(margin, type);                                                  \
        setContentsMargins(m, m, m, m);                                                            \
    }                                                                                              \
    BRIMLET_LAYOUT_MARGIN_SIDE_SLOTS

// The 35 slots of the row and column layouts over QHBoxLayout/QVBoxLayout.
// Null views and layouts from scripts are ignored (Qt would warn or crash).
#define BRIMLET_BOX_LAYOUT_SLOTS(Base)                                                             \
    void addWidget(QWidget* w, int stretch = 0, Qt::Alignment align = Qt::Alignment())             \
    {                                                                                              \
        if (w)                                                                                     \
            Base::addWidget(w, stretch, align);                                                    \
    }                                                                                              \
    void addView(QWidget* w, int stretch = 0, Qt::Alignment alignment = Qt::Alignment())           \
    {                                                                                              \
        if (w)                                                                                     \
            Base::addWidget(w, stretch, alignment);                                                \
    }                                                                                              \
    void addLayout(QLayout* layout, int stretch = 0)                                               \
    {                                                                                              \
        if (layout && layout != this)                                                              \
            Base::addLayout(layout, stretch);                                                      \
    }                                                                                              \
    void addSpacing(int size)                                                                      \
    {                                                                                              \
        Base::addSpacing(size);                                                                    \
    }                                                                                              \
    void addStretch(int stretch = 0)                                                               \
    {                                                                                              \
        Base::addStretch(stretch);                                                                 \
    }                                                                                              \
    void insertSpacing(int index, int size)                                                        \
    {                                                                                              \
        Base::insertSpacing(index, size);                                                          \
    }                                                                                              \
    void insertStretch(int index, int stretch = 0)                                                 \
    {                                                                                              \
        Base::insertStretch(index, stretch);                                                       \
    }                                                                                              \
    void insertWidget(int index, QWidget* widget, int stretch = 0)                                 \
    {                                                                                              \
        if (widget)                                                                                \
            Base::insertWidget(index, widget, stretch);                                            \
    }                                                                                              \
    void insertLayout(int index, QLayout* layout, int stretch = 0)                                 \
    {                                                                                              \
        if (layout && layout != this)                                                              \
            Base::insertLayout(index, layout, stretch);                                            \
    }                                                                                              \
    void removeItem(QObject* item)                                                                 \
    {                                                                                              \
        if (QLayout* layout = qobject_cast<QLayout*>(item))                                        \
            QLayout::removeItem(layout);                                                           \
    }                                                                                              \
    int count() const override                                                                     \
    {                                                                                              \
        return Base::count();                                                                      \
    }                                                                                              \
    QObject* childAt(int index) const                                                              \
    {                                                                                              \
        return layoutChildAt(this, index);                                                         \
    }                                                                                              \
    BRIMLET_LAYOUT_SPACING_SLOTS(Base)                                                             \
    void setSpacing(int spacing)                                                                   \
    {                                                                                              \
        Base::setSpacing(spacing);                                                                 \
    }                                                                                              \
    BRIMLET_LAYOUT_MARGIN_SLOTS                                                                    \
    BRIMLET_LAYOUT_FIND_SLOTS
