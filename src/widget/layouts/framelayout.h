#pragma once

#include "view/autosize.h"
#include "widget/layouts/layoutslots.h"

#include <QLayout>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QVector>

// The rectangle of one item of a FrameLayout laid out in `rect`: its size
// hint, or the layout's width or height where it matches them (the fixed
// size less the margins when there is one, else the whole of `rect`), placed
// by `alignment` inside `rect` less `margins`. `fixed` is in px, 0 for none.
QRect framePlacement(const QRect& rect, const QMargins& margins, const QSize& fixed,
                     const QSize& hint, Qt::Alignment alignment, bool matchWidth, bool matchHeight);

// `rect` grown at its top-left corner to at least the fixed size.
QRect frameLayoutArea(const QRect& rect, const QSize& fixed);

// The size answer over the items' sizes of one kind: the largest width and
// height, or the fixed width or height where there is one; (0, 0) without
// items. Margins are not added.
QSize frameSizeRule(const QVector<QSize>& sizes, const QSize& fixed);

// Layers: every item over the same rectangle, each placed by its own
// alignment. With a fixed width or height (pt or px) the layout reports that
// size once it holds an item and is never laid out smaller.
class FrameLayout final : public QLayout
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit FrameLayout(QWidget* parent);
    ~FrameLayout() override;

    void addItem(QLayoutItem* item) override;

public Q_SLOTS:
    BRIMLET_LAYOUT_FIND_SLOTS
    void addWidget(QWidget* w, Qt::Alignment alignment = Qt::AlignLeft, bool matchWidth = false,
                   bool matchHeight = false);
    void addLayout(QLayout* item, Qt::Alignment alignment = Qt::AlignLeft, bool matchWidth = false,
                   bool matchHeight = false);
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    int count() const override { return frameItems.size(); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    void setGeometry(const QRect& rect) override;
    void removeAllWidget(bool update) { removeAllLayoutWidgets(this, update); }
    void setFixedSize(AutoSize w, AutoSize h);
    void setFixedHeight(AutoSize h) { fixedHeight = h; }
    void setFixedWidth(AutoSize w) { fixedWidth = w; }
    void removeItem(QObject* item);
    QObject* childAt(int index) const { return layoutChildAt(this, index); }
    BRIMLET_LAYOUT_SPACING_SLOTS(QLayout)
    // Not used by the placement.
    void setSpacing(int spacing) { QLayout::setSpacing(spacing); }
    BRIMLET_LAYOUT_MARGIN_STRING_SLOT
    // Every value converted from pt, 0 and negative ones too.
    void setMargins(int margin);
    BRIMLET_LAYOUT_MARGIN_SIDE_SLOTS

private:
    struct FrameItem
    {
        QLayoutItem* item = nullptr;
        QRect placedRect;
        Qt::Alignment alignment = Qt::AlignLeft;
        bool matchWidth = false;
        bool matchHeight = false;
        // placedRect holds a real placement (a null rectangle alone would
        // match an item that first belongs at (0, 0)).
        bool placed = false;
    };

    QSize fixedPixels() const;
    template <class SizeOf> QSize sizeRule(SizeOf sizeOf) const;

    AutoSize fixedWidth{pt, 0};
    AutoSize fixedHeight{pt, 0};
    QVector<FrameItem> frameItems;
};

#include "widget/layouts/layoutslotsend.h"
