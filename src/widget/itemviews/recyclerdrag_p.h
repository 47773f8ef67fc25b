#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>
#include <QWidget>

#include <optional>

// Drag and drop in the recycler view: the insertion marker, and the rules of
// a drag as plain functions (when it begins, where it would drop, whether a
// reorder is committed).

// The insertion marker: a thin bar, transparent at both ends and blue in the
// middle, vertical between grid cells and horizontal between list rows.
class GradientWidget final : public QWidget
{
public:
    explicit GradientWidget(QWidget* parent = nullptr);
    ~GradientWidget() override;

    QColor edgeColor{QStringLiteral("#00cce8ff")};
    QColor centerColor{QStringLiteral("#b074baf3")};

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A press becomes a drag beyond maxClickDistance2 (view/clickstate.h).
bool recyclerDragBegins(QPoint pressPos, QPoint pos);

// Whether releasing item `from` into gap `to` of `count` items moves anything:
// the gaps on either side of the item move nothing, and positions outside the
// data (changed during the drag) are dropped.
bool recyclerMoveCommits(int from, int to, int count);

// A bound holder as the drop rules see it: its geometry in content coordinates.
struct RecyclerDropCell
{
    QRect rect;
    int position = 0;
};

struct RecyclerDropQuery
{
    QPoint point;         // the pointer, content coordinates
    QPoint contentOrigin; // where content (0, 0) is in view coordinates
    int columns = 1;
    int spacing = 0;
    int visibleTop = 0; // the scroll value
    int visibleHeight = 0;
    int viewWidth = 0;
    QSize marker; // the marker's size
};

// Where the marker goes (view coordinates) and the insertion index it shows;
// no index when the marker moved without pointing at a gap.
struct RecyclerDropPlace
{
    QPoint marker;
    std::optional<int> index;
};

// Nothing when the pointer is over no row or column band: the marker and the
// index stay as they are. `cells` are the bound holders in order.
std::optional<RecyclerDropPlace> recyclerDropPlace(const QVector<RecyclerDropCell>& cells,
                                                   const RecyclerDropQuery& query);
