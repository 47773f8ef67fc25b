#pragma once

#include "widget/layouts/layoutslots.h"

#include <QLayout>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QStyle>
#include <QVector>

// One item as the flow placement sees it: its size hint and the spacings
// resolved for it.
struct FlowCell
{
    QSize size;
    int spaceX = 0;
    int spaceY = 0;
};

// Places `cells` left to right inside `rect` less `margins`, starting a new
// row when a cell would end beyond the right edge (the first cell of a row
// never moves down). Fills `placed` (when given) with one rectangle per cell
// and returns the height the layout needs for the width of `rect`.
int flowPlacement(const QRect& rect, const QMargins& margins, const QVector<FlowCell>& cells,
                  QVector<QRect>* placed = nullptr);

// Items side by side in rows that wrap like words, each at its size-hint
// size. The height it needs follows its width (heightForWidth).
class FlowLayout final : public QLayout
{
    Q_OBJECT

public:
    // Margin and spacings in pt (values <= 0 unchanged; -1 takes the parent's).
    Q_INVOKABLE explicit FlowLayout(QWidget* parent, int margin = -1, int hSpacing = -1,
                                    int vSpacing = -1);
    // The same with size texts ("4px", "6pt", "6").
    Q_INVOKABLE FlowLayout(QWidget* parent, const QString& margin, const QString& hSpacing,
                           const QString& vSpacing);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;

public Q_SLOTS:
    void setSpacing(int s);
    // Both gaps in px; Qt's own spacing stays, the next layout pass applies them.
    void setSpacing(int h, int v);
    int horizontalSpacing() const;
    int verticalSpacing() const;
    void addWidget(QWidget* widget);
    void addView(QWidget* widget) { addWidget(widget); }
    void addLayout(QLayout* layout);
    void removeAllWidget(bool update) { removeAllLayoutWidgets(this, update); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    int count() const override { return items.size(); }
    BRIMLET_LAYOUT_FIND_SLOTS
    BRIMLET_LAYOUT_SPACING_SLOTS(QLayout)
    BRIMLET_LAYOUT_MARGIN_SLOTS

private:
    int arrangeFlow(const QRect& rect, bool measureOnly) const;
    int parentSpacing(QStyle::PixelMetric metric) const;
    QStyle* styleOf(QLayoutItem* item) const;

    QList<QLayoutItem*> items;
    int hSpacing = -1;
    int vSpacing = -1;
};

#include "widget/layouts/layoutslotsend.h"
